/*
 * Holds the fixed tables of controls and mouse buttons, and converts bindings between three forms:
 * the value in memory, the text stored in the file and the label shown to the player. The text
 * form is meant to be read back, so it keeps the exact name and adds a kind prefix; the label is
 * for display only and loses letter case. The default and preset builders fill whole binding
 * tables through the small helpers, so their rows read like the finished layout.
 */
#include "window/input/bindings.h"

namespace korvid::input {

// Rows must stay in the order of the PadControl enumerators, because control_key and control_label
// use the enumerator's value as the index. Writing the file walks the rows in this order too.
const std::array<ControlRow, pad_control_count> control_table = {{
    {PadControl::a, "a", "A"},
    {PadControl::b, "b", "B"},
    {PadControl::x, "x", "X"},
    {PadControl::y, "y", "Y"},
    {PadControl::start, "start", "START"},
    {PadControl::dpad_up, "dpad_up", "D-PAD UP"},
    {PadControl::dpad_down, "dpad_down", "D-PAD DOWN"},
    {PadControl::dpad_left, "dpad_left", "D-PAD LEFT"},
    {PadControl::dpad_right, "dpad_right", "D-PAD RIGHT"},
    {PadControl::ltrigger, "ltrigger", "L TRIGGER"},
    {PadControl::rtrigger, "rtrigger", "R TRIGGER"},
    {PadControl::stick_up, "stick_up", "STICK UP"},
    {PadControl::stick_down, "stick_down", "STICK DOWN"},
    {PadControl::stick_left, "stick_left", "STICK LEFT"},
    {PadControl::stick_right, "stick_right", "STICK RIGHT"},
}};

// These names are the only ones binding_from_text takes after "mouse:", so changing one makes
// lines already saved with it unreadable.
const std::array<MouseButtonRow, 5> mouse_button_table = {{
    {"left", "LMB"},
    {"right", "RMB"},
    {"middle", "MMB"},
    {"x1", "MOUSE 4"},
    {"x2", "MOUSE 5"},
}};

namespace {

// Changes only a to z, whatever the locale, so the bytes of a non-ASCII key name pass through
// intact.
std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return out;
}

// Inputs other than axes keep direction 1. Equality compares every field, so another value would
// make two bindings of the same key differ.
Binding make(BindingKind kind, const char* name, int32_t direction = 1) {
    return Binding{kind, name, direction};
}

Binding key(const char* name) {
    return key_binding(name);
}
Binding button(const char* name) {
    return make(BindingKind::button, name);
}
Binding axis(const char* name, int32_t direction) {
    return make(BindingKind::axis, name, direction);
}
Binding mouse(const char* name) {
    return mouse_binding(name);
}

}  // namespace

Binding key_binding(const char* name) {
    return make(BindingKind::key, name);
}
Binding mouse_binding(const char* name) {
    return make(BindingKind::mouse, name);
}

// Starts from empty slots; if a control is listed twice, the later row replaces both of its slots.
KeyboardPreset keyboard_preset(std::span<const PresetRow> rows) {
    KeyboardPreset p;
    for (const PresetRow& row : rows) {
        p.primary[row.control] = row.primary;
        p.second[row.control] = row.second;
    }
    return p;
}

// The index is not checked, so the argument must be one of the declared enumerators.
const char* control_key(PadControl control) {
    return control_table[static_cast<uint32_t>(control)].key;
}

const char* control_label(PadControl control) {
    return control_table[static_cast<uint32_t>(control)].label;
}

bool control_from_key(std::string_view key, PadControl& out) {
    for (const ControlRow& row : control_table) {
        if (key == row.key) {
            out = row.control;
            return true;
        }
    }
    return false;
}

