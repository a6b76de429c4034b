/*
 * Rebuilds the menu page and carries out the acts its elements name. dispatch() splits an act such
 * as "cycle:fit" and calls the matching method, which changes edits_ or the menu's own state and
 * sets dirty_. The next render() writes the markup anew and finds the focus again by element id,
 * guided by focus_target_, reset_focus_ and last_focus_. Changed settings wait in edits_ until
 * apply() saves them. Folders and the readme are opened through URLs.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "framework/core/game_descriptor.h"
#include "framework/settings/settings_store.h"
#include "ui/menu/markup.h"
#include "ui/menu/menu_ui.h"
#include "ui/menu/mods_folder.h"
#include "ui/menu/option_lists.h"
#include "ui/shell/utf8_path.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend {

namespace {

// Where "readme" points when no README.md lies beside the program.
constexpr const char* kReadmeWebPage = "https://github.com/korvid-recomp/korvid-recomp#readme";

constexpr uint64_t kToastMs = 2500;

// Outside text as a log line may quote it: control bytes as \xNN, everything else kept.
std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Read as unsigned, bytes from 0x80 up are kept, so UTF-8 text passes unchanged. As negative
    // chars they would fall below 0x20 and be escaped. A line break becomes \x0A and cannot start
    // a new log line.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += char(c);
        }
    }
    return out;
}

// The leading decimal number of the text, saturated to int; 0 when it starts with none.
int decimal(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return int(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

ui::Element* first_focusable(ui::Element* container) {
    if (!container) return nullptr;
    std::vector<ui::Element*> all = container->get_elements_by_class_name("focusable");
    return all.empty() ? nullptr : all.front();
}

}  // namespace

void MenuUi::render() {
    // Cleared before the markup is built, so a change raised during the rebuild is not lost but
    // leads to another one.
    dirty_ = false;
    changed_ = true;

    // The focused id has to be read before the new markup destroys the element that holds the
    // focus.
    std::string keep;
    ui::Element* focused = rml_ ? rml_->focus_element() : nullptr;
    if (focused && focused != document_ && !focused->id().empty()) {
        keep = focused->id();
    } else {
        keep = last_focus_;
    }

    std::string page;
    if (mode_ == launcher_mode) page += launcher_page();
    if (panel_open_) page += panel_markup();
    if (modal_open_) page += modal_markup();
    if (!document_) return;

    document_->set_class("panel-open", panel_open_);
    described_.clear();
    if (ui::Element* target = document_->get_element_by_id("page")) target->set_inner_rml(page);
    // Lets the library take in the new elements before one is focused; the update at the end takes
    // in the focus change.
    if (rml_) rml_->update();

    ui::Element* chosen = nullptr;
    // The focus is chosen in order: the requested target, the start position of a reset, the
    // element focused before, the first focusable one. The target is used once. If its id does not
    // exist, a pending reset still applies.
    if (!focus_target_.empty()) {
        chosen = element(focus_target_);
        focus_target_.clear();
        if (chosen) reset_focus_ = false;
    }
    if (!chosen && reset_focus_) {
        if (panel_open_) {
            // A freshly opened panel starts at its first row, or on its tab when it has no
            // focusable rows.
            chosen = first_focusable(element("prows"));
            if (!chosen) chosen = element(std::string("tab-") + menu_tabs[size_t(tab_)].id);
        } else {
            chosen = element("l-start");
        }
        reset_focus_ = false;
    }
    if (!chosen && !keep.empty()) chosen = element(keep);
    if (!chosen) chosen = first_focusable(document_);

    if (chosen) {
        focus_element(chosen, true);
        last_focus_ = chosen->id();
        describe(chosen);
    }
    if (rml_) rml_->update();
}

// Runs one act. The order of the blocks matters: "load" and "start" work even with the modal open,
// and after them the modal lets only its own acts and "exit" through.
void MenuUi::dispatch(const std::string& act, ui::Event* event) {
    const size_t colon = act.find(':');
    const std::string name = act.substr(0, colon);
    const std::string argument = colon == std::string::npos ? std::string() : act.substr(colon + 1);

    if (name == "load") {
        // choosing_disc_ is set before the callback runs, so a second click cannot open another
        // chooser.
        if (!choosing_disc_ && callbacks_.choose_disc) {
            choosing_disc_ = true;
            dirty_ = true;
            callbacks_.choose_disc();
        }
        changed_ = true;
        return;
    }
    if (name == "start") {
        if (can_start()) callbacks_.start_game();
        changed_ = true;
        return;
    }
    if (modal_open_) {
        if (name == "modal-ok") {
            back();
        } else if (name == "exit") {
            if (callbacks_.quit) callbacks_.quit();
        }
        return;
    }
    changed_ = true;

    if (name == "exit") {
        if (callbacks_.quit) callbacks_.quit();
    } else if (name == "modal-ok") {
        back();
    } else if (name == "panel") {
        open_panel(argument);
    } else if (name == "close") {
        close_panel();
    } else if (name == "ask-quit") {
        modal_.title = "Quit " + title() + "?";
        modal_.text = mode_ == in_game_mode
                          ? "The game closes. Your memory card is saved as you play; settings "
                            "you have not applied are not kept."
                          : "The launcher closes.";
        // modal_ is reused, so text left from an earlier message has to be removed.
        modal_.detail.clear();
        modal_.confirm = true;
        modal_open_ = true;
        // Starts on the cancel element, so a Return pressed too soon does not quit.
        focus_target_ = "modal-cancel";
        dirty_ = true;
    } else if (name == "tab") {
        // Out-of-range numbers go to the nearest tab and text without a number to tab 0, which
        // keeps tab_ a valid index into menu_tabs.
        tab_ = std::clamp(decimal(argument), 0, tab_count() - 1);
        focus_target_ = std::string("tab-") + menu_tabs[size_t(tab_)].id;
        dirty_ = true;
    } else if (name == "set") {
        // Splits at the first equals sign, so the value may contain more of them. An argument
        // without one is ignored.
        const size_t equals = argument.find('=');
        if (equals != std::string::npos)
            set_setting(argument.substr(0, equals), argument.substr(equals + 1));
    } else if (name == "cycle" || name == "next") {
        cycle_setting(argument, +1);
    } else if (name == "prev") {
        cycle_setting(argument, -1);
    } else if (name == "toggle") {
        // Step 0 marks a click; the arrow keys pass -1 or +1 instead.
        toggle_setting(argument, 0);
    } else if (name == "slider") {
        slide(argument, event);
    } else if (name == "mod" || name == "modup" || name == "moddown") {
        mod_action(name, argument);
    } else if (name == "open-textures") {
        open_folder(textures_dir(edits_.get("texture_pack", ""), settings_dir_));
    } else if (name == "open-mods") {
        open_folder(settings_dir_ / "mods");
    } else if (name == "readme") {
        const std::filesystem::path readme = context_.program_dir / "README.md";
        std::error_code ec;
        const std::string url =
            std::filesystem::exists(readme, ec) ? file_url(readme) : kReadmeWebPage;
        std::string ignored;
        open_address(url, &ignored);
    } else if (name == "bind" || name.compare(0, 4, "ctl-") == 0) {
        // "ctl-back" goes back a level only when controls_act() has not handled it.
        if (!controls_act(name, argument) && name == "ctl-back") back();
    } else if (name == "rebind") {
        if (callbacks_.rebind) callbacks_.rebind();
    } else if (name == "apply") {
        apply();
    }
}

bool MenuUi::can_start() const {
    // Includes the callback itself, so callers may invoke start_game right after this test.
    return !verifying_ && usable(disc_) && config_loaded_ && callbacks_.start_game;
}

void MenuUi::slide(const std::string& key, ui::Event* event) {
    // Without an event or a pointer position this is -1, which selects the stepping branch below.
    const float position = event ? event->parameter("mouse_x", -1.0f) : -1.0f;
    ui::Element* track = element(key + "-slider");
    int value = 0;
    if (position >= 0 && track) {
        const float left = track->absolute_left() + track->client_left();
        const float width = track->client_width();
        if (position < left - 20 || width <= 0 || position > left + width + 20) return;
        // The 20-pixel margins beside the track snap to 0 and 100.
        const float t = std::clamp((position - left) / width, 0.0f, 1.0f);
        // Rounds to the nearest ten: on a track 200 wide starting at 100, a click at 171 gives t =
        // 0.355, then int(4.05) = 4 and the value 40.
        value = 10 * int(t * 10 + 0.5f);
    } else {
        const int current = edits_.get_int(key, 100);
        // A hand-edited value off the scale steps back into 0..100.
        value = current < 100 ? int(std::clamp<int64_t>(int64_t(current) + 10, 0, 100)) : 0;
    }
    edits_.set(key, std::to_string(value));
    dirty_ = true;
}

void MenuUi::set_tab(int index) {
    if (!panel_open_) return;
    const int count = tab_count();
    // Adding count makes a negative remainder positive: with five tabs, -1 gives 4 and 5 gives 0.
    tab_ = (count + index % count) % count;
    // If a tab had the focus it moves to the new tab, so switching can go on from there; otherwise
    // the new page starts at its first row.
    if (focused_id().compare(0, 4, "tab-") == 0) {
        focus_target_ = std::string("tab-") + menu_tabs[size_t(tab_)].id;
    } else {
        reset_focus_ = true;
    }
    dirty_ = true;
}

void MenuUi::cycle_setting(const std::string& key, int step) {
    auto pair = [](const char* first, const char* second) {
        return std::vector<Option>{{first, ""}, {second, ""}};
    };
    auto cycle = [&](const std::vector<Option>& options, const char* fallback) {
        edits_.set(key, cycle_option(options, edits_.get(key, fallback), step));
    };
    if (key == "fit") {
        cycle(fit_options(), "crop");
    } else if (key == "fps") {
        cycle(frame_rate_options(), "auto");
    } else if (key == "scale") {
        const int64_t current = std::clamp(edits_.get_int(key, 2), 1, 8);
        // Wraps within 1 to 8: from 8 a step up gives 1, from 1 a step down gives 8. The second
        // addition of 8 is needed because % keeps the sign of a negative number.
        const int64_t next = ((current - 1 + step) % 8 + 8) % 8 + 1;
        edits_.set(key, std::to_string(next));
    } else if (key == "aspect") {
        // Without apply_aspect in the descriptor the setting stays as it is.
        if (context_.descriptor && context_.descriptor->apply_aspect)
            cycle(aspect_options(true, context_.descriptor->max_aspect), "16:9");
    } else if (key == "latency") {
        cycle(pair("standard", "low"), "standard");
    } else if (key == "hud_layout") {
        cycle(pair("edges", "center"), "edges");
    } else if (key == "frame_timing") {
        cycle(pair("display", "exact"), "display");
    } else if (key == "rumble" || key == "volume") {
        // 64 bits: a saved value at the edge of int must not overflow on the way to the clamp.
        const int64_t value = int64_t(edits_.get_int(key, 100)) + 10 * int64_t(step);
        // Stops at 0 and 100, unlike slide() without a pointer, which goes from 100 back to 0.
        edits_.set(key, std::to_string(std::clamp<int64_t>(value, 0, 100)));
    }
    dirty_ = true;
}

void MenuUi::mod_action(const std::string& act, const std::string& name) {
    // Works on a fresh scan, so a folder removed since the page was drawn is not found and nothing
    // is swapped or toggled.
    std::vector<ModEntry> mods = scan_mods(settings_dir_ / "mods", edits_.get("mods", ""));
    auto target = std::find_if(mods.begin(), mods.end(),
                               [&](const ModEntry& mod) { return mod.name == name; });
    if (target != mods.end()) {
        if (act == "moddown") {
            // A swap with a disabled neighbour leaves the setting unchanged, because join_mods()
            // skips that neighbour.
            if (target + 1 != mods.end()) std::iter_swap(target, target + 1);
        } else if (act == "modup") {
            if (target != mods.begin()) std::iter_swap(target, target - 1);
        } else if (act == "mod") {
            // The entry keeps its place behind the enabled ones, so a newly enabled mod loads
            // last: with b and a on and c and d off, enabling d gives "b,a,d".
            target->enabled = !target->enabled;
        }
    }
    // Written even without a match, which also drops the names of vanished folders from the
    // setting.
    edits_.set("mods", join_mods(mods));
    dirty_ = true;
}

void MenuUi::apply() {
    if (!edits_.has_pending()) return;
    const bool saved = edits_.apply();
    toast_ = saved ? "Applied" : "Could not write the settings file";
    toast_until_ = now_ms() + kToastMs;
    const std::string path = edits_.store() ? utf8_of(edits_.store()->path()) : std::string();
    std::printf("launcher: apply: %s (%s)\n", toast_.c_str(), printable(path).c_str());
    // Redirected output is buffered in blocks; the flush makes the line appear at once.
    std::fflush(stdout);
    // Called whether or not the file could be written.
    if (callbacks_.settings_applied) callbacks_.settings_applied();
    dirty_ = true;
}

// Closes just the innermost open level: the modal, then the editor on tab 1, then the panel. With
// none open it moves the focus to the quit button and does not quit.
void MenuUi::back() {
    if (modal_open_) {
        // The new focus is on an element that still exists once the modal is gone.
        focus_target_ = panel_open_ && modal_.confirm ? "p-quit" : "l-start";
        modal_open_ = false;
        dirty_ = true;
    } else if (panel_open_ && tab_ == 1 && editor_open_ == 1) {
        editor_open_ = 0;
        focus_target_ = "c-edit-0";
        dirty_ = true;
    } else if (panel_open_) {
        close_panel();
    } else {
        if (ui::Element* quit = element("l-quit")) focus_element(quit, false);
        changed_ = true;
    }
}

void MenuUi::open_folder(const std::filesystem::path& folder) {
    std::error_code ignored;
    // A failure here is not reported on its own; opening the folder then fails and logs its
    // message.
    std::filesystem::create_directories(folder, ignored);
    std::string error;
    if (!open_address(file_url(folder), &error)) {
        std::fprintf(stderr, "launcher: cannot open %s: %s\n", printable(utf8_of(folder)).c_str(),
                     printable(error).c_str());
    }
}

bool MenuUi::open_address(const std::string& url, std::string* error) {
    // When open_url_ is set it takes the place of the SDL call, including its error text.
    if (open_url_) return open_url_(url, error);
    if (korvid::sdl::open_url(url) == 0) return true;
    if (error) *error = korvid::sdl::error();
    return false;
}

std::string MenuUi::file_url(const std::filesystem::path& path) {
    std::string text = utf8_of(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    if (!text.empty() && text[0] == '/') text.erase(0, 1);
    std::string out = "file:///";
    // A byte grows to three characters at most, so the loop never has to reallocate.
    out.reserve(out.size() + text.size() * 3);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                          (c >= 'A' && c <= 'Z') || c == '/' || c == '-' || c == '_' || c == '.' ||
                          c == '~' || c == ':';
        if (keep) {
            out += char(c);
        } else {
            out += '%';
            // Each byte is escaped by itself, so a two-byte UTF-8 letter such as é becomes %C3%A9.
            // c is unsigned, which keeps both indexes within 0 to 15.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace lanterix::frontend
