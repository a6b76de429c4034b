/*
 * Wraps SDL's game controllers in calls that accept a null pad or an out-of-range number and
 * answer with a neutral value. Device indexes serve to look at and open a pad; once it is open,
 * its handle and instance id take over, because indexes shift as devices come and go.
 * VirtualGamepad adds a software pad to the same device list: attach() registers and opens it, the
 * setters feed its raw state, and rumble requests come back through on_rumble().
 */
#include "window/sdl/gamepad.h"

#include <SDL.h>

namespace korvid::sdl {

int joystick_count() {
    const int n = SDL_NumJoysticks();
    // SDL reports failure as a negative count; turning it into 0 lets a loop over device indexes
    // simply run no rounds.
    return n > 0 ? n : 0;
}

bool is_gamepad(int device_index) {
    return SDL_IsGameController(device_index) == SDL_TRUE;
}

int32_t device_instance_id(int device_index) {
    return SDL_JoystickGetDeviceInstanceID(device_index);
}

std::string gamepad_name_for_index(int device_index) {
    const char* name = SDL_GameControllerNameForIndex(device_index);
    return name ? name : "";
}

Gamepad* open_gamepad(int device_index) {
    return SDL_GameControllerOpen(device_index);
}

void close_gamepad(Gamepad* pad) {
    if (pad) SDL_GameControllerClose(pad);
}

std::string gamepad_name(Gamepad* pad) {
    const char* name = pad ? SDL_GameControllerName(pad) : nullptr;
    return name ? name : "";
}

int32_t gamepad_instance_id(Gamepad* pad) {
    if (!pad) return -1;
    // The joystick is borrowed from the controller and must not be closed separately.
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
    const char* name =
        SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis));
    return name ? name : "";
}

bool VirtualGamepad::attach(const std::string& name) {
    detach();
    name_ = name;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // One bit for each button or axis the pad claims to have: with 6 axes, (1 << 6) - 1 sets bits
    // 0 to 5.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = name_.c_str();
    // SDL passes this pointer back to on_rumble(), so the object must stay at one address while
    // attached.
    desc.userdata = this;
    desc.Rumble = &VirtualGamepad::on_rumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    instance_id_ = SDL_JoystickGetDeviceInstanceID(index);
    joystick_ = SDL_JoystickOpen(index);
    if (!joystick_) {
        // detach() does nothing without an open joystick, so a failed open has to remove the
        // device here.
        SDL_JoystickDetachVirtual(index);
        instance_id_ = -1;
        return false;
    }
    return true;
}

void VirtualGamepad::detach() {
    if (!joystick_) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    // Detaching needs a device index, and the one from attach() may have shifted. If the pad was
    // at 2 and the device at 0 has since gone, it is now at 1, so the instance id finds it.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_id_) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    instance_id_ = -1;
}

void VirtualGamepad::set_button(int button, bool down) {
    if (joystick_) SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
}

void VirtualGamepad::set_axis(int axis, int16_t value) {
    if (!joystick_) return;
    // The controller mapping spreads a trigger's 0..32767 over the whole raw axis range.
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        // Triggers arrive as 0 to 32767: 0 maps to -32768, 16384 to 0 and 32767 to 32766. The
        // product is formed in 32 bits because 65534 does not fit in int16_t.
        value = int16_t(int32_t(value) * 2 - 32768);
    }
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
}

int VirtualGamepad::on_rumble(void* self, uint16_t low, uint16_t high) {
    auto* pad = static_cast<VirtualGamepad*>(self);
    pad->rumble_low = low;
    pad->rumble_high = high;
    ++pad->rumble_calls;
    return 0;
}

}  // namespace korvid::sdl
