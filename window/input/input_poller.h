#pragma once

// Turns the window's events, the keyboard, the mouse and up to four gamepads, through the
// player's bindings, into the state of four emulated controllers: a pressed flag and a value
// 0..1 for each of the fifteen controls of each port, with dead zone, trigger ramp and the
// mouse-driven stick. Beside that it keeps sixteen host keys, the mouse motion for mouse aim, the
// first gamepad's right stick, gamepad rumble and the capture of one input for the bindings
// screen. Game thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/host/aim_input.h"
#include "window/input/bindings.h"
#include "window/input/input_devices.h"
#include "window/sdl/events.h"

namespace korvid::input {

inline constexpr int port_count = 4;

// Host keys: a scan code each, and the gamepad button that also drives it.
namespace host_key {
inline constexpr int up = 0, down = 1, left = 2, right = 3, z = 4, x = 5, a = 6, s = 7, enter = 8,
                     q = 9, w = 10, f12 = 11, f11 = 12, f10 = 13, f1 = 14, escape = 15;
inline constexpr int count = 16;
}  // namespace host_key

// A binding turned into SDL codes.
struct ResolvedInput {
    BindingKind kind = BindingKind::none;
    int32_t code = 0;  // scan code, mouse button 1..5, gamepad button or gamepad axis
    int32_t direction = 1;
};

struct Motion {
    float x = 0.0f;
    float y = 0.0f;
};

// The devices are given to each call that reads or drives them; the window owns both the poller
// state and its devices.
class InputPoller {
public:
    InputPoller() = default;
    InputPoller(const InputPoller&) = delete;
    InputPoller& operator=(const InputPoller&) = delete;

    // Installs a bindings value and resolves its names to SDL codes; names SDL does not know,
    // and kinds that do not belong to a table, resolve to nothing.
    void set_bindings(const Bindings& value);

    // Handles the taken events in arrival order, then updates host keys, mouse and the four
    // ports. Returns `open`.
    bool update(InputDevices& devices, const std::vector<sdl::Event>& events);

    void begin_capture();
    void end_capture();
    // The captured input once capture ended; false (and nothing touched) before.
    bool take_captured_input(Binding& binding, bool& cancelled);

    bool key_held(int index) const { return keys_held[size_t(index)]; }
    bool key_pressed(int index) const { return keys_pressed[size_t(index)]; }
    bool pad_button(uint32_t port, PadControl control) const;
    float pad_value(uint32_t port, PadControl control) const;

    // Mouse motion since the previous call (cleared by it), the first gamepad's right stick,
    // the sensitivity and whether mouse aim is live.
    host::AimInput aim_input();
    // Rumbles the gamepad of a port; strength 0 stops it. Ports without a gamepad: nothing.
    void rumble(InputDevices& devices, unsigned port, float strength, unsigned duration_ms);

    // Forgets held mouse buttons, motion, the mouse stick and the right stick.
    void clear_mouse();

    using Table = std::array<bool, pad_control_count>;
    using Values = std::array<float, pad_control_count>;

    // Offered every event but quit and close first; true means consumed.
    std::function<bool(const sdl::Event*)> event_filter;
    float rumble_scale = 1.0f;
    bool open = true;  // false once the window should close; never set back
    Bindings bindings;
    // From the keyboard, keyboard_second, gamepad and gamepad_second tables.
    std::array<std::array<ResolvedInput, pad_control_count>, 4> resolved{};
    std::array<bool, host_key::count> keys_held{};
    // Went down: one poll for each key-down event of the key (repeats aside), or the gamepad
    // button that drives it going down since the previous poll.
    std::array<bool, host_key::count> keys_pressed{};
    std::array<Table, port_count> pad_buttons{};
    std::array<Values, port_count> pad_values{};
    std::array<Values, port_count> ramp{};
    uint64_t last_poll = 0;
    bool capturing = false;
    bool captured = false;
    bool capture_cancelled = false;
    bool escape_quits = true;
    bool back_opens_bindings = true;
    bool overlay_visible = false;
    uint32_t mouse_buttons = 0;
    Motion mouse_motion;              // since the last poll
    Motion mouse_stick;               // the stick the mouse drives, -1..1
    Motion aim_motion;                // since the last aim_input
    Motion right_stick;               // first gamepad, dead zone removed, -1..1
    bool mouse_aim_on = true;         // the player's Alt+M switch
    bool mouse_stick_enabled = true;  // mouse motion drives the analogue stick
    bool aim_active = false;
    Binding captured_binding;

private:
    void handle(InputDevices& devices, const sdl::Event& event);
    void finish_capture(Binding binding);
    void latch_host_key(int32_t scancode);
    void update_host_keys(InputDevices& devices, const uint8_t* keys, int key_count);
    bool update_mouse_aim(InputDevices& devices, float dt);
    void update_right_stick(InputDevices& devices);
    void update_ports(InputDevices& devices, const uint8_t* keys, int key_count, float dt,
                      bool mouse_aim_wanted);
    void clear_ports();

    // Key-down events of each host key not yet reported as a press.
    std::array<uint32_t, host_key::count> presses_pending_{};
    // Host keys a gamepad button held at the previous poll.
    std::array<bool, host_key::count> pad_held_{};
};

}  // namespace korvid::input
