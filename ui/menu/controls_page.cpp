// The Controls tab's markup: the player cards, the profile editor with its fifteen rows of two
// boxes, and the editor's footer buttons, with the descriptions of their rows.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/core/game_descriptor.h"
#include "ui/menu/controls_slots.h"
#include "ui/menu/markup.h"
#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

namespace {

using korvid::input::Binding;
using korvid::input::BindingKind;
using korvid::input::PadControl;

constexpr const char* controller_icon = "\u243C";
constexpr const char* keyboard_icon = "\u243D";
constexpr const char* clear_mark = "\u2717";
constexpr const char* pad_confirm = "\u21A7";

struct NamedGlyph {
    const char* name;
    const char* glyph;
};

// Keys with a picture of their own, by the exact, case-sensitive name that the capture takes from
// sdl::scancode_name. Letters, digits, F1 to F12 and the two Shift keys are absent because
// key_glyph() works those out itself; a key in neither place is shown as text.
constexpr NamedGlyph key_glyphs[] = {
    {"Left", "\u23F4"},     {"Up", "\u23F6"},          {"Right", "\u23F5"},
    {"Down", "\u23F7"},     {"Escape", "\u242F"},      {"PrintScreen", "\u2430"},
    {"ScrollLock", "\u2431"}, {"Pause", "\u2432"},     {"Insert", "\u2434"},
    {"Numlock", "\u2433"},  {"Home", "\u2435"},        {"PageUp", "\u2436"},
    {"Delete", "\u2437"},   {"End", "\u2438"},         {"PageDown", "\u2439"},
    {"Space", "\u243A"},    {"Backspace", "\u242D"},   {"Tab", "\u242B"},
    {"Return", "\u242E"},   {"CapsLock", "\u242C"},
};

// Names must match what sdl::gamepad_button_name gave the capture, or the box falls back to the
// text label.
constexpr NamedGlyph button_glyphs[] = {
    {"a", "\u21A7"},           {"b", "\u21A6"},          {"x", "\u21A4"},
    {"y", "\u21A5"},           {"back", "\u21FA"},       {"guide", "\u21F9"},
    {"start", "\u21FB"},       {"leftstick", "\u21BA"},  {"rightstick", "\u21BB"},
    {"leftshoulder", "\u2198"}, {"rightshoulder", "\u2199"}, {"dpup", "\u219F"},
    {"dpdown", "\u21A1"},      {"dpleft", "\u219E"},     {"dpright", "\u21A0"},
    {"misc1", "\u21E5"},       {"paddle1", "\u2276"},    {"paddle2", "\u2277"},
    {"paddle3", "\u2278"},     {"paddle4", "\u2279"},    {"touchpad", "\u21E7"},
};

struct AxisGlyph {
    const char* name;
    const char* plus;
    const char* minus;
};

// Plus and minus follow the sign of the axis value at capture time: leftx at 20000 stores
// direction 1 and shows the plus picture, at -20000 direction -1 and the minus picture.
constexpr AxisGlyph axis_glyphs[] = {
    {"leftx", "\u21C0", "\u21BC"},        {"lefty", "\u21C2", "\u21BE"},
    {"rightx", "\u21C1", "\u21BD"},       {"righty", "\u21C3", "\u21BF"},
    {"lefttrigger", "\u2196", "\u21DC"},  {"righttrigger", "\u2197", "\u21DD"},
};

// Encodes one code point as UTF-8 by hand: the lead byte carries the length and the top bits, each
// following byte six more. U+FF21, for instance, takes the three-byte branch and becomes EF BC A1.
// Callers must pass valid code points; key_glyph() stays within fixed ranges.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// Compares names exactly and returns null when none fits, so callers must test the result before
// appending it to a string.
const char* lookup(const NamedGlyph* table, size_t count, std::string_view name) {
    for (size_t i = 0; i < count; ++i) {
        if (name == table[i].name) return table[i].glyph;
    }
    return nullptr;
}

// Tries computed ranges first, then the two Shift keys, then the table. An empty result is a
// normal answer: it tells controls_tab() to print the key's label instead.
std::string key_glyph(const std::string& name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z') return utf8(U'\uFF21' + char32_t(c - 'A'));
        if (c >= 'a' && c <= 'z') return utf8(U'\uFF21' + char32_t(c - 'a'));
        if (c >= '0' && c <= '9') return utf8(U'\uFF10' + char32_t(c - '0'));
    }
    // The length limit keeps std::stoi to at most two digits, so it can neither overflow nor meet
    // an empty text. F5 gives U+2464, the fifth circled number; F0 and F13 pass the pattern but
    // miss the range, and go on to the table, which has neither.
    if ((name.size() == 2 || name.size() == 3) && name[0] == 'F' &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int number = std::stoi(name.substr(1));
        if (number >= 1 && number <= 12) return utf8(U'\u2460' + char32_t(number - 1));
    }
    // Both Shift keys share one arrow picture, so a plain letter in front tells left from right;
    // the result is two characters long.
    if (name == "Left Shift") return "L\u2429";
    if (name == "Right Shift") return "R\u2429";
    const char* found = lookup(key_glyphs, std::size(key_glyphs), name);
    return found ? found : "";
}

