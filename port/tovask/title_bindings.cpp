#include "port/tovask/title_bindings.h"

#include "window/input/bindings.h"

void title_bindings(korvid::input::BindingTable& primary, korvid::input::BindingTable& second) {
    using korvid::input::PadControl;
    const auto key = korvid::input::key_binding;
    const auto mouse = korvid::input::mouse_binding;
    // Fire (X) on the left mouse button and the camera (L) on the right one; the stick on WASD
    // and, in the second slot, on the arrow keys, which the D-pad also takes.
    const korvid::input::PresetRow rows[] = {
        {PadControl::a, key("Space"), {}},
        {PadControl::b, key("Left Shift"), {}},
        {PadControl::x, mouse("left"), {}},
        {PadControl::y, key("Q"), {}},
        {PadControl::start, key("Return"), {}},
        {PadControl::dpad_up, key("Up"), {}},
        {PadControl::dpad_down, key("Down"), {}},
        {PadControl::dpad_left, key("Left"), {}},
        {PadControl::dpad_right, key("Right"), {}},
        {PadControl::ltrigger, mouse("right"), {}},
        {PadControl::rtrigger, key("E"), key("Right Ctrl")},
        {PadControl::stick_up, key("W"), key("Up")},
        {PadControl::stick_down, key("S"), key("Down")},
        {PadControl::stick_left, key("A"), key("Left")},
        {PadControl::stick_right, key("D"), key("Right")},
    };
    const korvid::input::KeyboardPreset preset = korvid::input::keyboard_preset(rows);
    primary = preset.primary;
    second = preset.second;
}
