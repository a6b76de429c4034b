#pragma once

// The in-game overlay's state, shared by the game thread (event intake, opening keys, taking
// and compositing finished images, running the tasks the worker posts) and the overlay's own
// worker thread, which owns every interface-library object and draws on the CPU. The two sides
// meet only under `mutex`, through `wake` and through three atomic flags.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/frontend.h"
#include "ui/overlay/overlay_layout.h"
#include "window/sdl/events.h"

namespace lanterix::ui {
class Context;
}

namespace lanterix::frontend {

class HudEditor;
class MenuUi;
class OverlaySystem;
class SoftRenderer;
class Utf8FileInterface;

// Where a published image lies in its target.
struct ImageRect {
    uint32_t width = 0, height = 0;
    uint32_t x = 0, y = 0;
};

struct Overlay::Impl {
    // Tests build the game thread's side alone, without the worker.
    explicit Impl(const OverlayConfig& config, bool start_worker = true);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // ---- Game thread

    bool handle_event(const korvid::sdl::Event& event);
    const uint32_t* image(unsigned width, unsigned height, bool* changed);
    void draw(uint32_t* pixels, unsigned width, unsigned height, unsigned view_width,
              unsigned view_height);
    void tick(uint64_t frame_number);
    void run_posted();
    // Takes the published image when it is newer than the taken one and drawn for `mode`;
    // with `request`, `mode` also becomes the target the worker draws for.
    bool take_overlay_frame(const DrawMode& mode, bool request);
    // Shows the overlay at once and asks the worker for the menu or the editor.
    void request_open(bool editor);

    // ---- Worker

    // Queues a task for the game thread.
    void post(std::function<void()> task);
    void thread_main();
    // What one wake of the worker took from the shared state.
    struct Wake {
        std::deque<korvid::sdl::Event> events;
        DrawMode mode;
        uint8_t fit = 0;
        float aspect = 0;
        bool menu_wanted = false;
        bool editor_wanted = false;
        uint64_t frame = 0;
    };
    // What the game thread left for the worker; `mutex` held.
    Wake take_wake();
    void work(Wake& wake_input);
    bool init();
    void open_menu();
    void open_hud_editor(bool list);
    void lay_out(const DrawMode& mode, uint8_t fit, float aspect);
    void route(const korvid::sdl::Event& event);
    void close_sequence();
    void render_and_publish(const DrawMode& mode);
    void run_script(uint64_t frame_now);
    bool script_active() const { return !steps.empty() || script_running; }
    // The pointer mapping of one event's window, in context pixels.
    std::function<bool(float, float, float&, float&)> mapper(uint32_t window_id);
    uint64_t now_ms() const;

    OverlayConfig config;

    std::mutex mutex;
    std::condition_variable wake;
    // Under `mutex`.
    std::deque<korvid::sdl::Event> events;  // at most max_events
    std::vector<std::function<void()>> posted;
    DrawMode requested;
    // The game presenter's fit mode and picture aspect, copied on the game thread.
    uint8_t requested_fit = 0;
    float requested_aspect = 0;
    // Counts the reasons to wake the worker, so that none is missed while it works.
    uint64_t signals = 0;
    std::vector<uint32_t> published_pixels;
    DrawMode published_mode;
    ImageRect published_rect;
    uint64_t published_serial = 0;
    bool menu_requested = false;
    bool editor_requested = false;
    bool stop = false;
    uint64_t frame = 0;
    bool shot_pending = false;
    bool shot_writing = false;  // the game thread is writing the file
    uint64_t shot_serial = 0;   // the first publication drawn after the request
    std::string shot_path;

    std::atomic<bool> open{false};
    std::atomic<bool> editor_shown{false};
    std::atomic<bool> list_mode{false};
    // The window the game thread saw last and its pixel density, for the worker's pointer
    // mapping and scripts; the density is shared with the query posted to the window's thread,
    // which may answer after the overlay is gone.
    std::atomic<uint32_t> last_window_id{0};
    std::shared_ptr<std::atomic<float>> window_density = std::make_shared<std::atomic<float>>(1.0f);

    // ---- Owned by the game thread

    bool icon_set = false;
    // The last image() found no window image to return.
    bool window_image_missing = false;
    std::vector<uint32_t> taken_pixels;
    DrawMode taken_mode;
    ImageRect taken_rect;
    uint64_t taken_serial = 0;

    // ---- Owned by the worker

    std::thread thread;
    bool init_failed = false;
    bool initialised = false;
    std::unique_ptr<Utf8FileInterface> files;
    std::unique_ptr<OverlaySystem> system;
    std::unique_ptr<SoftRenderer> renderer;
    std::unique_ptr<ui::Context> context;
    std::unique_ptr<MenuUi> menu;
    std::unique_ptr<HudEditor> editor;
    OverlayLayout layout;
    DrawMode laid_out;
    uint8_t laid_fit = 0;
    float laid_aspect = 0;
    bool dirty = true;
    bool profile = false;
    uint64_t last_report_ms = 0;
    uint64_t render_count = 0;
    uint64_t render_ns = 0;
    // The rendered image is copied here outside the lock, then swapped with the published one.
    std::vector<uint32_t> spare_pixels;

    // The automation script of LANTERIX_OVERLAY_KEYS.
    std::vector<std::string> steps;
    uint64_t start_frame = 0;
    bool script_pending = false;
    bool script_running = false;
    uint64_t next_step_ms = 0;
    uint64_t last_step_ms = 0;
    // The script's milliseconds: SDL's ticks unless a test gives another clock.
    std::function<uint64_t()> clock;

    static constexpr size_t max_events = 512;
};

}  // namespace lanterix::frontend
