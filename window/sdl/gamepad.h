#pragma once

// Gamepads and the keyboard state through SDL's game-controller API. Buttons and axes keep
// SDL2's numbering (pad_button and pad_axis in events.h); names are SDL's own ("a", "dpup",
// "leftx"), the form in which the bindings store them.

#include <cstdint>
#include <string>

struct _SDL_GameController;
struct _SDL_Joystick;

namespace korvid::sdl {

using Gamepad = ::_SDL_GameController;

// Devices by index, 0 to joystick_count() - 1; indexes shift when a device comes or goes,
// instance ids do not.
int joystick_count();
bool is_gamepad(int device_index);
int32_t device_instance_id(int device_index);

// Null with error() set when the device cannot be opened as a gamepad.
Gamepad* open_gamepad(int device_index);
void close_gamepad(Gamepad* pad);
// Empty when SDL has no name for it.
std::string gamepad_name(Gamepad* pad);
int32_t gamepad_instance_id(Gamepad* pad);
bool gamepad_button(Gamepad* pad, int button);
int16_t gamepad_axis(Gamepad* pad, int axis);
// Both motors, 0 to 65535, for `ms` milliseconds; 0 on success.
int rumble_gamepad(Gamepad* pad, uint16_t low, uint16_t high, uint32_t ms);

// -1 for a name SDL does not know (names only later SDL versions have included).
int gamepad_button_from_name(const std::string& name);
int gamepad_axis_from_name(const std::string& name);
// Empty for a value SDL has no name for.
std::string gamepad_button_name(int button);
std::string gamepad_axis_name(int axis);

// The keyboard state indexed by scan code (1 = down), `count` entries; null when there is none.
// Pushed key events do not change it: only the window system's own key events do.
const uint8_t* keyboard_state(int& count);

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
