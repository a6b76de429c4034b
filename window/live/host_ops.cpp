// The operations through which the rest of the program acts on the window host: the bindings
// screen's close, the controller input step, the overlay event filter and gamepad rumble.
#include <algorithm>
#include <cstdio>

#include "console/host/checked_file.h"
#include "console/host/extension.h"
#include "console/host/frontend_hooks.h"
#include "console/host/stop_run.h"
#include "console/maple/controller.h"
#include "window/live/live.h"

void Live::close_bindings_screen() {
    bindings_screen.is_open = false;
    window.end_capture();
    escape_latch = true;
    if (!bindings_save_needed) return;
    bindings_save_needed = false;
    if (bindings_path.empty()) {
        std::printf("bindings changed for this run only: no file to save them in\n");
        return;
    }
    const std::string text = korvid::input::write_bindings(bindings_screen.working);
    std::string error;
    if (korvid::host::write_file_checked(bindings_path, text.data(), text.size(), error)) {
        std::printf("bindings saved to %s\n", bindings_path.c_str());
    } else {
        std::fprintf(stderr, "cannot write the bindings to %s\n", bindings_path.c_str());
    }
}

void Live::update_pads(PadContext& pads) {
    polled = true;
    poll_result = window.poll();
    if (!poll_result) throw StopRun{"the window was closed"};
    if (pads.port_a && (!pads.press_scripted || pads.port_a->condition.buttons == 0xFFFF))
        read_pad(pads.port_a->condition, 0);
    for (unsigned p = 0; p < pads.ports_b_to_d.size(); ++p)
        if (pads.ports_b_to_d[p]) read_pad(pads.ports_b_to_d[p]->condition, p + 1);
    pacing.input_time = korvid::sdl::steady_ns();
}

void Live::read_pad(korvid::maple::Controller::Condition& condition, unsigned port) const {
    using namespace korvid::input;
    static constexpr struct {
        PadControl control;
        std::uint16_t bit;
    } buttons[] = {
        {a, 0x0004},          {b, 0x0002},         {x, 0x0400},
        {y, 0x0200},          {start, 0x0008},     {dpad_up, 0x0010},
        {dpad_down, 0x0020},  {dpad_left, 0x0040}, {dpad_right, 0x0080},
    };
    std::uint16_t held = 0;
    for (const auto& b : buttons)
        if (window.pad_button(port, b.control)) held |= b.bit;
    condition.buttons = std::uint16_t(~held);
    const auto value = [&](PadControl c) { return window.pad_value(port, c); };
    condition.stick_x = korvid::maple::axis_to_byte(value(stick_left), value(stick_right));
    condition.stick_y = korvid::maple::axis_to_byte(value(stick_up), value(stick_down));
    condition.left_trigger = korvid::maple::trigger_to_byte(value(ltrigger));
    condition.right_trigger = korvid::maple::trigger_to_byte(value(rtrigger));
}

bool route_event_to_overlays(Live& live, const korvid::sdl::Event* event) {
    if (live.bindings_screen.is_open) return false;
    for (korvid::host::Extension* e : live.overlay_extensions)
        if (e->handle_event(event)) return true;
    return false;
}

void rumble_gamepad(Live& live, unsigned port, float strength, unsigned milliseconds) {
    live.window.rumble(port, strength, milliseconds);
}

void fill_frontend_hooks(FrontendHooks& hooks, Live& live, int& volume, bool& soft_clip) {
    Live* l = &live;
    hooks.exit_game = [l] { l->window.open = false; };
    hooks.open_bindings = [l] {
        if (l->bindings_screen.is_open) return;
        l->bindings_screen.open(l->window.bindings);
        l->bindings_save_needed = false;
        l->escape_latch = false;
        l->window.escape_quits = false;
    };
    hooks.set_rumble = [l](float v) { l->window.rumble_scale = std::clamp(v, 0.0f, 1.0f); };
    hooks.set_fullscreen = [l](bool on) { l->window.set_fullscreen(on); };
    hooks.is_fullscreen = [l] { return l->window.fullscreen; };
    int* percent = &volume;
    hooks.set_volume = [percent](float v) {
        *percent = int(std::clamp(v, 0.0f, 1.0f) * 100.0f + 0.5f);
    };
    bool* clip = &soft_clip;
    hooks.set_soft_clip = [clip](bool on) { *clip = on; };
    hooks.window_aspect = [l] {
        const VkExtent2D e = l->window.extent;
        return e.height == 0 ? 0.0f : float(e.width) / float(e.height);
    };
    hooks.set_render_aspect = [l](float aspect) { l->requested_aspect = aspect; };
    hooks.set_scale = [l](unsigned scale) {
        l->requested_scale = std::clamp(scale == 0 ? 1u : scale, 1u, 8u);
    };
    hooks.bindings_path = [l] { return l->bindings_path; };
    hooks.reload_bindings = [l] { l->load_bindings(); };
    hooks.set_mouse_stick = [l](bool on) {
        korvid::render::vk::Window& w = l->window;
        if (on == w.mouse_stick_enabled) return;
        w.mouse_stick_enabled = on;
        w.mouse_stick[0] = w.mouse_stick[1] = 0;
        w.aim_motion[0] = w.aim_motion[1] = 0;
    };
    hooks.aim_input = [l] { return l->window.aim_input(); };
}
