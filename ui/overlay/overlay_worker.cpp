// The overlay's worker thread: it owns the interface library's objects, sleeps until the game
// thread queues input or a request, routes the input to the menu or the HUD editor, lays the
// context out for the host's target and draws on the CPU only when something changed.

#include <chrono>
#include <cstdio>

#include "console/host/frontend_hooks.h"
#include "ui/core/context.h"
#include "ui/hud_editor/hud_editor.h"
#include "ui/menu/menu_ui.h"
#include "ui/overlay/overlay_impl.h"
#include "ui/overlay/overlay_system.h"
#include "ui/render/soft_renderer.h"
#include "ui/shell/fonts.h"
#include "ui/shell/utf8_file_interface.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend {

namespace sdl = korvid::sdl;

namespace {

// Calls a host operation on the game thread when the host offers it.
template <class Slot>
std::function<void()> host_call(Slot FrontendHooks::*slot) {
    // The slot is looked up when the task runs, not when it is queued, and an empty slot makes the
    // task do nothing.
    return [slot] {
        if (frontend_hooks().*slot) (frontend_hooks().*slot)();
    };
}

}  // namespace

uint64_t Overlay::Impl::now_ms() const {
    return clock ? clock() : sdl::ticks_ms();
}

// Holds the mutex except while work runs, so the game thread can queue input during a slow draw.
void Overlay::Impl::thread_main() {
    std::unique_lock<std::mutex> lock(mutex);
    uint64_t seen = signals;
    while (!stop) {
        // Comparing counts catches a signal raised while the worker was busy: the count already
        // differs from seen, and the wait returns at once.
        const auto woken = [&] { return stop || signals != seen; };
        if (open || script_active()) {
            // An open overlay or an active script also needs wakes without input, for menu ticks
            // and timed steps. Otherwise the thread sleeps until it is signalled.
            wake.wait_for(lock, std::chrono::milliseconds(15), woken);
        } else {
            wake.wait(lock, woken);
        }
        seen = signals;
        if (stop) break;
        Wake taken = take_wake();
        lock.unlock();
        work(taken);
        taken.events.clear();
        lock.lock();
    }
}

// Swapping leaves the shared queue empty and clearing the flags makes each request count once. The
// mode, fit and aspect are copied and stay for the next wake.
Overlay::Impl::Wake Overlay::Impl::take_wake() {
    Wake taken;
    taken.events.swap(events);
    taken.menu_wanted = menu_requested;
    taken.editor_wanted = editor_requested;
    menu_requested = editor_requested = false;
    taken.mode = requested;
    taken.fit = requested_fit;
    taken.aspect = requested_aspect;
    taken.frame = frame;
    return taken;
}

void Overlay::Impl::work(Wake& input) {
    // Requests come before events, so input queued along with an opening request reaches the
    // screen it opened.
    if (input.editor_wanted) open_hud_editor(list_mode);
    if (input.menu_wanted) open_menu();
    // Must precede the check for a closed overlay: a script's own key presses may be what opens
    // it.
    run_script(input.frame);
    if (!open || !initialised || init_failed) return;
    const DrawMode& mode = input.mode;
    for (const sdl::Event& event : input.events) {
        route(event);
        if (!open) return;  // what came after the closing event is dropped
    }
    // Without a target size nothing can be laid out or drawn; dirty stays set, so the image
    // follows once a size arrives.
    if (mode.width == 0 || mode.height == 0) return;
    bool laid = false;
    // Opening resets laid_out to an empty mode, which cannot equal a mode with a real size, so
    // each opening lays out afresh.
    if (!(mode == laid_out) || input.fit != laid_fit || input.aspect != laid_aspect) {
        lay_out(mode, input.fit, input.aspect);
        laid_out = mode;
        laid_fit = input.fit;
        laid_aspect = input.aspect;
        dirty = true;
        laid = true;
    }
    bool changed;
    if (editor_shown && editor) {
        editor->refresh();
        changed = editor->needs_redraw();
        editor->clear_redraw();
    } else {
        menu->tick();
        changed = menu->take_changed();
    }
    if (dirty || laid || changed) render_and_publish(mode);
}

bool Overlay::Impl::init() {
    // The outcome of the first attempt is final. A failure leaves both flags set, so later
    // openings fail at once without loading the fonts again.
    if (initialised) return !init_failed;
    if (init_failed) return false;
    files = std::make_unique<Utf8FileInterface>();
    system = std::make_unique<OverlaySystem>();
    renderer = std::make_unique<SoftRenderer>();
    // The library gets plain pointers, so the objects are held in members and are set before fonts
    // or documents load.
    ui::set_file_interface(files.get());
    ui::set_system_interface(system.get());
    initialised = true;

    std::string error;
    if (!load_fonts(config.context.program_dir, &error)) {
        std::fprintf(stderr, "overlay: %s\n", error.c_str());
        init_failed = true;
        return false;
    }
    // The size is provisional; lay_out sets the real one before the first draw.
    context = std::make_unique<ui::Context>("overlay", ui::Vector2i{1280, 720}, renderer.get());

    MenuUi::Callbacks callbacks;
    callbacks.close = [this] { close_sequence(); };
    callbacks.quit = [this] {
        std::printf("overlay: exit game\n");
        post(host_call(&FrontendHooks::exit_game));
    };
    callbacks.rebind = [this] {
        std::printf("overlay: opening the binding screen\n");
        // The overlay closes here at once, while the binding screen opens later, when the game
        // thread runs the task.
        close_sequence();
        post(host_call(&FrontendHooks::open_bindings));
    };
    callbacks.settings_applied = [this] {
        if (config.apply_settings) post(config.apply_settings);
    };
    callbacks.bindings_path = [] {
        // Called directly on the worker, unlike the other hooks, because the menu needs the
        // returned path.
        return frontend_hooks().bindings_path ? frontend_hooks().bindings_path() : std::string();
    };
    callbacks.bindings_saved = [this] { post(host_call(&FrontendHooks::reload_bindings)); };
    menu = std::make_unique<MenuUi>(config.context, MenuUi::in_game_mode, std::move(callbacks));

    if (!menu->load(context.get(), &error)) {
        std::fprintf(stderr, "overlay: %s\n", error.c_str());
        init_failed = true;
        return false;
    }
    editor = std::make_unique<HudEditor>(
        config, [this](std::function<void()> task) { post(std::move(task)); },
        [this] { close_sequence(); });
    std::string editor_error;
    // A failed editor is not fatal: the menu keeps working, and the null pointer makes
    // open_hud_editor refuse.
    if (!editor->load(context.get(), &editor_error)) {
        std::fprintf(stderr, "overlay: %s\n", editor_error.c_str());
        editor.reset();
    }
    return true;
}

