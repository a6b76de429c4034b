#pragma once

// What the input poller reads and drives: the keyboard state, the open gamepads, the clock and
// the window's fullscreen and relative-mouse state. The program's devices are SDL's
// (SdlInputDevices); tests give the poller a scripted set.

#include <cstddef>
#include <cstdint>

namespace korvid::input {

class InputDevices {
public:
    virtual ~InputDevices() = default;

    // Indexed by scan code, `count` entries, non-zero = down; null when there is none. Read once
    // per poll.
    virtual const uint8_t* keyboard_state(int& count) = 0;

    // The open gamepads in the order that numbers the controller ports.
    virtual size_t gamepad_count() const = 0;
    virtual bool gamepad_button(size_t pad, int button) = 0;
    // Raw value, -32768 to 32767 (triggers 0 to 32767).
    virtual int16_t gamepad_axis(size_t pad, int axis) = 0;
    virtual void rumble_gamepad(size_t pad, uint16_t low, uint16_t high, uint32_t ms) = 0;
    // Closes and reopens every gamepad after one came or went.
    virtual void refresh_gamepads() = 0;

    // A nanosecond tick counter.
    virtual uint64_t ticks_ns() = 0;

    // The window, when there is one.
    virtual bool has_window() const = 0;
    virtual bool has_input_focus() const = 0;
    virtual bool fullscreen() const = 0;
    virtual void set_fullscreen(bool on) = 0;
    virtual bool relative_mouse() const = 0;
    virtual void set_relative_mouse(bool on) = 0;
};

}  // namespace korvid::input
