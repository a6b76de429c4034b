#include "window/input/sdl_input_devices.h"

#include "window/sdl/sdl.h"

namespace korvid::input {

const uint8_t* SdlInputDevices::keyboard_state(int& count) { return sdl::keyboard_state(count); }

bool SdlInputDevices::gamepad_button(size_t pad, int button) {
    return pad < gamepads.size() && sdl::gamepad_button(gamepads[pad], button);
}

int16_t SdlInputDevices::gamepad_axis(size_t pad, int axis) {
    return pad < gamepads.size() ? sdl::gamepad_axis(gamepads[pad], axis) : 0;
}

void SdlInputDevices::rumble_gamepad(size_t pad, uint16_t low, uint16_t high, uint32_t ms) {
    // A pad that cannot rumble refuses silently.
    if (pad < gamepads.size()) sdl::rumble_gamepad(gamepads[pad], low, high, ms);
}

void SdlInputDevices::close_gamepads() {
    for (sdl::Gamepad* pad : gamepads) sdl::close_gamepad(pad);
    gamepads.clear();
    device_names.assign(1, "KEYBOARD");
}

void SdlInputDevices::refresh_gamepads() {
    close_gamepads();
    for (int i = 0; i < sdl::joystick_count(); ++i) {
        if (!sdl::is_gamepad(i)) continue;
        sdl::Gamepad* pad = sdl::open_gamepad(i);
        if (!pad) continue;
        gamepads.push_back(pad);
        std::string name = sdl::gamepad_name(pad);
        device_names.push_back(name.empty() ? "GAMEPAD" : name);
    }
    sdl::clear_error();
}

uint64_t SdlInputDevices::ticks_ns() { return sdl::ticks_ns(); }

}  // namespace korvid::input
