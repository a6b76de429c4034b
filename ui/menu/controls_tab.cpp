// The Controls tab's state: reading and writing the bindings file, the capture of a new input
// for one box, and the tab's acts. Every change is written to the file at once.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/core/game_descriptor.h"
#include "ui/menu/controls_slots.h"
#include "ui/menu/markup.h"
#include "ui/menu/menu_ui.h"
#include "ui/shell/utf8_path.h"
#include "window/input/bindings_file.h"
#include "window/input/bindings_path.h"
#include "window/sdl/events.h"
#include "window/sdl/gamepad.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend {

namespace {

namespace sdl = korvid::sdl;
using korvid::input::Binding;
using korvid::input::BindingKind;
using korvid::input::BindingTable;

// A bindings file is under a kilobyte; a larger one is not the player's.
constexpr long max_bindings_bytes = 1 << 20;

// The file's whole text; empty when it is missing, not a regular file, unreadable or too large.
std::string read_bindings_text(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = path_of_utf8(path);
    if (!std::filesystem::is_regular_file(file, error)) return {};
#ifdef _WIN32
    std::FILE* in = _wfopen(file.wstring().c_str(), L"rb");
#else
    std::FILE* in = std::fopen(file.c_str(), "rb");
#endif
    if (!in) return {};
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        text.append(buffer, n);
        if (text.size() > size_t(max_bindings_bytes)) {
            text.clear();
            break;
        }
    }
    // Asked before fclose(), after which the stream may not be used. A read that broke off halfway
    // counts as no text, so parse_bindings() is not given half a file.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    return failed ? std::string() : text;
}

// A decimal number as the acts carry it; false for an empty or malformed text.
bool read_decimal(const std::string& text, long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol skips leading blanks and accepts a sign, so -3 gets through here and is turned away
    // by valid_control(); 12x fails because end stops at the x.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
    out = value;
    return true;
}

// The number at the start of an act's argument as atoi reads it, without overflow.
long leading_number(const std::string& text) {
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Out-of-range text becomes -1 or 1000000, which the callers' own limits then handle; text
    // without a number gives 0, and 1:x gives 1.
    return errno == ERANGE ? (value < 0 ? -1 : 1000000) : value;
}

bool valid_control(long index) {
    return index >= 0 && index < korvid::input::pad_control_count;
}

// The button must be 1 to 5, as capture_input() checks first: it indexes the names from 1, so 3
// gives right and 0 would read before the array.
Binding mouse_button_binding(uint8_t button) {
    static const char* const names[] = {"left", "middle", "right", "x1", "x2"};
    Binding binding;
    binding.kind = BindingKind::mouse;
    binding.name = names[button - 1];
    return binding;
}

}  // namespace

// Defaults go in first, so a missing or unreadable file leaves a complete set; a file with text
// replaces it with whatever parse_bindings() makes of it.
void MenuUi::load_bindings() {
    const std::string path = controls_bindings_path();
    bindings_ = korvid::input::default_bindings();
    const std::string text = read_bindings_text(path);
    if (!text.empty()) bindings_ = korvid::input::parse_bindings(text, nullptr);
    bindings_loaded_ = true;
}

void MenuUi::save_bindings() {
    const std::string path = controls_bindings_path();
    std::string error;
    // On failure the change stays in bindings_ and the bindings_saved callback is not called.
    if (path.empty() || !korvid::input::save_bindings(path, bindings_, error)) {
        if (path.empty()) error = "no folder for the bindings file";
        std::fprintf(stderr, "controls: cannot write %s (%s)\n", path.c_str(), error.c_str());
        return;
    }
    std::printf("controls: saved %s\n", path.c_str());
    if (callbacks_.bindings_saved) callbacks_.bindings_saved();
}

// The callback decides first; the default path is used when there is no callback or it answers
// with an empty path.
std::string MenuUi::controls_bindings_path() const {
    std::string path = callbacks_.bindings_path ? callbacks_.bindings_path() : std::string();
    if (path.empty()) path = korvid::input::bindings_path();
    return path;
}

