/*
 * Carries out the HUD editor's requests on the player's override list. A box comes from an earlier
 * snapshot, so current_box first matches it to the present list; the edit then changes or adds a
 * player entry, marks the list unsaved and rebuilds the active overrides. Indexes count through
 * the port's entries first and the player's after them, and the port's entries are not modified
 * here. Results and refusals are reported through status_, which on_render copies into the next
 * snapshot.
 */
#include <algorithm>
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
constexpr const char* kStaleEdit =
    "this element changed before the edit arrived: edit it again on the next frame";

float hud_max_width() {
    const GameDescriptor* descriptor = registered_game();
    // Without a registered game the limit is 600 units.
    return descriptor ? descriptor->hud.max_width : 600.0f;
}

void print_refusal(const hud::Box& box) {
    std::printf("hud editor: refused an override over %.0f,%.0f-%.0f,%.0f (too large)\n",
                double(box.source[0]), double(box.source[1]), double(box.source[2]),
                double(box.source[3]));
}

// A player entry over the box's place, two units larger on every side.
hud::HudOverride entry_over(const hud::Box& box) {
    hud::HudOverride entry;
    // Rounded outwards before the margin is added: a box from 10.4,20 to 30.2,40 gives 8,18 to
    // 33,42.
    entry.rect = {std::floor(box.source[0]) - 2.0f, std::floor(box.source[1]) - 2.0f,
                  std::ceil(box.source[2]) + 2.0f, std::ceil(box.source[3]) + 2.0f};
    entry.tcw = box.tcw;
    return entry;
}

// Whether the entry takes the box's element as the HUD pass matches a primitive: its rectangle
// holds the centre and its texture words, when it names any, hold the box's.
bool claims(const hud::HudOverride& entry, const hud::Box& box) {
    // An element wider than the limit can only be claimed by an entry marked full.
    if (box.source[2] - box.source[0] > hud_max_width() && !entry.full) return false;
    const float cx = (box.source[0] + box.source[2]) * 0.5f;
    const float cy = (box.source[1] + box.source[3]) * 0.5f;
    if (!(entry.rect[0] <= cx && cx <= entry.rect[2] && entry.rect[1] <= cy &&
          cy <= entry.rect[3])) {
        return false;
    }
    // Every texture word of the box must be in the entry. An entry with no words accepts any box,
    // and a box with no words passes this test.
    return std::all_of(box.tcw.begin(), box.tcw.end(), [&](std::uint32_t word) {
        return entry.tcw.empty() ||
               std::find(entry.tcw.begin(), entry.tcw.end(), word) != entry.tcw.end();
    });
}

}  // namespace

// Copies the latest snapshot under the lock that on_render publishes with. Until the first one
// exists it returns false and leaves out untouched; later calls may return the same snapshot
// again.
bool Core::take_snapshot(hud::Snapshot& out) {
    std::lock_guard<std::mutex> lock(snapshot_mutex_);
    if (snapshot_ready_) out = snapshot_;
    return snapshot_ready_;
}

// Finds the player entry a box refers to, or appends a new one over the box when its index is
// automatic, a port entry or out of range. With 3 port entries, index 4 is player entry 1. The
// reference is valid only until the list next changes.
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
    // Boxes that already have a player entry are exempt, so an existing override stays editable
    // whatever its width.
    if (box.override_index >= std::int64_t(port_overrides_.size())) return false;
    return box.source[2] - box.source[0] > hud_max_width();
}

// Fills box with a copy of seen whose index fits the present list. Returns false, with a message
// in status_, when the box named a player entry that can no longer be found.
bool Core::current_box(const hud::Box& seen, hud::Box& box) {
    box = seen;
    if (seen.overrides_generation == overrides_generation_) return true;
    // The list changed after the snapshot: its index may name another entry now, so the
    // element's entry is looked up the way the next snapshot would find it.
    box.overrides_generation = overrides_generation_;
    const hud::HudOverride made = entry_over(seen);
    // Searched from the back, so the newest matching entry wins.
    for (std::size_t k = player_overrides_.size(); k-- > 0;) {
        const hud::HudOverride& entry = player_overrides_[k];
        // The first test recognises an entry created from this same box; the second accepts any
        // entry that covers it.
        if ((entry.rect == made.rect && entry.tcw == seen.tcw) || claims(entry, seen)) {
            box.override_index = std::int32_t(port_overrides_.size() + k);
            // Taking over the entry's present anchor lets a quick second cycle continue from the
            // first one's result instead of repeating it.
            if (entry.anchor != hud::anchor_auto) box.anchor = entry.anchor;
            return true;
        }
    }
    // Automatic elements and port entries keep their index: the port's list never changes.
    if (seen.override_index < std::int64_t(port_overrides_.size())) {
        box.override_index = std::max<std::int32_t>(seen.override_index, -1);
        return true;
    }
    status_ = kStaleEdit;
    return false;
}

// Every refused or empty edit returns early, so unsaved_ and the active list change only when an
// entry did.
void Core::edit_box(const hud::Box& seen, hud::Edit edit) {
    hud::Box box;
    if (!current_box(seen, box)) return;
    // Reset is let through for wide boxes because it is the way to undo an override that produced
    // one.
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
            // The port's entry cannot be erased, so a player entry is laid over it instead.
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
        // Steps to the next anchor code and wraps from anchor_stretch back to anchor_left, so
        // cycling does not return to automatic; reset does that.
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

void Core::set_anchor(const hud::Box& seen, const std::string& anchor) {
    // "none" and unknown names are dropped before anything is touched, leaving status_ as it was.
    if (anchor == "none") return;
    std::uint8_t code = hud::anchor_auto;
    if (!hud::parse_anchor(anchor, code)) return;
    hud::Box box;
    if (!current_box(seen, box)) return;
    if (anchor == "auto" && box.in_hud) {
        if (box.override_index >= 0) {
            // The box already carries the current generation, so the lookup inside edit_box
            // returns at once.
            edit_box(box, hud::Edit::reset);
        } else {
            status_ = "already automatic";
        }
        return;
    }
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
    // Only the player's entries are written. On failure unsaved_ stays set, so the edits remain
    // pending and the save can be repeated.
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
