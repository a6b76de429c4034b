// The operations through which the rest of the program acts on the window host: the bindings
// screen's close, the controller input step, the overlay event filter and gamepad rumble.
#include <algorithm>

#include "console/host/extension.h"
#include "console/host/frontend_hooks.h"
#include "console/host/stop_run.h"
#include "window/bindings_screen/screen_keys.h"
#include "window/live/live.h"

// The latch and the save flag are handed over by reference together with the path, so the state
// that the open_bindings hook passes in is the same state this call works on.
void Live::close_bindings_screen() {
    korvid::input::close_bindings_screen(bindings_screen, window, bindings_save_needed,
                                         escape_latch, bindings_path);
}

void Live::update_pads(PadContext& pads) {
    polled = true;
    poll_result = window.poll();
    // The poll outcome is already stored when this throws, but the controllers stay unread and the
    // input time keeps its old value.
    if (!poll_result) throw StopRun{"the window was closed"};
    // With no port A controller the hot-plug ports are skipped as well, yet the input time is
    // still stamped.
    if (pads.port_a) {
        korvid::input::update_controllers(window, window.gamepads.size(), pads.press_scripted,
                                          *pads.port_a, pads.hot_plug);
    }
    pacing.input_time = clock->now();
}

void Live::read_pad(korvid::maple::Controller::Condition& condition, unsigned port) const {
    korvid::input::read_pad(window, condition, port);
}

bool route_event_to_overlays(Live& live, const korvid::sdl::Event* event) {
    // The bindings screen takes precedence: while it is open no overlay is offered the event, and
    // false reports it as not taken.
    if (live.bindings_screen.is_open) return false;
    for (korvid::host::Extension* e : live.overlay_extensions)
        if (e->handle_event(event)) return true;
    return false;
}

void rumble_gamepad(Live& live, unsigned port, float strength, unsigned milliseconds) {
    live.window.rumble(port, strength, milliseconds);
}

// The hooks keep raw pointers to the host, the volume and the flag, so all three must outlive
// every copy of the hooks.
void fill_frontend_hooks(FrontendHooks& hooks, Live& live, int& volume, bool& soft_clip) {
    Live* l = &live;
    hooks.exit_game = [l] { l->window.open = false; };
    hooks.open_bindings = [l] {
        if (l->bindings_screen.is_open) return;
        korvid::input::open_bindings_screen(l->bindings_screen, l->window, l->bindings_save_needed,
                                            l->escape_latch);
    };
    hooks.set_rumble = [l](float v) { l->window.rumble_scale = std::clamp(v, 0.0f, 1.0f); };
    hooks.set_fullscreen = [l](bool on) { l->window.set_fullscreen(on); };
    hooks.is_fullscreen = [l] { return l->window.fullscreen; };
    int* percent = &volume;
    // Adding 0.5 rounds to the nearest percent: 0.427 gives 43, where plain truncation would give
    // 42.
    hooks.set_volume = [percent](float v) {
        *percent = int(std::clamp(v, 0.0f, 1.0f) * 100.0f + 0.5f);
    };
    bool* clip = &soft_clip;
    hooks.set_soft_clip = [clip](bool on) { *clip = on; };
    hooks.window_aspect = [l] {
        // A zero height yields 0 instead of a division by zero. Passed on as a render aspect, 0
        // counts as no request.
        const VkExtent2D e = l->window.extent;
        return e.height == 0 ? 0.0f : float(e.width) / float(e.height);
    };
    hooks.set_render_aspect = [l](float aspect) { l->requested_aspect = aspect; };
    // Only records the wish; Live::apply_render_target_request does the rebuild. Zero becomes 1
    // because a stored 0 means that nothing was requested, and 12 becomes 8.
    hooks.set_scale = [l](unsigned scale) {
        l->requested_scale = std::clamp(scale == 0 ? 1u : scale, 1u, 8u);
    };
    hooks.bindings_path = [l] { return l->bindings_path; };
    hooks.reload_bindings = [l] { l->load_bindings(); };
    hooks.set_mouse_stick = [l](bool on) {
        korvid::render::vk::Window& w = l->window;
        // Repeating the current setting must not disturb a stick in use. A real change clears both
        // the stick and the aim motion, so nothing gathered in one mode leaks into the other.
        if (on == w.mouse_stick_enabled) return;
        w.mouse_stick_enabled = on;
        w.mouse_stick = {};
        w.aim_motion = {};
    };
    hooks.aim_input = [l] { return l->window.aim_input(); };
}
