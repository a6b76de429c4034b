// Input polling: the queued window events, the host keys and the keyboard's controller port.
#include <algorithm>
#include <utility>

#include "window/vk/window.h"

namespace korvid::render::vk {

namespace {

struct HostKey {
    std::int32_t scancode;
    int pad_button;  // -1: none
};

// Scan codes and the gamepad buttons that drive the same host key.
constexpr HostKey host_keys[host_key::count] = {
    {82, sdl::pad_button::dpad_up},  {81, sdl::pad_button::dpad_down},
    {80, sdl::pad_button::dpad_left}, {79, sdl::pad_button::dpad_right},
    {29, sdl::pad_button::south},    {27, sdl::pad_button::east},
    {4, -1},                         {22, -1},
    {40, sdl::pad_button::start},    {20, -1},
    {26, -1},                        {69, -1},
    {68, -1},                        {67, -1},
    {58, sdl::pad_button::back},     {41, sdl::pad_button::east},
};

}  // namespace

bool Window::poll() {
    std::vector<sdl::Event> events;
    if (threaded) {
        if (event_queue) {
            std::lock_guard<std::mutex> lock(event_queue->mutex);
            events = std::move(event_queue->events);
            event_queue->events.clear();
        }
    } else {
        sdl::Event event;
        while (sdl::poll_event(event)) events.push_back(event);
    }

    for (const sdl::Event& e : events) {
        const bool closing = e.type == sdl::EventType::quit || e.type == sdl::EventType::window_close;
        if (!closing && event_filter && event_filter(&e)) continue;
        switch (e.type) {
        case sdl::EventType::quit:
        case sdl::EventType::window_close: open = false; break;
        case sdl::EventType::window_focus_lost:
            aim_active = false;
            mouse_buttons = 0;
            break;
        case sdl::EventType::key_down:
            if (e.keycode == sdl::key::return_ && (e.mods & sdl::key_mod::alt) && !e.repeat) {
                if (sdl_window) apply_fullscreen(!fullscreen);
            } else if (e.keycode == sdl::key::escape && escape_quits) {
                open = false;
            }
            break;
        case sdl::EventType::mouse_button_down:
            if (e.button < 32) mouse_buttons |= 1u << e.button;
            break;
        case sdl::EventType::mouse_button_up:
            if (e.button < 32) mouse_buttons &= ~(1u << e.button);
            break;
        case sdl::EventType::gamepad_added:
        case sdl::EventType::gamepad_removed:
            refresh_gamepads();
            pad_buttons = {};
            pad_values = {};
            ramp = {};
            break;
        default: break;
        }
    }

    int count = 0;
    const std::uint8_t* keys = sdl::keyboard_state(&count);
    const auto key_down = [&](std::int32_t scancode) {
        return keys && scancode >= 0 && scancode < count && keys[scancode] != 0;
    };
    for (int i = 0; i < host_key::count; ++i) {
        bool held = key_down(host_keys[i].scancode);
        const int button = host_keys[i].pad_button;
        if (button >= 0 && (i != host_key::f1 || back_opens_bindings))
            for (sdl::Gamepad* pad : gamepads) held = held || sdl::gamepad_button(pad, button);
        keys_pressed[i] = held && !keys_held[i];
        keys_held[i] = held;
    }

    last_poll = sdl::ticks_ns();
    for (unsigned port = 0; port < 4; ++port) {
        sdl::Gamepad* pad = port < gamepads.size() ? gamepads[port] : nullptr;
        for (std::uint32_t k = 0; k < input::pad_control_count; ++k) {
            bool digital = false;
            float value = 0;
            for (int table : {0, 2, 1, 3}) {
                const bool keyboard = table == 0 || table == 1;
                if (keyboard && port != 0) continue;
                if (!keyboard && !pad) continue;
                const ResolvedInput& r = resolved[table][k];
                switch (input::BindingKind(r.kind)) {
                case input::BindingKind::key: digital = digital || key_down(r.code); break;
                case input::BindingKind::mouse:
                    digital = digital || (mouse_buttons >> r.code & 1u) != 0;
                    break;
                case input::BindingKind::button:
                    digital = digital || sdl::gamepad_button(pad, r.code);
                    break;
                case input::BindingKind::axis: {
                    const float dz = float(bindings.deadzone) / 100.0f;
                    float v = float(sdl::gamepad_axis(pad, r.code)) / 32767.0f;
                    if (r.direction < 0) v = -v;
                    if (v > dz) value = std::max(value, std::min((v - dz) / (1.0f - dz), 1.0f));
                    break;
                }
                default: break;
                }
            }
            const float result = capturing ? 0.0f : digital ? 1.0f : value;
            pad_buttons[port][k] = result > 0;
            pad_values[port][k] = result;
        }
    }
    return open;
}

void Window::begin_capture() {
    capturing = true;
    captured = false;
    capture_cancelled = false;
    captured_binding = {};
}

void Window::end_capture() {
    capturing = false;
    captured = false;
}

bool Window::take_captured_input(input::Binding& binding, bool& cancelled) {
    if (!captured) return false;
    captured = false;
    binding = captured_binding;
    cancelled = capture_cancelled;
    return true;
}

bool Window::pad_button(unsigned port, unsigned control) const {
    if (port > 3 || overlay_visible || control >= input::pad_control_count) return false;
    return pad_buttons[port][control];
}

float Window::pad_value(unsigned port, unsigned control) const {
    if (port > 3 || overlay_visible || control >= input::pad_control_count) return 0.0f;
    return pad_values[port][control];
}

host::AimInput Window::aim_input() {
    host::AimInput out;
    out.sensitivity = std::clamp(bindings.mouse_sensitivity, 1, 100);
    if (!overlay_visible && !capturing) {
        out.dx = aim_motion[0];
        out.dy = aim_motion[1];
        out.stick_x = right_stick[0];
        out.stick_y = right_stick[1];
        out.active = aim_active;
    }
    aim_motion[0] = aim_motion[1] = 0;
    return out;
}

void Window::rumble(unsigned port, float strength, unsigned milliseconds) {
    if (port >= gamepads.size() || !gamepads[port]) return;
    const float s = std::clamp(strength * rumble_scale, 0.0f, 1.0f);
    const auto amplitude = std::uint16_t(65535.0f * s);
    sdl::rumble_gamepad(gamepads[port], amplitude, amplitude, s > 0 ? milliseconds : 0);
}

}  // namespace korvid::render::vk
