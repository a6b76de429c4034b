#pragma once

// The program's input devices: SDL's keyboard state, the gamepads SDL lists and its tick
// counter. The window's part (focus, fullscreen, relative mouse) belongs to the window, which
// supplies it by overriding those operations; on its own this set has no window.

#include <string>
#include <vector>

#include "window/input/input_devices.h"
#include "window/sdl/gamepad.h"

namespace korvid::input {

class SdlInputDevices : public InputDevices {
public:
    SdlInputDevices() = default;
    SdlInputDevices(const SdlInputDevices&) = delete;
    SdlInputDevices& operator=(const SdlInputDevices&) = delete;
    ~SdlInputDevices() override { close_gamepads(); }

    const uint8_t* keyboard_state(int& count) override;
    size_t gamepad_count() const override { return gamepads.size(); }
    bool gamepad_button(size_t pad, int button) override;
    int16_t gamepad_axis(size_t pad, int axis) override;
    void rumble_gamepad(size_t pad, uint16_t low, uint16_t high, uint32_t ms) override;
    // Reopens every gamepad SDL lists, in its order, skipping those that fail to open, and
    // rebuilds the device names: "KEYBOARD", then each pad's name or "GAMEPAD".
    void refresh_gamepads() override;
    uint64_t ticks_ns() override;

    bool has_window() const override { return false; }
    bool has_input_focus() const override { return false; }
    bool fullscreen() const override { return false; }
    void set_fullscreen(bool) override {}
    bool relative_mouse() const override { return false; }
    void set_relative_mouse(bool) override {}

    void close_gamepads();

    std::vector<sdl::Gamepad*> gamepads;  // gamepad i drives controller port i
    std::vector<std::string> device_names{"KEYBOARD"};
};

}  // namespace korvid::input