// Returns a reference into bindings_, so assigning through it changes the live bindings. Any box
// other than 0 means the second table.
BindingTable& MenuUi::edited_table(int box) {
    if (edited_device_ == 0) return box == 0 ? bindings_.keyboard : bindings_.keyboard_second;
    return box == 0 ? bindings_.gamepad : bindings_.gamepad_second;
}

// Returns true when the capture has used up the event and false when it should go on to the page.
// Input of the wrong device is swallowed without ending the capture, a mouse click during a
// controller capture excepted; success and cancel both end in finish_capture().
bool MenuUi::capture_input(const sdl::Event& event) {
    const bool keyboard = edited_device_ == 0;
    switch (event.type) {
        case sdl::EventType::key_down: {
            // Without this, a key still held from starting the capture, such as Enter, would
            // repeat and be bound at once.
            if (event.repeat) return true;
            // Tested before the profile, so Escape cancels either kind of capture and cannot be
            // bound here.
            if (event.keycode == sdl::key::escape) {
                finish_capture(nullptr);
                return true;
            }
            if (!keyboard) return true;
            Binding binding;
            binding.kind = BindingKind::key;
            binding.name = sdl::scancode_name(event.scancode);
            if (!binding.name.empty()) finish_capture(&binding);
            return true;
        }
        // Swallowed so that the release of the key or button that began the capture does not act
        // on the page.
        case sdl::EventType::key_up:
        case sdl::EventType::text_input:
        case sdl::EventType::mouse_button_up:
        case sdl::EventType::gamepad_button_up:
            return true;
        case sdl::EventType::mouse_button_down:
            if (!keyboard) {
                // A click cancels a controller capture and goes on to the page.
                finish_capture(nullptr);
                return false;
            }
            if (event.button >= 1 && event.button <= 5) {
                const Binding binding = mouse_button_binding(event.button);
                swallow_button_ = event.button;
                finish_capture(&binding);
            }
            return true;
        case sdl::EventType::gamepad_button_down: {
            if (event.pad_button == sdl::pad_button::back) {
                finish_capture(nullptr);
                return true;
            }
            if (keyboard) return true;
            Binding binding;
            binding.kind = BindingKind::button;
            binding.name = sdl::gamepad_button_name(event.pad_button);
            if (!binding.name.empty()) finish_capture(&binding);
            return true;
        }
        case sdl::EventType::gamepad_axis: {
            if (keyboard) return true;
            const int value = event.axis_value;
            // Half the travel of a 16-bit axis has to be reached, so drift at 3000 is ignored
            // while -20000 is taken as direction -1.
            if (value < 16384 && value > -16384) return true;
            Binding binding;
            binding.kind = BindingKind::axis;
            binding.name = sdl::gamepad_axis_name(event.pad_axis);
            binding.direction = value < 0 ? -1 : 1;
            if (!binding.name.empty()) finish_capture(&binding);
            return true;
        }
        default:
            return false;
    }
}

// Null means cancel. The capture flag, redraw and focus are settled first so that a cancel leaves
// the page in the same state as a new binding, with the focus on the box.
void MenuUi::finish_capture(const Binding* binding) {
    capturing_ = false;
    dirty_ = true;
    const bool slot_ok = valid_control(capture_slot_);
    const auto control = static_cast<korvid::input::PadControl>(slot_ok ? capture_slot_ : 0);
    if (slot_ok) {
        focus_target_ = "s-" + id_part(korvid::input::control_key(control)) + "-" +
                        std::to_string(capture_box_);
    }
    if (!binding) {
        std::printf("controls: capture cancelled\n");
        return;
    }
    if (!slot_ok) return;
    edited_table(capture_box_)[control] = *binding;
    std::printf("controls: %s %s slot %u = %s\n", edited_device_ == 0 ? "keyboard" : "controller",
                control_slot_label(capture_slot_), unsigned(capture_box_ + 1),
                korvid::input::binding_to_text(*binding).c_str());
    save_bindings();
}

