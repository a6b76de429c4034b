#pragma once

// Game controllers through SDL2's game-controller API. Pads are opened by device index and named
// in events by instance id; buttons and axes keep SDL2's numbering (events.h names them).

#include <cstdint>
#include <string>

struct _SDL_GameController;
struct _SDL_Joystick;

namespace korvid::sdl {

using Gamepad = ::_SDL_GameController;

// Joysticks known now, and whether the one at a device index is a game controller.
int joystick_count();
bool is_gamepad(int device_index);
// The id SDL's events name the device by; it stays while device indexes shift.
int32_t device_instance_id(int device_index);
// The controller's name by device index, before it is opened; empty when SDL has none.
std::string gamepad_name_for_index(int device_index);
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

// A virtual gamepad that SDL lists as a connected game controller, with every standard button
// and axis; for tests of hot-plug, input and rumble without hardware. Needs the gamepad
// subsystem to be running.
class VirtualGamepad {
public:
    VirtualGamepad() = default;
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;
    ~VirtualGamepad() { detach(); }

    bool attach(const std::string& name);
    void detach();
    bool attached() const { return joystick_ != nullptr; }
    int32_t instance_id() const { return instance_id_; }

    // Take effect at SDL's next joystick update (any event poll).
    void set_button(int button, bool down);
    // Sticks -32768 to 32767; triggers 0 (released) to 32767.
    void set_axis(int axis, int16_t value);

    // What SDL last asked of the motors, and how often.
    uint16_t rumble_low = 0;
    uint16_t rumble_high = 0;
    uint32_t rumble_calls = 0;

private:
    static int on_rumble(void* self, uint16_t low, uint16_t high);

    std::string name_;
    _SDL_Joystick* joystick_ = nullptr;
    int32_t instance_id_ = -1;
};

}  // namespace korvid::sdl