// The pointer refers to the static table, so it stays valid and the caller must not free it.
const MouseButtonRow* mouse_button_from_name(std::string_view name) {
    for (const MouseButtonRow& row : mouse_button_table) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

// An axis carries its direction as a trailing sign: "lefty" with -1 becomes "axis:lefty-". An
// empty slot gives empty text, which parse_bindings reads back as a cleared slot.
std::string binding_to_text(const Binding& binding) {
    switch (binding.kind) {
        case BindingKind::key:
            return "key:" + binding.name;
        case BindingKind::button:
            return "button:" + binding.name;
        case BindingKind::axis:
            return "axis:" + binding.name + (binding.direction < 0 ? "-" : "+");
        case BindingKind::mouse:
            return "mouse:" + binding.name;
        default:
            return {};
    }
}

// Splits at the first colon, so a further colon stays part of the name. Only mouse names are
// checked against a table; key, button and axis names are taken as written.
bool binding_from_text(std::string_view text, Binding& out) {
    const size_t colon = text.find(':');
    if (text.empty() || colon == std::string_view::npos) return false;
    const std::string_view prefix = text.substr(0, colon);
    std::string_view name = text.substr(colon + 1);
    if (name.empty()) return false;

    // Clears what the caller passed in, so direction is 1 unless the axis branch sets it. A
    // failure after this point leaves it partly filled.
    out = Binding{};
    if (prefix == "key") {
        out.kind = BindingKind::key;
    } else if (prefix == "button") {
        out.kind = BindingKind::button;
    } else if (prefix == "mouse") {
        if (!mouse_button_from_name(name)) return false;
        out.kind = BindingKind::mouse;
    } else if (prefix == "axis") {
        // The last character alone is the direction: "leftx+" gives "leftx" and 1, while "leftx"
        // without a sign is refused.
        const char sign = name.back();
        if (sign != '-' && sign != '+') return false;
        name.remove_suffix(1);
        if (name.empty()) return false;
        out.kind = BindingKind::axis;
        out.direction = sign == '-' ? -1 : 1;
    } else {
        return false;
    }
    // The name is a view into the caller's text, so the binding needs its own copy to outlive it.
    out.name = std::string(name);
    return true;
}

std::string binding_label(const Binding& binding) {
    switch (binding.kind) {
        case BindingKind::none:
            return "--";
        case BindingKind::mouse:
            // A name outside the table still gets a readable label, its own text in capitals.
            if (const MouseButtonRow* row = mouse_button_from_name(binding.name)) return row->label;
            return upper_ascii(binding.name);
        case BindingKind::axis:
            return upper_ascii(binding.name) + (binding.direction < 0 ? " -" : " +");
        default:
            return upper_ascii(binding.name);
    }
}

// Fills only the first slots; the second slots and the settings keep their member defaults.
// parse_bindings starts from this result, so a control absent from a file gets its binding here.
// SDL's vertical stick axis is negative upwards, hence -1 for stick_up.
Bindings default_bindings() {
    struct Row {
        PadControl control;
        Binding keyboard;
        Binding gamepad;
    };
    // Each arrow key drives a D-pad direction and the same stick direction.
    const Row rows[] = {
        {PadControl::a, key("Z"), button("a")},
        {PadControl::b, key("X"), button("b")},
        {PadControl::x, key("A"), button("x")},
        {PadControl::y, key("S"), button("y")},
        {PadControl::start, key("Return"), button("start")},
        {PadControl::dpad_up, key("Up"), button("dpup")},
        {PadControl::dpad_down, key("Down"), button("dpdown")},
        {PadControl::dpad_left, key("Left"), button("dpleft")},
        {PadControl::dpad_right, key("Right"), button("dpright")},
        {PadControl::ltrigger, key("Q"), axis("lefttrigger", 1)},
        {PadControl::rtrigger, key("W"), axis("righttrigger", 1)},
        {PadControl::stick_up, key("Up"), axis("lefty", -1)},
        {PadControl::stick_down, key("Down"), axis("lefty", 1)},
        {PadControl::stick_left, key("Left"), axis("leftx", -1)},
        {PadControl::stick_right, key("Right"), axis("leftx", 1)},
    };
    Bindings b;
    for (const Row& row : rows) {
        b.keyboard[row.control] = row.keyboard;
        b.gamepad[row.control] = row.gamepad;
    }
    return b;
}

// Covers only the keyboard tables, so it says nothing about gamepad bindings. The arrow keys drive
// the D-pad from its first slots and the stick from its second ones, after WASD.
KeyboardPreset wasd_mouse_preset() {
    // The left mouse button drives A and the right trigger, the right one B and the left
    // trigger; the preset keeps both.
    const PresetRow rows[] = {
        {PadControl::a, key("Space"), mouse("left")},
        {PadControl::b, key("Left Shift"), mouse("right")},
        {PadControl::x, key("E"), {}},
        {PadControl::y, key("Q"), {}},
        {PadControl::start, key("Return"), {}},
        {PadControl::dpad_up, key("Up"), {}},
        {PadControl::dpad_down, key("Down"), {}},
        {PadControl::dpad_left, key("Left"), {}},
        {PadControl::dpad_right, key("Right"), {}},
        {PadControl::ltrigger, mouse("right"), {}},
        {PadControl::rtrigger, mouse("left"), key("Right Ctrl")},
        {PadControl::stick_up, key("W"), key("Up")},
        {PadControl::stick_down, key("S"), key("Down")},
        {PadControl::stick_left, key("A"), key("Left")},
        {PadControl::stick_right, key("D"), key("Right")},
    };
    return keyboard_preset(rows);
}

}  // namespace korvid::input