// Returns true for a known act even if its argument was refused, so false tells the caller that
// the name is unknown here.
bool MenuUi::controls_act(const std::string& name, const std::string& argument) {
    if (name == "ctl-edit") {
        const long player = leading_number(argument);
        editor_open_ = 1;
        // Player numbers count from 0. With one controller connected, ctl-edit:0 opens the
        // controller profile; with none it opens the keyboard's.
        edited_device_ = player >= 0 && size_t(player) < controller_names_.size() ? 1 : 0;
        focus_target_ = "s-" + id_part("stick_up") + "-0";
        dirty_ = true;
    } else if (name == "ctl-back") {
        back();
    } else if (name == "ctl-device") {
        edited_device_ = 1 - edited_device_;
        // A capture left running would write the next input into the other profile's table.
        capturing_ = false;
        focus_target_ = "c-dev";
        dirty_ = true;
    } else if (name == "bind") {
        // Control numbers outside the slot table come from nowhere on the page: ignored.
        const size_t colon = argument.find(':');
        long control = -1;
        // For bind:4:1 this reads control 4 and later box 1; without a colon the whole text is the
        // control and the box stays 0.
        if (!read_decimal(argument.substr(0, colon), control) || !valid_control(control)) {
            return true;
        }
        long box = 0;
        if (colon != std::string::npos) box = leading_number(argument.substr(colon + 1));
        capturing_ = true;
        capture_slot_ = int(control);
        capture_box_ = box != 0 ? 1 : 0;
        focus_target_ = focused_id();
        dirty_ = true;
    } else if (name == "ctl-clear") {
        long control = -1;
        if (!read_decimal(argument, control) || !valid_control(control)) return true;
        const auto c = static_cast<korvid::input::PadControl>(control);
        edited_table(0)[c] = Binding{};
        edited_table(1)[c] = Binding{};
        save_bindings();
        dirty_ = true;
    } else if (name == "ctl-mouse-aim") {
        bindings_.mouse_aim = argument == "1" || argument == "true";
        save_bindings();
        focus_target_ = std::string("o-mouse-aim-") + (bindings_.mouse_aim ? "1" : "0");
        dirty_ = true;
    } else if (name == "ctl-mouse-sens") {
        long value = leading_number(argument);
        // Keeps the stored value within 1 to 100: a text without a number becomes 1 and a far too
        // large one 100.
        value = value < 1 ? 1 : value > 100 ? 100 : value;
        bindings_.mouse_sensitivity = int32_t(value);
        save_bindings();
        focus_target_ = "o-mouse-sens-" + std::to_string(value);
        dirty_ = true;
    } else if (name == "ctl-wasd-mouse") {
        korvid::input::KeyboardPreset preset;
        if (context_.descriptor && context_.descriptor->bindings_preset) {
            context_.descriptor->bindings_preset(preset.primary, preset.second);
        } else {
            preset = korvid::input::wasd_mouse_preset();
        }
        // Replaces both keyboard tables whole, so earlier keys do not linger; gamepad bindings and
        // sensitivity are untouched.
        bindings_.keyboard = preset.primary;
        bindings_.keyboard_second = preset.second;
        bindings_.mouse_aim = true;
        save_bindings();
        focus_target_ = "c-wasd-mouse";
        dirty_ = true;
    } else if (name == "ctl-reset") {
        const korvid::input::Bindings defaults = korvid::input::default_bindings();
        // The mouse settings are restored with the keyboard tables, so resetting the controller
        // leaves them alone.
        if (edited_device_ == 0) {
            bindings_.keyboard = defaults.keyboard;
            bindings_.keyboard_second = defaults.keyboard_second;
            bindings_.mouse_aim = defaults.mouse_aim;
            bindings_.mouse_sensitivity = defaults.mouse_sensitivity;
        } else {
            bindings_.gamepad = defaults.gamepad;
            bindings_.gamepad_second = defaults.gamepad_second;
        }
        save_bindings();
        dirty_ = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace lanterix::frontend
