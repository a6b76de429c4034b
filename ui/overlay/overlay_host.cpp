// The game thread's side of the overlay: event intake and the opening keys, the hand-off of
// finished images (swapped, never copied), compositing onto a frame read back to the CPU, the
// script's captures, and the tasks the worker posts for the game thread.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/host/present_view.h"
#include "console/host/printable.h"
#include "png/png.h"
#include "ui/hud_editor/hud_editor.h"
#include "ui/menu/menu_ui.h"
#include "ui/overlay/overlay_impl.h"
#include "ui/overlay/overlay_system.h"
#include "ui/render/soft_renderer.h"
#include "ui/sdl/window_icon.h"
#include "ui/shell/split.h"
#include "ui/shell/utf8_file_interface.h"
#include "ui/shell/utf8_path.h"
#include "ui/text/font_engine.h"
#include "ui/text/utf8.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend {

namespace sdl = korvid::sdl;

Overlay::Impl::Impl(const OverlayConfig& overlay_config, bool start_worker)
    : config(overlay_config) {
    profile = std::getenv("LANTERIX_OVERLAY_PROFILE") != nullptr;
    if (const char* keys = std::getenv("LANTERIX_OVERLAY_KEYS")) {
        steps = split(keys, ',');
        if (!steps.empty() && steps.front().size() >= 2 && steps.front()[0] == '@') {
            start_frame = std::strtoull(steps.front().c_str() + 1, nullptr, 10);
            steps.erase(steps.begin());
        }
        script_pending = !steps.empty();
    }
    if (start_worker) thread = std::thread([this] { thread_main(); });
}

Overlay::Impl::~Impl() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
    editor.reset();
    menu.reset();
    if (initialised) {
        context.reset();
        ui::release_fonts();
        ui::set_system_interface(nullptr);
        ui::set_file_interface(nullptr);
    }
    renderer.reset();
    system.reset();
    files.reset();
}

namespace {

// Runs a call on the thread that owns the windows: at once in a run without a game thread, else
// at the main thread's next pump.
void on_window_thread(std::function<void()> call) {
    if (sdl::is_main_thread()) {
        call();
    } else {
        sdl::post_to_main_thread(std::move(call));
    }
}

}  // namespace

bool Overlay::Impl::handle_event(const sdl::Event& event) {
    const uint32_t id = event.window_id;
    if (id != 0 && (id != last_window_id.load() || event.type == sdl::EventType::window_resized)) {
        // The worker maps the pointer with the window's pixel density; the query is made where
        // the window lives and its answer kept for the worker.
        last_window_id = id;
        on_window_thread([id, density = window_density] {
            const float d = sdl::window_pixel_density(sdl::window_from_id(id));
            density->store(d > 0 ? d : 1.0f);
        });
    }
    if (!icon_set && id != 0) {
        on_window_thread([id] { set_window_icon(sdl::window_from_id(id)); });
        icon_set = true;
    }
    const bool key_press = event.type == sdl::EventType::key_down && !event.repeat;
    if (!open && key_press && (event.keycode == sdl::key::f2 || event.keycode == sdl::key::f3)) {
        const bool list = event.keycode == sdl::key::f3;
        list_mode = list;
        std::printf("overlay: HUD editor opened by %s\n", list ? "F3 (list)" : "F2");
        request_open(true);
        return true;
    }
    if (open) {
        bool queue = false, consumed = false;
        switch (event.type) {
            case sdl::EventType::key_down:
                if (event.keycode == sdl::key::return_ && (event.mods & sdl::key_mod::alt)) break;
                queue = consumed = true;
                break;
            case sdl::EventType::key_up:
            case sdl::EventType::text_input:
            case sdl::EventType::mouse_motion:
            case sdl::EventType::mouse_button_down:
            case sdl::EventType::mouse_button_up:
            case sdl::EventType::mouse_wheel:
            case sdl::EventType::gamepad_axis:
            case sdl::EventType::gamepad_button_down:
            case sdl::EventType::gamepad_button_up:
                queue = consumed = true;
                break;
            case sdl::EventType::gamepad_added:
            case sdl::EventType::gamepad_removed:
                queue = true;  // the host opens and closes the pad as well
                break;
            default:
                break;
        }
        if (queue) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (events.size() < max_events) events.push_back(event);
                ++signals;
            }
            wake.notify_one();
        }
        return consumed;
    }
    const char* by = nullptr;
    if (event.type == sdl::EventType::gamepad_button_down &&
        event.pad_button == sdl::pad_button::back) {
        by = "a pad's Select/Back";
    } else if (key_press && event.keycode == sdl::key::escape) {
        by = "Escape";
    } else if (key_press && event.keycode == sdl::key::f1) {
        by = "F1";
    }
    if (!by) return false;
    std::printf("overlay: opened by %s\n", by);
    request_open(false);
    return true;
}

