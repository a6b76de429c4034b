#include "window/input/bindings.h"

namespace korvid::input {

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

const std::array<MouseButtonRow, 5> mouse_button_table = {{
    {"left", "LMB"},
    {"right", "RMB"},
    {"middle", "MMB"},
    {"x1", "MOUSE 4"},
    {"x2", "MOUSE 5"},
}};

namespace {

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return out;
}

Binding make(BindingKind kind, const char* name, int32_t direction = 1) {
    return Binding{kind, name, direction};
}

Binding key(const char* name) {
    return make(BindingKind::key, name);
}
Binding button(const char* name) {
    return make(BindingKind::button, name);
}
Binding axis(const char* name, int32_t direction) {
    return make(BindingKind::axis, name, direction);
}
Binding mouse(const char* name) {
    return make(BindingKind::mouse, name);
}

}  // namespace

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

const MouseButtonRow* mouse_button_from_name(std::string_view name) {
    for (const MouseButtonRow& row : mouse_button_table) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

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

bool binding_from_text(std::string_view text, Binding& out) {
    const size_t colon = text.find(':');
    if (text.empty() || colon == std::string_view::npos) return false;
    const std::string_view prefix = text.substr(0, colon);
    std::string_view name = text.substr(colon + 1);
    if (name.empty()) return false;

    out = Binding{};
    if (prefix == "key") {
        out.kind = BindingKind::key;
    } else if (prefix == "button") {
        out.kind = BindingKind::button;
    } else if (prefix == "mouse") {
        if (!mouse_button_from_name(name)) return false;
        out.kind = BindingKind::mouse;
    } else if (prefix == "axis") {
        const char sign = name.back();
        if (sign != '-' && sign != '+') return false;
        name.remove_suffix(1);
        if (name.empty()) return false;
        out.kind = BindingKind::axis;
        out.direction = sign == '-' ? -1 : 1;
    } else {
        return false;
    }
    out.name = std::string(name);
    return true;
}

std::string binding_label(const Binding& binding) {
    switch (binding.kind) {
        case BindingKind::none:
            return "--";
        case BindingKind::mouse:
            if (const MouseButtonRow* row = mouse_button_from_name(binding.name)) return row->label;
            return upper_ascii(binding.name);
        case BindingKind::axis:
            return upper_ascii(binding.name) + (binding.direction < 0 ? " -" : " +");
        default:
            return upper_ascii(binding.name);
    }
}

Bindings default_bindings() {
    Bindings b;
    BindingTable& k = b.keyboard;
    BindingTable& g = b.gamepad;
    k[PadControl::a] = key("Z");
    k[PadControl::b] = key("X");
    k[PadControl::x] = key("A");
    k[PadControl::y] = key("S");
    k[PadControl::start] = key("Return");
    k[PadControl::dpad_up] = key("Up");
    k[PadControl::dpad_down] = key("Down");
    k[PadControl::dpad_left] = key("Left");
    k[PadControl::dpad_right] = key("Right");
    k[PadControl::ltrigger] = key("Q");
    k[PadControl::rtrigger] = key("W");
    // Each arrow key drives a D-pad direction and the same stick direction.
    k[PadControl::stick_up] = key("Up");
    k[PadControl::stick_down] = key("Down");
    k[PadControl::stick_left] = key("Left");
    k[PadControl::stick_right] = key("Right");

    g[PadControl::a] = button("a");
    g[PadControl::b] = button("b");
    g[PadControl::x] = button("x");
    g[PadControl::y] = button("y");
    g[PadControl::start] = button("start");
    g[PadControl::dpad_up] = button("dpup");
    g[PadControl::dpad_down] = button("dpdown");
    g[PadControl::dpad_left] = button("dpleft");
    g[PadControl::dpad_right] = button("dpright");
    g[PadControl::ltrigger] = axis("lefttrigger", 1);
    g[PadControl::rtrigger] = axis("righttrigger", 1);
    g[PadControl::stick_up] = axis("lefty", -1);
    g[PadControl::stick_down] = axis("lefty", 1);
    g[PadControl::stick_left] = axis("leftx", -1);
    g[PadControl::stick_right] = axis("leftx", 1);
    return b;
}

KeyboardPreset wasd_mouse_preset() {
    KeyboardPreset p;
    BindingTable& k = p.primary;
    BindingTable& s = p.second;
    // The left mouse button drives A and the right trigger, the right one B and the left
    // trigger; the preset keeps both.
    k[PadControl::a] = key("Space");
    s[PadControl::a] = mouse("left");
    k[PadControl::b] = key("Left Shift");
    s[PadControl::b] = mouse("right");
    k[PadControl::x] = key("E");
    k[PadControl::y] = key("Q");
    k[PadControl::start] = key("Return");
    k[PadControl::dpad_up] = key("Up");
    k[PadControl::dpad_down] = key("Down");
    k[PadControl::dpad_left] = key("Left");
    k[PadControl::dpad_right] = key("Right");
    k[PadControl::ltrigger] = mouse("right");
    k[PadControl::rtrigger] = mouse("left");
    s[PadControl::rtrigger] = key("Right Ctrl");
    k[PadControl::stick_up] = key("W");
    s[PadControl::stick_up] = key("Up");
    k[PadControl::stick_down] = key("S");
    s[PadControl::stick_down] = key("Down");
    k[PadControl::stick_left] = key("A");
    s[PadControl::stick_left] = key("Left");
    k[PadControl::stick_right] = key("D");
    s[PadControl::stick_right] = key("Right");
    return p;
}

}  // namespace korvid::input