struct ProfileTexts {
    const char* capture_hint;
    const char* note;
};

const char* keyboard_capture_hint =
    "Click a box, or press Enter on it, then press the key or mouse button to use. Escape "
    "cancels.";
const char* keyboard_note =
    "The keyboard &amp; mouse play as player 1, together with the first controller.";
const char* controller_note =
    "Every controller uses this profile; controller 1 plays as player 1, controller 2 as "
    "player 2.";

std::string controller_capture_hint() {
    return "Click a box, or press " + glyph(pad_confirm) +
           " on it, then press the button or move the stick to use. Select or Escape cancels.";
}

struct DescriptorTexts {
    const char* mouse_aim;
    const char* sensitivity;
};

// Picks the wording by what the game can do: without a descriptor or without independent aim the
// mouse stands in for the analogue stick. The null test has to come first, as the later ones read
// through the pointer.
DescriptorTexts mouse_texts(const GameDescriptor* descriptor) {
    if (!descriptor || !descriptor->independent_aim) {
        return {"When <b>On</b>, moving the mouse steers the Dreamcast analogue stick. Press "
                "<b>Alt+M</b> in game to toggle mouse capture on or off (menus release it "
                "automatically).",
                "How quickly mouse movement turns or steers when <b>Mouse aim</b> is enabled."};
    }
    if (!descriptor->bindings_preset) {
        return {"When <b>On</b>, moving the mouse rotates the turret independently of chassis "
                "steering (Right Stick also aims the turret on a controller). Press "
                "<b>Alt+M</b> in game to toggle mouse capture (menus release it "
                "automatically).",
                "How quickly mouse movement rotates the turret when <b>Mouse aim</b> is "
                "enabled."};
    }
    return {"When <b>On</b>, moving the mouse smoothly rotates the camera and aim independently "
            "of movement (Right Stick also aims on a controller). Press <b>Alt+M</b> in game "
            "to toggle mouse capture (menus release it automatically).",
            "How quickly mouse movement rotates aim when <b>Mouse aim</b> is enabled."};
}

// Checks for a game's own preset before independent aim, so a game with both gets the first text.
// The ctl-wasd-mouse act makes its choice on bindings_preset in the same way, and the two must be
// kept in step or the description will promise other keys than the button sets.
const char* preset_text(const GameDescriptor* descriptor) {
    if (descriptor && descriptor->bindings_preset) {
        return "Sets WASD movement, independent mouse aim, Left Click to attack/fire (X), Space "
               "to jump (A), Right Click camera/lock-off (L), Shift (B), Q (Y), and E (R).";
    }
    if (descriptor && descriptor->independent_aim) {
        return "Sets WASD chassis movement, independent mouse turret aim, Left/Right mouse "
               "buttons to fire, Space (A), and Shift (B).";
    }
    return "Sets WASD movement, Space (A), Shift (B), mouse aim on, and Left/Right mouse clicks "
           "to triggers and fire.";
}

// The option of the four sensitivity choices that a stored value shows as selected.
int sensitivity_choice(int value) {
    if (value > 100) return 100;
    // The limits lie halfway between neighbouring options, so the nearest one is shown: 37 counts
    // as 25, 38 as 50, 63 as 75 and 88 as 100. The stored value itself is left alone.
    if (value < 38) return 25;
    if (value <= 62) return 50;
    if (value <= 87) return 75;
    return 100;
}

}  // namespace

// Each row carries its control, so rows can be reordered without changing what a box binds. A row
// left out would have a null label, which the string building in controls_tab() cannot take.
const std::array<ControlSlot, korvid::input::pad_control_count> control_slots = {{
    {"Analog Up", PadControl::stick_up},
    {"Analog Down", PadControl::stick_down},
    {"Analog Left", PadControl::stick_left},
    {"Analog Right", PadControl::stick_right},
    {"A", PadControl::a},
    {"B", PadControl::b},
    {"X", PadControl::x},
    {"Y", PadControl::y},
    {"L Trigger", PadControl::ltrigger},
    {"R Trigger", PadControl::rtrigger},
    {"Start", PadControl::start},
    {"D-Pad Up", PadControl::dpad_up},
    {"D-Pad Down", PadControl::dpad_down},
    {"D-Pad Left", PadControl::dpad_left},
    {"D-Pad Right", PadControl::dpad_right},
}};

