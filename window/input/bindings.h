#pragma once

// The player's controller bindings: which host inputs (keys, mouse buttons, gamepad buttons and
// gamepad axis halves) drive the fifteen inputs of the emulated controller. Plain values with no
// platform calls: physical inputs keep SDL's own names, and only the window turns them into codes.

#include <array>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvid::input {

// The bindable controller inputs, in file and screen order.
enum class PadControl : uint32_t {
    a,
    b,
    x,
    y,
    start,
    dpad_up,
    dpad_down,
    dpad_left,
    dpad_right,
    ltrigger,
    rtrigger,
    stick_up,
    stick_down,
    stick_left,
    stick_right,
};
inline constexpr int pad_control_count = 15;

struct ControlRow {
    PadControl control;
    const char* key;    // the key of its line in the bindings file
    const char* label;  // as the bindings screen shows it
};
// Indexed by PadControl.
extern const std::array<ControlRow, pad_control_count> control_table;

enum class BindingKind : uint32_t {
    none,    // empty slot
    key,     // keyboard key
    button,  // gamepad button
    axis,    // one half of a gamepad axis
    mouse,   // mouse button
};

struct Binding {
    BindingKind kind = BindingKind::none;
    std::string name;       // SDL's name of the input, or a mouse-button name
    int32_t direction = 1;  // -1 or +1 for an axis half; 1 otherwise

    bool operator==(const Binding&) const = default;
};

struct BindingTable {
    std::array<Binding, pad_control_count> slots{};

    Binding& operator[](PadControl c) { return slots[static_cast<uint32_t>(c)]; }
    const Binding& operator[](PadControl c) const { return slots[static_cast<uint32_t>(c)]; }
    bool operator==(const BindingTable&) const = default;
};

struct Bindings {
    BindingTable keyboard;         // keyboard and mouse, first slot of each control
    BindingTable keyboard_second;  // keyboard and mouse, second slot
    BindingTable gamepad;          // every gamepad, first slot
    BindingTable gamepad_second;   // every gamepad, second slot
    int32_t deadzone = 20;         // percent, 0..90
    bool trigger_ramp = true;
    bool mouse_aim = false;
    int32_t mouse_sensitivity = 50;  // 1..100

    bool operator==(const Bindings&) const = default;
};

// A preset for the two keyboard tables.
struct KeyboardPreset {
    BindingTable primary;
    BindingTable second;
};

// One control's two keyboard slots in a preset; controls not listed stay empty.
struct PresetRow {
    PadControl control;
    Binding primary;
    Binding second;
};
KeyboardPreset keyboard_preset(std::span<const PresetRow> rows);
Binding key_binding(const char* name);    // a key by SDL's scan-code name
Binding mouse_binding(const char* name);  // "left", "right", "middle", "x1", "x2"

struct MouseButtonRow {
    const char* name;   // as stored: "left", "right", "middle", "x1", "x2"
    const char* label;  // as shown: "LMB", "RMB", "MMB", "MOUSE 4", "MOUSE 5"
};
extern const std::array<MouseButtonRow, 5> mouse_button_table;

const char* control_key(PadControl control);
const char* control_label(PadControl control);
// Exact, case-sensitive; `out` is untouched when no control has that key.
bool control_from_key(std::string_view key, PadControl& out);
// Exact, case-sensitive; null for any other name.
const MouseButtonRow* mouse_button_from_name(std::string_view name);

// "key:Z", "button:a", "axis:lefty-", "mouse:left"; empty for an empty slot.
std::string binding_to_text(const Binding& binding);
// The reverse; on false `out` must not be used.
bool binding_from_text(std::string_view text, Binding& out);
// "Z", "LEFT SHIFT", "LEFTY -", "LMB"; "--" for an empty slot.
std::string binding_label(const Binding& binding);

Bindings default_bindings();
// Keyboard and mouse: WASD on the stick, the mouse buttons on A, B and the triggers.
KeyboardPreset wasd_mouse_preset();

}  // namespace korvid::input
