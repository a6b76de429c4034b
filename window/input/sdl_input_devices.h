#pragma once

// The program's input devices: SDL's keyboard state, the gamepads SDL lists and its tick
// counter. The gamepad and name lists belong to the owner (the window); the window's own part
// (focus, fullscreen, relative mouse) is supplied by overriding those operations, and on its
// own this set has no window.

#include <string>
#include <vector>

#include "window/input/input_devices.h"
#include "window/sdl/gamepad.h"

namespace korvid::input {

// Closes every gamepad and leaves the names at "KEYBOARD" alone.
void close_gamepads(std::vector<sdl::Gamepad*>& gamepads, std::vector<std::string>& names);
// Reopens every gamepad SDL lists, in its order, skipping those that fail to open; the names
// become "KEYBOARD", then each pad's name or "GAMEPAD".
void open_gamepads(std::vector<sdl::Gamepad*>& gamepads, std::vector<std::string>& names);

class SdlInputDevices : public InputDevices {
public:
    SdlInputDevices(std::vector<sdl::Gamepad*>& gamepads, std::vector<std::string>& names)
        : gamepads_(gamepads), names_(names) {}
    SdlInputDevices(const SdlInputDevices&) = delete;
    SdlInputDevices& operator=(const SdlInputDevices&) = delete;

    const uint8_t* keyboard_state(int& count) override;
    size_t gamepad_count() const override { return gamepads_.size(); }
    bool gamepad_button(size_t pad, int button) override;
    int16_t gamepad_axis(size_t pad, int axis) override;
    void rumble_gamepad(size_t pad, uint16_t low, uint16_t high, uint32_t ms) override;
    void refresh_gamepads() override { open_gamepads(gamepads_, names_); }
    uint64_t ticks_ns() override;

    bool has_window() const override { return false; }
    bool has_input_focus() const override { return false; }
    bool fullscreen() const override { return false; }
    void set_fullscreen(bool) override {}
    bool relative_mouse() const override { return false; }
    void set_relative_mouse(bool) override {}

private:
    std::vector<sdl::Gamepad*>& gamepads_;
    std::vector<std::string>& names_;
};

}  // namespace korvid::input