const char* control_slot_label(int control) {
    for (const ControlSlot& slot : control_slots) {
        if (int(slot.control) == control) return slot.label;
    }
    return "";
}

// Mouse buttons and empty bindings have no case here and end in the default, so a bound mouse
// button is shown by its label.
std::string binding_glyph(const Binding& binding) {
    switch (binding.kind) {
        case BindingKind::key:
            return key_glyph(binding.name);
        case BindingKind::button: {
            const char* found = lookup(button_glyphs, std::size(button_glyphs), binding.name);
            return found ? found : "";
        }
        case BindingKind::axis:
            for (const AxisGlyph& axis : axis_glyphs) {
                if (binding.name == axis.name) return binding.direction < 0 ? axis.minus : axis.plus;
            }
            return "";
        default:
            return "";
    }
}

std::string MenuUi::controller_cards() {
    // Four cards are shown when no game is known; otherwise the game's player count, held between
    // 1 and 4, so that 0 still gives one card and 8 gives four.
    int cards = 4;
    if (context_.descriptor) cards = std::clamp(int(context_.descriptor->players), 1, 4);
    const size_t connected = controller_names_.size();
    std::string out = "<div id=\"ccards\">";
    for (int k = 0; k < cards; ++k) {
        const char* icon = controller_icon;
        std::string device, second;
        bool empty = false;
        // Player 1 is never empty, since the keyboard plays there: a controller shares the card
        // with it, and without one the keyboard has the card alone.
        if (k == 0 && connected > 0) {
            device = escape(controller_names_[0]);
            second = "+ Keyboard";
        } else if (k == 0) {
            icon = keyboard_icon;
            device = "Keyboard";
            second = "Connect a controller at any time";
        } else if (size_t(k) < connected) {
            device = escape(controller_names_[size_t(k)]);
        } else {
            device = "No controller";
            empty = true;
        }
        // Ids and acts count from 0 and the visible label from 1: Player 2 has c-edit-1 and
        // ctl-edit:1. controls_act() compares that number with the count of connected controllers
        // to pick the profile to open.
        const std::string n = std::to_string(k);
        out += "<div class=\"ccard-wrap\"><div class=\"ccard-label\">Player " +
               std::to_string(k + 1) + "</div><div class=\"ccard" + (empty ? " empty" : "") +
               "\"><div class=\"cicon\">" + icon + "</div><div class=\"cdev\">" + device +
               "</div><div class=\"cdev2\">" + second + "</div></div>";
        if (empty) {
            out += "<div id=\"c-edit-" + n + "\" class=\"button secondary off\" act=\"\">";
        } else {
            out += "<div id=\"c-edit-" + n + "\" class=\"button secondary focusable\" act=\"ctl-edit:" +
                   n + "\">";
        }
        out += "Edit Profile</div></div>";
    }
    out += "</div><div class=\"cnote\">Controllers play in the order they are connected; the "
           "keyboard plays as player 1. Every controller uses the controller profile.</div>";
    return out;
}

