/*
 * Forwards the poller's device calls to SDL and rebuilds the owner's gamepad and name lists. A
 * refresh closes every pad before listing again, so gamepad pointers taken earlier are dead
 * afterwards. The name list stays one longer than the gamepad list: gamepads[i] is named by
 * names[i + 1]. A pad index past the list reads as not pressed or 0.
 */
#include "window/input/sdl_input_devices.h"

#include "window/sdl/sdl.h"

namespace korvid::input {

void close_gamepads(std::vector<sdl::Gamepad*>& gamepads, std::vector<std::string>& names) {
    for (sdl::Gamepad* pad : gamepads) sdl::close_gamepad(pad);
    gamepads.clear();
    names.assign(1, "KEYBOARD");
}

void open_gamepads(std::vector<sdl::Gamepad*>& gamepads, std::vector<std::string>& names) {
    close_gamepads(gamepads, names);
    const int count = sdl::joystick_count();
    for (int i = 0; i < count; ++i) {
        if (!sdl::is_gamepad(i)) continue;
        sdl::Gamepad* pad = sdl::open_gamepad(i);
        if (!pad) continue;
        gamepads.push_back(pad);
        const std::string name = sdl::gamepad_name(pad);
        names.push_back(name.empty() ? "GAMEPAD" : name);
    }
    // A pad that failed to open leaves SDL's error text set, and a later report could show it.
    sdl::clear_error();
}

const uint8_t* SdlInputDevices::keyboard_state(int& count) {
    return sdl::keyboard_state(&count);
}

bool SdlInputDevices::gamepad_button(size_t pad, int button) {
    return pad < gamepads_.size() && sdl::gamepad_button(gamepads_[pad], button);
}

int16_t SdlInputDevices::gamepad_axis(size_t pad, int axis) {
    return pad < gamepads_.size() ? sdl::gamepad_axis(gamepads_[pad], axis) : 0;
}

void SdlInputDevices::rumble_gamepad(size_t pad, uint16_t low, uint16_t high, uint32_t ms) {
    // A pad that cannot rumble refuses silently.
    if (pad < gamepads_.size()) sdl::rumble_gamepad(gamepads_[pad], low, high, ms);
}

uint64_t SdlInputDevices::ticks_ns() {
    return sdl::ticks_ns();
}

}  // namespace korvid::input
