#pragma once

// The host object of a windowed run: the window with its Vulkan device, the PVR renderer, the
// frame and interpolation targets, the game and overlay presenters, the last render's display
// list, the bindings screen, the overlay extensions and the statistics of frame pacing and
// display sync. After `open` (main thread) everything happens on the game thread: `render` at
// every STARTRENDER, `present` and the frame hook at every vertical blank.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/maple/controller.h"
#include "render/display_list/display_list.h"
#include "render/display_list/frame_params.h"
#include "render/framebuffer/framebuffer.h"
#include "render/interpolation/frame_interpolator.h"
#include "render/present/presenter.h"
#include "render/vk/offscreen_target.h"
#include "render/vk/renderer.h"
#include "window/bindings_screen/bindings_screen.h"
#include "window/pads/controller_ports.h"
#include "window/vk/window.h"

namespace korvid {
class System;
namespace mem {
class DcMemory;
}
namespace pvr {
class Core;
}
namespace host {
class Extension;
}
namespace maple {
class Bus;
}
}  // namespace korvid

// The clock the frame hook paces by and the input step stamps the pads with, in steady-clock
// nanoseconds: the steady clock and precise_sleep_until, unless a test gives its own.
class PacingClock {
public:
    virtual ~PacingClock() = default;
    virtual std::int64_t now() = 0;
    // Returns once `deadline` has passed.
    virtual void sleep_until(std::int64_t deadline) = 0;
};
PacingClock& steady_pacing_clock();

// What the input step needs of the console: port A's controller, whether --press scripts it,
// and the controllers that further gamepads connect on ports B to D with the bus they sit on
// and the rumble sink their vibration packs forward to.
struct PadContext {
    bool press_scripted = false;
    korvid::maple::Controller* port_a = nullptr;
    korvid::input::HotPlugPorts hot_plug;
};

class Live {
public:
    struct LateFrame {
        std::uint64_t guest_frame = 0;
        float frame_ms = 0;
        std::uint64_t textures = 0;
        std::uint64_t pipelines = 0;
        float render_ms = 0;
        float decode_ms = 0;
    };

    struct PacingStats {
        std::vector<float> frame_times;  // ms between the ends of consecutive frame hooks
        double overshoot_sum = 0;
        double overshoot_max = 0;
        std::uint64_t overshoot_count = 0;
        std::int64_t last_call_end = 0;
        std::vector<LateFrame> late_frames;
        std::vector<float> input_ages;  // ms from the pads being read to the next present
        std::int64_t input_time = 0;
        std::uint64_t previous_textures = 0;
        std::uint64_t previous_pipelines = 0;
        std::int64_t previous_render_ns = 0;
        std::int64_t previous_decode_ns = 0;
    };

    struct DisplaySync {
        bool enabled = false;
        double guest_period = 0;  // smoothed guest frame period, seconds
        std::uint64_t last_cycles = 0;
        double display_rate = 0;
        double clock_ratio = 1.0;
        std::uint64_t frames_at_display_rate = 0;
        std::uint64_t frames_at_guest_rate = 0;
        std::vector<float> host_frame_times;  // ms from the pads being read to the vertical blank
        std::int64_t margin = 3'000'000;
        std::int64_t pad = 1'000'000;
        std::int64_t aim = 0;
        std::uint64_t phase_locked = 0;
        std::uint64_t late_presents = 0;
        std::uint64_t reaims = 0;
        std::vector<float> present_vs_aim;
    };

    // What the present path draws its picture from this frame.
    struct PictureSource {
        const std::uint32_t* pixels = nullptr;  // null: the frame target's image itself
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    Live(korvid::mem::DcMemory& memory, korvid::pvr::Core& pvr);
    Live(const Live&) = delete;
    Live& operator=(const Live&) = delete;
    ~Live();

    bool open(unsigned scale, bool validation, const std::string& title, float render_aspect,
              bool fullscreen);
    void load_bindings();

    void render(const std::vector<std::uint32_t>& words);
    bool present(std::uint64_t guest_frame, std::uint64_t cycles);
    void draw_fps_counter(double fps, double speed, std::uint32_t* pixels, std::uint32_t width,
                          std::uint32_t height) const;

    std::int64_t aim_margin(std::int64_t period) const;
    void note_sleep(std::int64_t wake);
    void print_pacing_report() const;
    void print_sync_report() const;

    void close_bindings_screen();
    // Polls the window (throws StopRun when it is gone), reads the controllers and connects or
    // removes those on ports B to D as gamepads come and go; last sets the input time.
    void update_pads(PadContext& pads);
    void read_pad(korvid::maple::Controller::Condition& condition, unsigned port) const;
    void write_screenshot();
    void write_capture();
    // False, with the reason on standard error, when the file was not written.
    bool write_presented_ppm(const std::string& path);

    // The pixels the game picture is shown from, each source at its own size: the frame
    // target's read-back when the picture comes from the renderer, else the pixels decoded
    // from video memory.
    PictureSource picture_pixels();
    // Rebuilds the render target when the requested scale or aspect changed enough.
    void apply_render_target_request();

    PacingStats pacing;
    PacingClock* clock = &steady_pacing_clock();
    korvid::render::vk::Window window;
    korvid::render::vk::PvrRenderer renderer;
    korvid::render::vk::OffscreenTarget frame_target;
    bool interpolation_enabled = false;
    bool wait_after_interpolated = true;
    bool previous_list_valid = false;
    bool blended_frame_ready = false;
    std::uint32_t current_scale = 1;
    float current_aspect = 0;
    float requested_aspect = 0;
    std::uint32_t requested_scale = 0;
    bool target_rebuilt = false;
    bool interpolation_automatic = false;

