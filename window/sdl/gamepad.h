#pragma once

// Game controllers through SDL2's game-controller API. Pads are opened by device index and named
// in events by instance id; buttons and axes keep SDL2's numbering (events.h names them).

#include <cstdint>
#include <string>

struct _SDL_GameController;

namespace korvid::sdl {

using Gamepad = ::_SDL_GameController;

// Joysticks known now, and whether the one at a device index is a game controller.
int joystick_count();
bool is_gamepad(int device_index);
// Null with error() set on failure.
Gamepad* open_gamepad(int device_index);
void close_gamepad(Gamepad* pad);
// The controller's name; empty when SDL has none.
std::string gamepad_name(Gamepad* pad);
int32_t gamepad_instance_id(Gamepad* pad);

bool gamepad_button(Gamepad* pad, int button);
// -32768..32767.
int16_t gamepad_axis(Gamepad* pad, int axis);
// Both motors at 0..65535 for `ms` milliseconds; 0 on success.
int rumble_gamepad(Gamepad* pad, uint16_t low, uint16_t high, uint32_t ms);

// SDL's names of buttons and axes ("a", "dpup", "lefttrigger", "leftx") and back; -1 for a
// name SDL does not know, empty for a number it does not name.
int gamepad_button_from_name(const std::string& name);
int gamepad_axis_from_name(const std::string& name);
std::string gamepad_button_name(int button);
std::string gamepad_axis_name(int axis);

}  // namespace korvid::sdl
