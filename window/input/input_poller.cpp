/*
 * Each update first works through the events in order, which change switches, held mouse buttons
 * and pending motion, then samples the keyboard, the clock and the pads. Mouse aim runs before the
 * ports because it works out the stick value they mix in. A capture takes over key, button and
 * axis events and holds the ports at zero until an input or a cancel ends it; the result then
 * waits for take_captured_input. The overlay blanks what the port getters return, while the arrays
 * behind them go on being filled.
 */
#include "window/input/input_poller.h"

#include <algorithm>
#include <cmath>

#include "window/sdl/gamepad.h"
#include "window/sdl/sdl.h"

namespace korvid::input {

namespace {

constexpr int no_button = -1;

// Ties a keyboard scan code to the gamepad button that acts as the same host key. Rows are found
// by position, so their order has to follow the host_key numbers.
struct HostKeyRow {
    int32_t scancode;
    int pad_button;
};

// Indexed by host_key.
constexpr std::array<HostKeyRow, host_key::count> host_key_table = {{
    {82, sdl::pad_button::dpad_up},     // Up
    {81, sdl::pad_button::dpad_down},   // Down
    {80, sdl::pad_button::dpad_left},   // Left
    {79, sdl::pad_button::dpad_right},  // Right
    {29, sdl::pad_button::south},       // Z
    {27, sdl::pad_button::east},        // X
    {4, no_button},                     // A
    {22, no_button},                    // S
    {40, sdl::pad_button::start},       // Return
    {20, no_button},                    // Q
    {26, no_button},                    // W
    {69, no_button},                    // F12
    {68, no_button},                    // F11
    {67, no_button},                    // F10
    {58, sdl::pad_button::back},        // F1, only while back_opens_bindings
    {41, sdl::pad_button::east},        // Escape
}};

// Mouse-button names by SDL's button number 1..5.
constexpr std::array<const char*, 6> mouse_names = {nullptr, "left", "middle", "right", "x1", "x2"};

int mouse_button_number(const std::string& name) {
    for (int i = 1; i < int(mouse_names.size()); ++i) {
        if (name == mouse_names[size_t(i)]) return i;
    }
    return 0;
}

// The part of a half-axis beyond the dead zone, rescaled to 0..1.
float past_dead_zone(float a, float dz) {
    // With a = 0.6 and dz = 0.2 this gives 0.4 / 0.8 = 0.5. Callers first check that a is beyond
    // dz, as a smaller one would come out negative. The cap catches a raw -32768, which divided by
    // 32767 is a little over 1.
    return std::min((a - dz) / (1.0f - dz), 1.0f);
}

bool key_down(const uint8_t* keys, int count, int32_t scancode) {
    return keys && scancode >= 0 && scancode < count && keys[scancode] != 0;
}

bool is_stick(PadControl c) {
    return c == PadControl::stick_up || c == PadControl::stick_down ||
           c == PadControl::stick_left || c == PadControl::stick_right;
}

}  // namespace

void InputPoller::set_bindings(const Bindings& value) {
    // Has to compare with the old value before the assignment. Turning the setting on also resets
    // the Alt+M switch to on; bindings that already had it on leave the player's choice alone.
    if (!bindings.mouse_aim && value.mouse_aim) mouse_aim_on = true;
    bindings = value;

    // The order is fixed: update_ports reads entries 0 and 1 as keyboard and mouse for port 0, and
    // 2 and 3 as gamepad for a port that has one.
    const BindingTable* tables[4] = {&bindings.keyboard, &bindings.keyboard_second,
                                     &bindings.gamepad, &bindings.gamepad_second};
    for (size_t t = 0; t < 4; ++t) {
        const bool keyboard = t < 2;
        for (size_t k = 0; k < size_t(pad_control_count); ++k) {
            ResolvedInput& entry = resolved[t][k];
            entry = ResolvedInput{};
            const Binding& b = tables[t]->slots[k];
            if (keyboard && b.kind == BindingKind::key) {
                // Scan code 0 is SDL's unknown key, so 0 leaves the slot empty. The gamepad
                // lookups further down instead accept 0 and reject negative codes.
                if (int32_t code = sdl::scancode_from_name(b.name)) entry = {b.kind, code, 1};
            } else if (keyboard && b.kind == BindingKind::mouse) {
                if (int code = mouse_button_number(b.name)) entry = {b.kind, code, 1};
            } else if (!keyboard && b.kind == BindingKind::button) {
                int code = sdl::gamepad_button_from_name(b.name);
                if (code >= 0) entry = {b.kind, code, 1};
            } else if (!keyboard && b.kind == BindingKind::axis) {
                int code = sdl::gamepad_axis_from_name(b.name);
                if (code >= 0) entry = {b.kind, code, b.direction < 0 ? -1 : 1};
            }
        }
    }
    // A name SDL cannot look up leaves its error text set; clearing it keeps a later error report
    // from showing it.
    sdl::clear_error();
}

void InputPoller::begin_capture() {
    capturing = true;
    captured = false;
    capture_cancelled = false;
    captured_binding = Binding{};
}

void InputPoller::end_capture() {
    capturing = false;
    captured = false;
}

bool InputPoller::take_captured_input(Binding& binding, bool& cancelled) {
    if (!captured) return false;
    captured = false;
    binding = captured_binding;
    cancelled = capture_cancelled;
    return true;
}

// Stops capturing at the first accepted input, so later events of the same batch are handled as
// normal ones. The cancelled flag is still false from begin_capture.
void InputPoller::finish_capture(Binding binding) {
    capturing = false;
    captured = true;
    captured_binding = std::move(binding);
}

void InputPoller::clear_mouse() {
    mouse_buttons = 0;
    mouse_motion = {};
    mouse_stick = {};
    aim_motion = {};
    right_stick = {};
}

// Ports are numbered by position in the gamepad list, so after a pad comes or goes the old values
// could belong to another pad.
void InputPoller::clear_ports() {
    pad_buttons = {};
    pad_values = {};
    ramp = {};
}

// Quit and close come before the filter so that it cannot swallow them. Host-key presses are
// counted before it too, so a key the filter consumes still shows up in keys_pressed.
void InputPoller::handle(InputDevices& devices, const sdl::Event& e) {
    using sdl::EventType;
    if (e.type == EventType::quit || e.type == EventType::window_close) {
        open = false;
        return;
    }
    // A host key tapped between two polls is up again by the time the keyboard state is read.
    if (e.type == EventType::key_down && !e.repeat) latch_host_key(e.scancode);
    if (event_filter && event_filter(&e)) return;

    switch (e.type) {
        case EventType::window_focus_lost:
            // The release of a held button may go to another window, so without this it could stay
            // down after focus is lost.
            aim_active = false;
            clear_mouse();
            break;
        case EventType::key_down: {
            if (capturing) {
                // Escape, or a key SDL has no name for, cancels the capture; another key is taken
                // by name. The break below keeps Alt+Enter, Alt+M and quitting from acting on the
                // same press.
                std::string name = sdl::scancode_name(e.scancode);
                if (e.keycode == sdl::key::escape || name.empty()) {
                    capturing = false;
                    captured = true;
                    capture_cancelled = true;
                } else {
                    finish_capture(Binding{BindingKind::key, std::move(name), 1});
                }
                break;
            }
            const bool alt = (e.mods & sdl::key_mod::alt) != 0;
            if (e.keycode == sdl::key::return_ && alt && !e.repeat) {
                if (devices.has_window()) devices.set_fullscreen(!devices.fullscreen());
            } else if (e.keycode == sdl::key::m && alt && !e.repeat && bindings.mouse_aim) {
                mouse_aim_on = !mouse_aim_on;
            } else if (e.keycode == sdl::key::escape && escape_quits) {
                open = false;
            }
            break;
        }
        case EventType::mouse_motion:
            if (bindings.mouse_aim && mouse_aim_on && !overlay_visible && !capturing) {
                mouse_motion.x += e.dx;
                mouse_motion.y += e.dy;
            }
            break;
        case EventType::mouse_button_down:
            if (capturing) {
                if (e.button >= 1 && e.button <= 5) {
                    finish_capture(Binding{BindingKind::mouse, mouse_names[e.button], 1});
                }
            } else if (e.button < 32) {
                // Bit n stands for button n, so left (1) sets mask 2, and update_ports shifts by
                // the same number. The limit of 32 keeps the shift defined.
                mouse_buttons |= 1u << e.button;
            }
            break;
        case EventType::mouse_button_up:
            if (e.button < 32) mouse_buttons &= ~(1u << e.button);
            break;
        case EventType::gamepad_axis:
            // About 61% of full travel (20001 / 32767) is needed, so a drifting stick is not taken
            // as the player's choice. An axis without a name leaves the capture open, whereas a
            // nameless key cancels it.
            if (capturing && (e.axis_value >= 20001 || e.axis_value <= -20001)) {
                std::string name = sdl::gamepad_axis_name(e.pad_axis);
                if (!name.empty()) {
                    finish_capture(
                        Binding{BindingKind::axis, std::move(name), e.axis_value < 0 ? -1 : 1});
                }
            }
            break;
        case EventType::gamepad_button_down:
            if (capturing) {
                std::string name = sdl::gamepad_button_name(e.pad_button);
                if (!name.empty()) finish_capture(Binding{BindingKind::button, std::move(name), 1});
            }
            break;
        case EventType::gamepad_added:
        case EventType::gamepad_removed:
            devices.refresh_gamepads();
            clear_ports();
            break;
        default:
            break;
    }
}

void InputPoller::latch_host_key(int32_t scancode) {
    for (size_t i = 0; i < host_key_table.size(); ++i) {
        if (host_key_table[i].scancode == scancode) ++presses_pending_[i];
    }
}

// A key counts as pressed at one poll for each of its key-down events, however short the press
// (two taps between the same two polls act at two polls); a gamepad button, which has no such
// event here, when it is down now and was not at the previous poll.
void InputPoller::update_host_keys(InputDevices& devices, const uint8_t* keys, int key_count) {
    const size_t pads = devices.gamepad_count();
    for (size_t i = 0; i < host_key_table.size(); ++i) {
        const HostKeyRow& row = host_key_table[i];
        const bool key = key_down(keys, key_count, row.scancode);
        const bool pad_drives =
            row.pad_button != no_button && (int(i) != host_key::f1 || back_opens_bindings);
        bool pad = false;
        for (size_t p = 0; pad_drives && !pad && p < pads; ++p) {
            pad = devices.gamepad_button(p, row.pad_button);
        }
        // Two taps before a poll leave 2 pending, so this poll and the next both report a press,
        // while keys_held is already false if the key is up.
        const bool key_press = presses_pending_[i] != 0;
        if (key_press) --presses_pending_[i];
        keys_pressed[i] = key_press || (pad && !pad_held_[i]);
        keys_held[i] = key || pad;
        // Stored after the comparison above, to find the next poll's edge. While pad_drives is
        // false this stays false, so a button already held when back_opens_bindings turns on
        // counts as a press.
        pad_held_[i] = pad;
    }
}

bool InputPoller::update_mouse_aim(InputDevices& devices, float dt) {
    const bool wanted = bindings.mouse_aim && mouse_aim_on && !overlay_visible && !capturing &&
                        devices.has_window() && devices.has_input_focus();
    // Relative mode is touched only when it differs from what is wanted. Losing focus or opening
    // an overlay therefore releases the pointer at the next poll.
    if (wanted != devices.relative_mouse() && devices.has_window()) {
        devices.set_relative_mouse(wanted);
    }

    if (wanted) {
        aim_motion.x += mouse_motion.x;
        aim_motion.y += mouse_motion.y;
        aim_active = true;
        if (mouse_stick_enabled) {
            // The stick springs back by elapsed time, not by poll count: 1/60 s leaves exp(-0.3),
            // about 74%. Sensitivity 1 to 100 gives a gain of about 0.008 to 0.05. At 50 it is
            // 0.029, so 10 units of motion push the stick to 0.29, and a poll 1/60 s later without
            // motion leaves about 0.21.
            const float decay = std::exp(-18.0f * dt);
            const float s = float(std::clamp(bindings.mouse_sensitivity, 1, 100));
            const float gain = s / 100.0f * 0.042f + 0.008f;
            mouse_stick.x = std::clamp(mouse_motion.x * gain + mouse_stick.x * decay, -1.0f, 1.0f);
            mouse_stick.y = std::clamp(mouse_motion.y * gain + mouse_stick.y * decay, -1.0f, 1.0f);
        } else {
            mouse_stick = {};
        }
        mouse_motion = {};
    } else {
        aim_active = false;
        // Drops what was collected, so motion from before an interruption does not jerk the aim
        // when it comes back.
        mouse_motion = {};
        mouse_stick = {};
        aim_motion = {};
    }
    return wanted;
}

void InputPoller::update_right_stick(InputDevices& devices) {
    const float dz = float(bindings.deadzone) / 100.0f;
    // Held mouse buttons are forgotten at each poll under the overlay, so one pressed there does
    // not act in the game once it closes.
    if (overlay_visible) {
        mouse_buttons = 0;
        right_stick = {};
        return;
    }
    if (capturing || devices.gamepad_count() == 0) {
        right_stick = {};
        return;
    }
    auto component = [dz](int16_t raw) {
        const float v = float(raw) / 32767.0f;
        // The 0.99 limit keeps the division by 1 - dz away from zero; with a dead zone that wide
        // the stick reads 0. The rescaling works on magnitudes, so the sign is put back
        // afterwards.
        if (std::fabs(v) <= dz || dz >= 0.99f) return 0.0f;
        return std::copysign(past_dead_zone(std::fabs(v), dz), v);
    };
    right_stick.x = component(devices.gamepad_axis(0, sdl::pad_axis::right_x));
    right_stick.y = component(devices.gamepad_axis(0, sdl::pad_axis::right_y));
}

// Gathers each control from up to four bindings. Keys and buttons are ORed into digital and axes
// keep their largest value, so the order of the reads does not matter. Digital input gives a full
// 1 unless the trigger ramp applies.
void InputPoller::update_ports(InputDevices& devices, const uint8_t* keys, int key_count, float dt,
                               bool mouse_aim_wanted) {
    const float dz = float(bindings.deadzone) / 100.0f;
    const size_t pads = devices.gamepad_count();

    for (uint32_t port = 0; port < uint32_t(port_count); ++port) {
        const bool has_pad = port < pads;
        for (size_t k = 0; k < size_t(pad_control_count); ++k) {
            const PadControl control = PadControl(k);
            bool digital = false;
            float value = 0.0f;

            auto read = [&](const ResolvedInput& in) {
                switch (in.kind) {
                    case BindingKind::key:
                        digital |= key_down(keys, key_count, in.code);
                        break;
                    case BindingKind::mouse:
                        if (in.code >= 1 && in.code < 32) digital |= (mouse_buttons >> in.code) & 1;
                        break;
                    case BindingKind::button:
                        digital |= devices.gamepad_button(port, in.code);
                        break;
                    case BindingKind::axis: {
                        float a = float(devices.gamepad_axis(port, in.code)) / 32767.0f;
                        // After the flip the bound half is positive and the opposite half fails
                        // the test against dz. Raw -16384 with direction -1 and a dead zone of 20
                        // becomes 0.5, then 0.375.
                        if (in.direction < 0) a = -a;
                        if (a > dz) value = std::max(value, past_dead_zone(a, dz));
                        break;
                    }
                    default:
                        break;
                }
            };
            if (!capturing) {
                if (port == 0) read(resolved[0][k]);
                if (has_pad) read(resolved[2][k]);
                if (port == 0) read(resolved[1][k]);
                if (has_pad) read(resolved[3][k]);
            }

            float& r = ramp[port][k];
            float result;
            if (!capturing && port == 0 && mouse_aim_wanted && mouse_stick_enabled &&
                is_stick(control)) {
                const Motion m = mouse_stick;
                // Mouse y grows downwards, so a negative y is stick up. The larger of mouse and
                // real stick wins.
                if (control == PadControl::stick_up && m.y < 0) value = std::max(value, -m.y);
                if (control == PadControl::stick_down && m.y > 0) value = std::max(value, m.y);
                if (control == PadControl::stick_left && m.x < 0) value = std::max(value, -m.x);
                if (control == PadControl::stick_right && m.x > 0) value = std::max(value, m.x);
                r = 0.0f;
                result = digital ? 1.0f : value;
            } else if ((control == PadControl::ltrigger || control == PadControl::rtrigger) &&
                       bindings.trigger_ramp) {
                // A held key moves the trigger from 0 to 1 in 150 ms and drops it at release;
                // an analogue trigger keeps its own value.
                r = digital ? std::min(r + dt / 0.15f, 1.0f) : 0.0f;
                // At 60 polls a second a held key adds about 0.11 each time, so it reaches 1 after
                // roughly nine polls.
                result = std::max(value, r);
            } else {
                r = 0.0f;
                result = digital ? 1.0f : value;
            }
            pad_buttons[port][k] = result > 0.0f;
            pad_values[port][k] = result;
        }
    }
}

bool InputPoller::update(InputDevices& devices, const std::vector<sdl::Event>& events) {
    for (const sdl::Event& e : events) handle(devices, e);

    int key_count = 0;
    const uint8_t* keys = devices.keyboard_state(key_count);
    update_host_keys(devices, keys, key_count);

    const uint64_t now = devices.ticks_ns();
    // The first poll has no earlier time and gets 0, so neither the ramp nor the stick's decay
    // moves on it.
    double dt = last_poll == 0 ? 0.0 : double(now - last_poll) * 1e-9;
    last_poll = now;
    dt = std::clamp(dt, 0.0, 0.25);

    const bool wanted = update_mouse_aim(devices, float(dt));
    update_right_stick(devices);
    update_ports(devices, keys, key_count, float(dt), wanted);
    return open;
}

// The overlay masks the getters at once, without waiting for a poll. A port above 3 reads as
// released.
bool InputPoller::pad_button(uint32_t port, PadControl control) const {
    if (port > 3 || overlay_visible) return false;
    return pad_buttons[port][static_cast<size_t>(control)];
}

float InputPoller::pad_value(uint32_t port, PadControl control) const {
    if (port > 3 || overlay_visible) return 0.0f;
    return pad_values[port][static_cast<size_t>(control)];
}

// Clears the collected motion even when an overlay or capture makes it report zeros, so that
// motion is not delivered later.
host::AimInput InputPoller::aim_input() {
    host::AimInput out;
    out.dx = out.dy = out.stick_x = out.stick_y = 0.0f;
    out.active = false;
    if (!overlay_visible && !capturing) {
        out.dx = aim_motion.x;
        out.dy = aim_motion.y;
        out.stick_x = right_stick.x;
        out.stick_y = right_stick.y;
        out.active = aim_active;
    }
    out.sensitivity = std::clamp(bindings.mouse_sensitivity, 1, 100);
    aim_motion = {};
    return out;
}

void InputPoller::rumble(InputDevices& devices, unsigned port, float strength,
                         unsigned duration_ms) {
    if (port >= devices.gamepad_count()) return;
    float s = strength * rumble_scale;
    s = s > 0.0f ? std::min(s, 1.0f) : 0.0f;  // also takes a NaN strength as 0
    const auto amplitude = uint16_t(65535.0 * double(s));
    // Strength 0 also sends a duration of 0 to stop a running rumble. Half strength at scale 1
    // sends 32767 to both motors.
    devices.rumble_gamepad(port, amplitude, amplitude, s > 0.0f ? duration_ms : 0);
}

}  // namespace korvid::input
