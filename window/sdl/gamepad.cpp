#include "window/sdl/gamepad.h"

#include <SDL.h>

namespace korvid::sdl {

int joystick_count() {
    const int n = SDL_NumJoysticks();
    return n > 0 ? n : 0;
}

bool is_gamepad(int device_index) { return SDL_IsGameController(device_index) == SDL_TRUE; }

Gamepad* open_gamepad(int device_index) { return SDL_GameControllerOpen(device_index); }

void close_gamepad(Gamepad* pad) {
    if (pad) SDL_GameControllerClose(pad);
}

std::string gamepad_name(Gamepad* pad) {
    const char* name = pad ? SDL_GameControllerName(pad) : nullptr;
    return name ? name : "";
}

int32_t gamepad_instance_id(Gamepad* pad) {
    if (!pad) return -1;
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

bool gamepad_button(Gamepad* pad, int button) {
    if (!pad || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return false;
    return SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(button)) != 0;
}

int16_t gamepad_axis(Gamepad* pad, int axis) {
    if (!pad || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0;
    return SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(axis));
}

int rumble_gamepad(Gamepad* pad, uint16_t low, uint16_t high, uint32_t ms) {
    if (!pad) return -1;
    return SDL_GameControllerRumble(pad, low, high, ms);
}

int gamepad_button_from_name(const std::string& name) {
    return SDL_GameControllerGetButtonFromString(name.c_str());
}

int gamepad_axis_from_name(const std::string& name) {
    return SDL_GameControllerGetAxisFromString(name.c_str());
}

std::string gamepad_button_name(int button) {
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return {};
    const char* name =
        SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    return name ? name : "";
}

std::string gamepad_axis_name(int axis) {
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return {};
    const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis));
    return name ? name : "";
}

}  // namespace korvid::sdl