void Overlay::Impl::request_open(bool editor_wanted) {
    open = true;
    std::vector<uint32_t>().swap(taken_pixels);
    taken_mode = {};
    taken_rect = {};
    taken_serial = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        (editor_wanted ? editor_requested : menu_requested) = true;
        std::deque<sdl::Event>().swap(events);
        ++signals;
    }
    wake.notify_one();
}

bool Overlay::Impl::take_overlay_frame(const DrawMode& mode, bool request) {
    bool request_changed = false, taken = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (request && (!(mode == requested) || present_fit_mode != requested_fit ||
                        present_display_aspect != requested_aspect)) {
            requested = mode;
            requested_fit = present_fit_mode;
            requested_aspect = present_display_aspect;
            request_changed = true;
            ++signals;
        }
        if (published_serial != taken_serial && published_mode == mode &&
            !published_pixels.empty()) {
            published_pixels.swap(taken_pixels);
            // What came back is the picture shown before, not the one the published mode and
            // rectangle describe: it is only a buffer for the worker to draw into again, never
            // to be taken (after a reopening it could be of another size).
            published_pixels.clear();
            taken_mode = published_mode;
            taken_rect = published_rect;
            taken_serial = published_serial;
            taken = true;
        }
    }
    if (request_changed) wake.notify_one();
    return taken;
}

const uint32_t* Overlay::Impl::image(unsigned width, unsigned height, bool* changed) {
    if (changed) *changed = false;
    window_image_missing = false;
    run_posted();
    if (width == 0 || height == 0 || !open) return nullptr;
    {
        // While a capture waits, the host must take the CPU path so that draw can write it.
        std::lock_guard<std::mutex> lock(mutex);
        if (shot_pending) return nullptr;
    }
    const DrawMode mode{width, height, width, height, false};
    const bool took = take_overlay_frame(mode, true);
    if (changed) *changed = took;
    if (!(taken_mode == mode) || taken_pixels.size() != size_t(width) * height) {
        window_image_missing = true;
        return nullptr;
    }
    return taken_pixels.data();
}

void Overlay::Impl::draw(uint32_t* pixels, unsigned width, unsigned height, unsigned view_width,
                         unsigned view_height) {
    // The host composites on the CPU while the window's image it asked for first is not drawn
    // yet; that request stands, or the two targets would take turns for ever. Only a capture,
    // which needs this frame, asks for the composite target instead.
    const bool window_first = window_image_missing;
    window_image_missing = false;
    run_posted();
    if (width == 0 || height == 0 || !pixels || !open) return;
    bool capture = false;
    uint64_t capture_serial = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        capture = shot_pending;
        capture_serial = shot_serial;
    }
    const DrawMode mode{width, height, view_width, view_height, true};
    take_overlay_frame(mode, capture || !window_first);
    if (!(taken_mode == mode) || taken_pixels.empty()) return;
    composite_overlay(pixels, width, height, taken_pixels.data(), taken_rect.width,
                      taken_rect.height, taken_rect.x, taken_rect.y);
    // The capture shows a picture drawn after it was asked for, and stays pending until the file
    // is written, so the script's next step comes after it.
    if (!capture || taken_serial < capture_serial) return;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!shot_pending || shot_serial != capture_serial) return;  // refused meanwhile
        path = shot_path;
        shot_writing = true;
    }
    if (!path.empty()) {
        std::string error;
        const std::string shown = korvid::host::printable(path);
        if (png_write_rgba(path_of_utf8(path), pixels, width, height, &error)) {
            std::printf("overlay: wrote %s (%ux%u)\n", shown.c_str(), width, height);
        } else {
            std::fprintf(stderr, "overlay: cannot write %s: %s\n", shown.c_str(), error.c_str());
        }
    }
    std::lock_guard<std::mutex> lock(mutex);
    shot_pending = false;
    shot_writing = false;
    shot_path.clear();
}

void Overlay::Impl::tick(uint64_t frame_number) {
    run_posted();
    {
        std::lock_guard<std::mutex> lock(mutex);
        frame = frame_number;
        if (script_pending && frame_number == start_frame) ++signals;
    }
    if (script_pending && frame_number == start_frame) wake.notify_one();
}

void Overlay::Impl::post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex);
    posted.push_back(std::move(task));
}

void Overlay::Impl::run_posted() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(mutex);
        tasks.swap(posted);
    }
    for (auto& task : tasks) task();
}

}  // namespace lanterix::frontend
