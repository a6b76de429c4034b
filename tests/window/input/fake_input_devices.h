/*
 * Stands in for the real devices, so that poller tests decide what is held down, what time it is
 * and which events arrive. FakeDevices answers queries from public fields that a test sets
 * directly, and records requests such as rumble or fullscreen for it to read afterwards. The free
 * functions build single events to pass to an update. The two halves are not linked: an event does
 * not change the device state, so a test that needs a key both pressed and held must set both.
 */
#pragma once

// Input devices and events for poller tests: a scripted keyboard state, gamepads, clock and
// window, and the event records SDL would deliver.

#include <array>
#include <cstdint>
#include <vector>

#include "window/input/input_devices.h"
#include "window/sdl/events.h"

namespace korvid::input {

// Scancodes, used both as indexes into FakeDevices::keys and as the scancode of an event.
inline constexpr int32_t sc_escape = 41, sc_q = 20, sc_z = 29, sc_return = 40, sc_m = 16, sc_p = 19,
                         sc_up = 82, sc_down = 81, sc_left = 80, sc_right = 79;
// The clock counts nanoseconds, so 50 * ms is 50,000,000 ticks.
inline constexpr uint64_t ms = 1'000'000;

// Scripted devices: a keyboard state, gamepads, a clock and a window.
class FakeDevices : public InputDevices {
public:
    // Indexed by SDL's button and axis codes. A new pad has its buttons released and its axes at
    // 0.
    struct Pad {
        std::array<bool, 21> buttons{};
        std::array<int16_t, 6> axes{};
    };
    struct Rumble {
        size_t pad;
        uint16_t low, high;
        // Plain milliseconds, as the poller passed them. Inside this struct the name hides the
        // constant ms.
        uint32_t ms;
    };

    // Hands out the live array, so a key set later is visible through a pointer obtained earlier.
    const uint8_t* keyboard_state(int& count) override {
        count = int(keys.size());
        return keys.data();
    }
    size_t gamepad_count() const override { return pads.size(); }
    bool gamepad_button(size_t pad, int button) override {
        // at() throws for a bad pad or button, and a negative button becomes a huge index, so a
        // wrong code fails the test and does not read past the array.
        return pads.at(pad).buttons.at(size_t(button));
    }
    int16_t gamepad_axis(size_t pad, int axis) override {
        return pads.at(pad).axes.at(size_t(axis));
    }
    void rumble_gamepad(size_t pad, uint16_t low, uint16_t high, uint32_t d) override {
        // The pad number is stored unchecked, so a request for a gamepad that is not there would
        // show up in the record.
        rumbles.push_back({pad, low, high, d});
    }
    // Counts the call and leaves pads alone; the test itself adds or removes gamepads.
    void refresh_gamepads() override { ++refreshes; }
    uint64_t ticks_ns() override { return now; }
    bool has_window() const override { return window; }
    bool has_input_focus() const override { return focus; }
    bool fullscreen() const override { return full; }
    void set_fullscreen(bool on) override {
        full = on;
        // Counts requests, even one for the mode already in force.
        ++fullscreen_requests;
    }
    bool relative_mouse() const override { return relative; }
    void set_relative_mouse(bool on) override { relative = on; }

    std::array<uint8_t, 512> keys{};
    std::vector<Pad> pads;
    std::vector<Rumble> rumbles;
    int refreshes = 0;
    // Starts at one second and moves just when a test moves it.
    uint64_t now = 1000 * ms;
    bool window = true;
    bool focus = true;
    bool full = false;
    int fullscreen_requests = 0;
    bool relative = false;
};

// Fields not given keep the defaults of sdl::Event. With repeat set, the event is one the keyboard
// sends while the key stays down.
inline sdl::Event key_down(int32_t scancode, int32_t keycode, uint16_t mods = 0,
                           bool repeat = false) {
    sdl::Event e;
    e.type = sdl::EventType::key_down;
    e.scancode = scancode;
    e.keycode = keycode;
    e.mods = mods;
    e.repeat = repeat;
    return e;
}

inline sdl::Event of_type(sdl::EventType type) {
    sdl::Event e;
    e.type = type;
    return e;
}

// Buttons follow SDL's numbering, which starts at 1 for the left button, with 3 for the right.
inline sdl::Event mouse_button(uint8_t button, bool down = true) {
    sdl::Event e =
        of_type(down ? sdl::EventType::mouse_button_down : sdl::EventType::mouse_button_up);
    e.button = button;
    return e;
}

inline sdl::Event motion(float dx, float dy) {
    sdl::Event e = of_type(sdl::EventType::mouse_motion);
    e.dx = dx;
    e.dy = dy;
    return e;
}

inline sdl::Event pad_axis_event(uint8_t axis, int16_t value) {
    sdl::Event e = of_type(sdl::EventType::gamepad_axis);
    e.pad_axis = axis;
    e.axis_value = value;
    return e;
}

inline sdl::Event pad_button_event(uint8_t button) {
    sdl::Event e = of_type(sdl::EventType::gamepad_button_down);
    e.pad_button = button;
    return e;
}

}  // namespace korvid::input