void Overlay::Impl::open_menu() {
    if (!init()) {
        // Without a usable menu the opening key ends the run.
        open = false;
        post(host_call(&FrontendHooks::exit_game));
        return;
    }
    dirty = true;
    laid_out = {};
    menu->refresh_controllers();
    menu->open_panel("");
    std::printf("overlay: open\n");
}

void Overlay::Impl::open_hud_editor(bool list) {
    if (!init() || !editor) {
        open = false;
        editor_shown = false;
        return;
    }
    // Set here as well because F2 and F3 reach this from the menu, not only through a request. The
    // menu is hidden first, since both live in one context.
    open = true;
    editor_shown = true;
    menu->show(false);
    editor->open(list);
    dirty = true;
    laid_out = {};
    std::printf("overlay: HUD editor open\n");
}

// May be called repeatedly: exchange lets only the call that finds a flag set do its part. Leaving
// the editor shows the menu again, ready for the next opening.
void Overlay::Impl::close_sequence() {
    if (editor_shown.exchange(false) && editor) {
        editor->close();
        menu->show(true);
    }
    if (open.exchange(false)) std::printf("overlay: closed\n");
}

std::function<bool(float, float, float&, float&)> Overlay::Impl::mapper(uint32_t window_id) {
    // The layout and density are read when the mapping is called, so the result must not outlive
    // this object.
    return [this, window_id](float x, float y, float& out_x, float& out_y) {
        const float density =
            window_id != 0 && window_id == last_window_id.load() ? window_density->load() : 1.0f;
        return map_to_context(layout, density, x, y, out_x, out_y);
    };
}

void Overlay::Impl::route(const sdl::Event& event) {
    const auto map = mapper(event.type == sdl::EventType::mouse_motion ? event.window_id : 0);
    // Repeats are left out so that a held F3 does not open and close the editor over and over.
    const bool press = event.type == sdl::EventType::key_down && !event.repeat;
    if (editor_shown && editor) {
        if (press && event.keycode == sdl::key::f3) {
            close_sequence();
        } else {
            editor->handle(event, map);
        }
        return;
    }
    // While the menu is capturing, F1 to F3 go to it like other keys instead of closing or
    // switching.
    if (press && !menu->capturing()) {
        if (event.keycode == sdl::key::f2 || event.keycode == sdl::key::f3) {
            open_hud_editor(event.keycode == sdl::key::f3);
            return;
        }
        if (event.keycode == sdl::key::f1) {
            close_sequence();
            return;
        }
    }
    if (menu->handle(event, map)) dirty = true;
}

void Overlay::Impl::lay_out(const DrawMode& mode, uint8_t fit, float aspect) {
    layout = layout_overlay(mode, fit, aspect);
    context->set_dimensions({int(layout.context_width), int(layout.context_height)});
    // Interface sizes are designed for 720 lines: a context 1440 high gets a ratio of 2.
    context->set_density_independent_pixel_ratio(float(layout.context_height) / 720.0f);
    if (!editor) return;
    if (mode.composite) {
        // The editor works in context pixels, so a crop that starts the context at column 280 puts
        // the picture's left edge at -280.
        editor->set_picture_rect(-float(layout.context_x), -float(layout.context_y),
                                 float(mode.width), float(mode.height));
    } else {
        editor->set_view_size(float(mode.width), float(mode.height));
    }
}

void Overlay::Impl::render_and_publish(const DrawMode& mode) {
    const uint64_t t0 = sdl::ticks_ns();
    context->update();
    renderer->resize(layout.context_width, layout.context_height);
    context->render();
    dirty = false;
    // The copy happens outside the lock, so the game thread's take never waits for it.
    spare_pixels.assign(renderer->pixels().begin(), renderer->pixels().end());
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The swap keeps the locked part short and hands back the older buffer, whose storage the
        // next copy can reuse.
        published_pixels.swap(spare_pixels);
        published_mode = mode;
        published_rect = {renderer->width(), renderer->height(), layout.context_x,
                          layout.context_y};
        // Raised under the same lock as the pixels, mode and place, so a reader sees one matching
        // set.
        ++published_serial;
    }
    ++render_count;
    render_ns += sdl::ticks_ns() - t0;
    const uint64_t now = now_ms();
    // The average covers the draws since the last report and includes the copy and the wait for
    // the lock. With profile off the totals just keep growing.
    if (profile && now - last_report_ms > 2000) {
        std::printf("overlay: %llu renders, %.2f ms each (on the overlay thread)\n",
                    static_cast<unsigned long long>(render_count),
                    double(render_ns) / 1e6 / double(render_count ? render_count : 1));
        render_count = 0;
        render_ns = 0;
        last_report_ms = now;
    }
}

}  // namespace lanterix::frontend