// Builds the editor from edited_device_ (0 for keyboard and mouse, otherwise the controller) and
// the capture state, and fills descriptions_ along the way. The keys in descriptions_ are the ids
// of the rows, so an id changed in the markup must be changed there too.
std::string MenuUi::controls_tab() {
    const bool keyboard = edited_device_ == 0;
    std::string out = "<div class=\"chead\">";
    if (capturing_) {
        out += std::string("<div class=\"ctitle rec\">") +
               (keyboard ? "Press a key or mouse button for " : "Press a button or move a stick for ") +
               control_slot_label(capture_slot_) + "</div><div class=\"pspacer\"></div>" +
               "<div class=\"chint\">" + (keyboard ? "Esc cancels" : "Select or Esc cancels") +
               "</div>";
    } else {
        out += std::string("<div class=\"ctitle\">Editing: ") +
               (keyboard ? "Keyboard &amp; Mouse profile" : "Controller profile") +
               "</div><div class=\"pspacer\"></div><div id=\"c-back\" class=\"button focusable\" "
               "act=\"ctl-back\">Go back</div>";
    }
    out += "</div>";

    // Mouse aim and sensitivity count as part of the keyboard profile, so the controller's editor
    // leaves these rows out.
    if (keyboard) {
        const DescriptorTexts texts = mouse_texts(context_.descriptor);
        const auto option = [](const std::string& id, bool selected, const std::string& act,
                               const std::string& text) {
            return "<div id=\"" + id + "\" class=\"opt" + (selected ? " sel" : "") +
                   " focusable\" act=\"" + act + "\">" + text + "</div>";
        };
        out += "<div id=\"r-mouse-aim\" class=\"orow\"><div class=\"oname\">Mouse aim</div>"
               "<div class=\"oopts\">" +
               option("o-mouse-aim-0", !bindings_.mouse_aim, "ctl-mouse-aim:0", "Off") +
               option("o-mouse-aim-1", bindings_.mouse_aim, "ctl-mouse-aim:1", "On") +
               "</div></div>";
        descriptions_["r-mouse-aim"] = {"Mouse aim", texts.mouse_aim, true};
        const int selected = sensitivity_choice(bindings_.mouse_sensitivity);
        out += "<div id=\"r-mouse-sens\" class=\"orow\"><div class=\"oname\">Mouse "
               "sensitivity</div><div class=\"oopts\">";
        // The ids end in the value, which ctl-mouse-sens uses to put the focus back on the chosen
        // option. A new step must also be known to sensitivity_choice() to show as selected.
        for (int v : {25, 50, 75, 100}) {
            const std::string value = std::to_string(v);
            out += option("o-mouse-sens-" + value, v == selected, "ctl-mouse-sens:" + value,
                          value + "%");
        }
        out += "</div></div>";
        descriptions_["r-mouse-sens"] = {"Mouse sensitivity", texts.sensitivity, true};
    }

    const std::string row_text =
        std::string("Two boxes: either binding works.<br/><br/>") +
        (keyboard ? keyboard_capture_hint : controller_capture_hint()) + "<br/><br/>" +
        glyph(clear_mark) + " clears both.<br/><br/>" + (keyboard ? keyboard_note : controller_note);
    for (const ControlSlot& slot : control_slots) {
        const int c = int(slot.control);
        // Ids use the control's key name while acts carry its number. finish_capture() and
        // ctl-edit rebuild the box ids from the same pieces to set the focus, so the pattern
        // s-key-box has to stay the same in all three places.
        const std::string k = id_part(korvid::input::control_key(slot.control));
        const std::string cs = std::to_string(c);
        out += "<div id=\"c-" + k + "\" class=\"crow\"><div class=\"clabel\">" + slot.label +
               "</div><div class=\"cslots\">";
        for (int b = 0; b < 2; ++b) {
            const bool recording = capturing_ && capture_slot_ == c && capture_box_ == b;
            out += "<div id=\"s-" + k + "-" + std::to_string(b) + "\" class=\"cslot focusable" +
                   (recording ? " rec" : "") + "\" act=\"bind:" + cs + ":" + std::to_string(b) +
                   "\">";
            const Binding& binding = edited_table(b)[slot.control];
            // The old binding is hidden while its box records but stays in the table, so a
            // cancelled capture brings it back.
            if (recording) {
                out += "<span class=\"brec\"></span>";
            } else if (binding.kind != BindingKind::none) {
                const std::string picture = binding_glyph(binding);
                if (!picture.empty()) {
                    out += "<span class=\"bglyph\">" + picture + "</span>";
                } else {
                    out += "<span class=\"btext\">" +
                           escape(korvid::input::binding_label(binding)) + "</span>";
                }
            }
            out += "</div>";
        }
        // The trash act names the control without a box, because ctl-clear empties both.
        out += "<div id=\"t-" + k + "\" class=\"ctrash focusable\" act=\"ctl-clear:" + cs + "\">" +
               clear_mark + "</div></div></div>";
        descriptions_["c-" + k] = {slot.label, row_text, true};
    }
    return out;
}

std::string MenuUi::profile_buttons() {
    const bool keyboard = edited_device_ == 0;
    // One button switches between the two profiles; the on class marks the icon of the profile
    // being edited, not the device in use.
    std::string out = std::string("<div id=\"c-dev\" class=\"ctoggle focusable\" act=\"ctl-device\">") +
                      "<span class=\"tg" + (keyboard ? "" : " on") + "\">" + controller_icon +
                      "</span><span class=\"tg" + (keyboard ? " on" : "") + "\">" + keyboard_icon +
                      "</span></div>";
    if (keyboard) {
        out += "<div id=\"c-wasd-mouse\" class=\"button secondary focusable\" "
               "act=\"ctl-wasd-mouse\">WASD + Mouse</div>";
    }
    out += "<div id=\"c-reset\" class=\"button warning focusable\" act=\"ctl-reset\">Reset to "
           "defaults</div>";
    descriptions_["c-dev"] = {"Controller / keyboard",
                              "Which profile you are editing. Both are live at once: the keyboard "
                              "still works with a controller plugged in.",
                              true};
    descriptions_["c-wasd-mouse"] = {"WASD + Mouse preset", preset_text(context_.descriptor), true};
    // The wording follows the edited profile because ctl-reset restores that profile and leaves
    // the other as it is.
    descriptions_["c-reset"] = {"Reset to defaults",
                                std::string("Puts every binding in the ") +
                                    (keyboard ? "keyboard &amp; mouse" : "controller") +
                                    " profile back to the original layout.",
                                true};
    return out;
}

}  // namespace lanterix::frontend
