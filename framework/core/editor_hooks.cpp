#include <cmath>
#include <cstdio>

#include "framework/core/core.h"
#include "framework/core/registration.h"
#include "framework/hud/hud_overrides.h"

namespace lanterix {

namespace {

constexpr const char* kTooWideEdit =
    "this outline spans most of the screen: it is several elements the grouping chained "
    "together. Right click resets an override that made it; edit the pieces once they show "
    "separately.";
constexpr const char* kTooWideAnchor =
    "this outline spans the screen: it is several elements chained together";

void print_refusal(const hud::Box& box) {
    std::printf("hud editor: refused an override over %.0f,%.0f-%.0f,%.0f (too large)\n",
                double(box.source[0]), double(box.source[1]), double(box.source[2]),
                double(box.source[3]));
}

// A player entry over the box's place, two units larger on every side.
hud::HudOverride entry_over(const hud::Box& box) {
    hud::HudOverride entry;
    entry.rect = {std::floor(box.source[0]) - 2.0f, std::floor(box.source[1]) - 2.0f,
                  std::ceil(box.source[2]) + 2.0f, std::ceil(box.source[3]) + 2.0f};
    entry.tcw = box.tcw;
    return entry;
}

}  // namespace

bool Core::take_snapshot(hud::Snapshot& out) {
    std::lock_guard<std::mutex> lock(snapshot_mutex_);
    if (snapshot_ready_) out = snapshot_;
    return snapshot_ready_;
}

hud::HudOverride& Core::player_override_for(const hud::Box& box) {
    const std::int64_t index = box.override_index;
    const std::int64_t first_player = std::int64_t(port_overrides_.size());
    if (index >= first_player && index - first_player < std::int64_t(player_overrides_.size())) {
        return player_overrides_[std::size_t(index - first_player)];
    }
    player_overrides_.push_back(entry_over(box));
    return player_overrides_.back();
}

bool Core::too_wide(const hud::Box& box) const {
    if (box.override_index >= std::int64_t(port_overrides_.size())) return false;
    const GameDescriptor* descriptor = registered_game();
    const float max_width = descriptor ? descriptor->hud.max_width : 600.0f;
    return box.source[2] - box.source[0] > max_width;
}

void Core::edit_box(const hud::Box& box, hud::Edit edit) {
    if (edit != hud::Edit::reset && too_wide(box)) {
        status_ = kTooWideEdit;
        print_refusal(box);
        return;
    }
    switch (edit) {
    case hud::Edit::add:
        player_override_for(box).anchor = hud::anchor_auto;
        status_ = "piece added to the HUD (automatic anchor)";
        break;
    case hud::Edit::reset: {
        const std::int64_t first_player = std::int64_t(port_overrides_.size());
        if (box.override_index < 0) {
            status_ = "nothing to reset: this element is automatic";
            return;
        }
        if (box.override_index < first_player) {
            player_overrides_.push_back(entry_over(box));
            status_ = "port override masked: automatic anchor";
        } else if (box.override_index - first_player < std::int64_t(player_overrides_.size())) {
            player_overrides_.erase(player_overrides_.begin() +
                                    std::ptrdiff_t(box.override_index - first_player));
            status_ = "override removed";
        } else {
            // An index from a snapshot older than the list: nothing of it is left to remove.
            status_ = "nothing to reset: this element is automatic";
            return;
        }
        break;
    }
    case hud::Edit::cycle: {
        const std::uint8_t next = box.anchor < hud::anchor_stretch
                                      ? std::uint8_t(box.anchor + 1)
                                      : hud::anchor_left;
        player_override_for(box).anchor = next;
        status_ = std::string("element set to ") + hud::anchor_name(next);
        break;
    }
    }
    unsaved_ = true;
    rebuild_overrides();
}

void Core::set_anchor(const hud::Box& box, const std::string& anchor) {
    if (anchor == "none") return;
    if (anchor == "auto" && box.in_hud) {
        if (box.override_index >= 0) {
            edit_box(box, hud::Edit::reset);
        } else {
            status_ = "already automatic";
        }
        return;
    }
    std::uint8_t code = hud::anchor_auto;
    if (!hud::parse_anchor(anchor, code)) return;
    if (too_wide(box)) {
        status_ = kTooWideAnchor;
        print_refusal(box);
        return;
    }
    player_override_for(box).anchor = code;
    status_ = std::string(box.in_hud ? "element set to " : "piece added: ") + anchor;
    std::printf("hud editor: set %s at %.0f,%.0f-%.0f,%.0f\n", anchor.c_str(),
                double(box.source[0]), double(box.source[1]), double(box.source[2]),
                double(box.source[3]));
    unsaved_ = true;
    rebuild_overrides();
}

void Core::save_overrides() {
    std::string error;
    if (hud::write_overrides(player_overrides_, player_overrides_path_, &error)) {
        unsaved_ = false;
        status_ = "saved " + std::to_string(player_overrides_.size()) +
                  " override(s); tools/hud_promote moves them into the port";
        std::printf("lanterix: HUD overrides saved to %s\n", player_overrides_path_.string().c_str());
    } else {
        status_ = "save failed: " + error;
        std::fprintf(stderr, "lanterix: %s\n", error.c_str());
    }
}

}  // namespace lanterix