    korvid::render::vk::OffscreenTarget interpolation_target;
    korvid::render::DisplayList previous_list;
    korvid::render::DisplayList blended_list;
    std::vector<korvid::render::StripPair> strip_pairs;
    korvid::render::InterpolationParams interpolation_params;
    korvid::render::FrameInterpolator interpolator;
    std::uint64_t blended_frames = 0;
    std::uint64_t interpolated_presented = 0;
    std::uint64_t camera_cuts = 0;
    std::uint64_t strips_not_blended = 0;
    std::uint64_t vertices_seen = 0;
    std::uint64_t vertices_paired = 0;
    double blend_ms = 0;

    std::uint64_t textures_dropped = 0;
    std::int64_t last_present_time = 0;

    korvid::render::vk::Presenter frame_presenter;
    korvid::render::vk::Presenter overlay_presenter;
    std::uint32_t overlay_width = 0;
    std::uint32_t overlay_height = 0;
    bool overlay_upload_needed = true;

    korvid::render::DisplayList display_list;
    korvid::render::FrameParams frame_params;

    korvid::render::FramebufferInfo display_image;
    // The displayed framebuffer converted from video memory, at its own size.
    std::vector<std::uint32_t> decoded_pixels;
    std::uint32_t decoded_width = 0;
    std::uint32_t decoded_height = 0;
    // The registers of the last framebuffer shown from video memory.
    korvid::render::FramebufferInfo decoded_image;

    std::string error;

    std::uint64_t renders = 0;
    std::uint64_t frames_written_back = 0;
    std::uint64_t frames_presented = 0;
    std::uint64_t palette_changes = 0;
    std::uint64_t frames_from_vram = 0;
    std::uint64_t background_renders = 0;
    std::uint32_t last_writeback_address = 0;
    std::uint64_t guest_frame = 0;

    std::vector<std::uint32_t> kept_words;
    std::uint32_t screenshot_counter = 0;
    std::uint32_t capture_counter = 0;

    bool fps_shown = false;
    bool polled = false;
    bool poll_result = true;
    // F10, F12 and F11 presses not acted on yet: a present that ends before its host-key step
    // (nothing shown yet, no swapchain image) leaves them to the next one.
    bool fps_toggle_pending = false;
    bool screenshot_pending = false;
    bool capture_pending = false;

    DisplaySync sync;
    korvid::input::BindingsScreen bindings_screen;
    std::vector<korvid::host::Extension*> overlay_extensions;
    std::vector<std::uint32_t> overlay_scratch;
    std::string bindings_path;
    bool bindings_save_needed = false;
    bool escape_latch = false;

    std::set<std::uint64_t> screenshot_frames;
    std::uint64_t capture_frame = 0;

    std::int64_t fps_start = 0;
    std::uint64_t fps_presented_at_start = 0;
    double fps_guest_seconds_at_start = 0;
    double fps = 0;
    double speed = 0;

    bool writeback_enabled = false;
    bool screenshot_presented = false;
    bool have_image = false;
    bool image_from_renderer = false;
    bool render_error_reported = false;

    korvid::mem::DcMemory& memory;
    korvid::pvr::Core& pvr;

    std::vector<std::uint32_t> rendered_addresses;

private:
    // The present path's steps around one swapchain image.
    bool present_interpolated();
    void present_frame();
    bool begin_window_pass(VkCommandBuffer commands, std::uint32_t index);
    bool shot_due() const;
};

// The render-time totals of the render hook: nanoseconds in Live::render and renders.
struct RenderHookTotals {
    std::uint64_t ns = 0;
    std::uint64_t renders = 0;
};
RenderHookTotals& render_hook_totals();

// The PVR core's render hook in a windowed run: the previous hook, then Live::render, timed.
struct RenderHook {
    std::function<void(const std::vector<std::uint32_t>&)> previous;
    std::unique_ptr<Live>* live = nullptr;
    void operator()(const std::vector<std::uint32_t>& words) const;
};

// The System's vertical-blank hook in a windowed run (see frame_hook.cpp).
struct FrameHook {
    std::function<void()> previous;
    std::int64_t deadline = 0;
    std::unique_ptr<Live>* live = nullptr;
    korvid::System* system = nullptr;
    PadContext pads;
    const bool* unthrottled = nullptr;
    void operator()();
};

// Sleeps until the steady clock passes `deadline` (nanoseconds).
void precise_sleep_until(std::int64_t deadline);

// The window's event filter with overlay extensions: the event goes to the first that takes it.
bool route_event_to_overlays(Live& live, const korvid::sdl::Event* event);

// The vibration packs' rumble in a windowed run.
void rumble_gamepad(Live& live, unsigned port, float strength, unsigned milliseconds);

struct FrontendHooks;

// The host operations the framework, the overlay and the menus call, bound to the window host
// and to the program's volume percentage and soft-clip flag.
void fill_frontend_hooks(FrontendHooks& hooks, Live& live, int& volume, bool& soft_clip);

// The runs of consecutive dirty 4 KB pages of video memory, as byte ranges [start, end).
std::vector<std::pair<std::uint32_t, std::uint32_t>> vram_dirty_runs(
    const std::array<std::uint64_t, 32>& pages);
