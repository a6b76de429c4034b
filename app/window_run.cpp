/*
 * Ties the optional window host to a console's run. Opening creates the Live object in Console,
 * fills it from the settings, and puts hooks for rendering and vertical blank in front of those
 * already installed. The run may then be split, with the guest on its own thread and window events
 * on the calling one. Closing prints the statistics and destroys the host. Console's live pointer
 * is the shared state: null means there is no window, and the hooks and the rumble sink hold the
 * address of that pointer, so Console must stay in place while they exist.
 */
#include "app/window_run.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/assembly.h"
#include "app/env_ms.h"
#include "app/run.h"
#include "console/host/extension.h"
#include "console/host/frontend_hooks.h"
#include "guest/runtime/env.h"
#include "guest/runtime/host_fpu.h"
#include "window/input/bindings_path.h"
#include "window/live/live.h"

namespace {

constexpr int kPumpTimeoutMs = 5;

void copy_settings(const RunSettings& s, Live& live) {
    live.writeback_enabled = s.framebuffer_writeback;
    live.interpolation_enabled = s.interpolate || s.interpolate_auto;
    // An explicit request wins over the automatic mode: with both settings on, interpolation is
    // enabled but not automatic.
    live.interpolation_automatic = s.interpolate_auto && !s.interpolate;
    live.wait_after_interpolated = !s.unthrottled;
    live.sync.enabled = s.sync_display;
    env_ms("KORVID_SYNC_MARGIN_MS", &live.sync.margin);
    env_ms("KORVID_SYNC_PAD_MS", &live.sync.pad);
    // Either reason is enough to turn readback on: writing frames back to the guest, or the
    // environment switch.
    live.frame_target.readback =
        s.framebuffer_writeback || korvid::env_switch("KORVID_NO_DIRECT_PRESENT");
    live.fps_shown = s.fps;
    live.screenshot_presented = s.screenshot_presented;
    live.window.present_mode = s.present_mode;
    live.window.present_path = s.present_path;
    live.screenshot_frames = s.screenshot_at;
    live.capture_frame = s.capture_at;
}

}  // namespace

int open_window_host(const RunSettings& settings, const GameConfig& config, Console& c) {
    korvid::System& system = *c.system;
    c.live = std::make_unique<Live>(system.memory, *c.pvr);
    Live& live = *c.live;
    copy_settings(settings, live);

    const std::string title =
        config.title.empty() ? "Korvid Recomp" : config.title + " - Korvid Recomp";
    if (!live.open(settings.scale, settings.validation, title, settings.render_aspect,
                   settings.fullscreen)) {
        // The message belongs to the Live object, so it is printed before the reset. The reset
        // leaves c.live null, which the close and threading functions below take as no window.
        std::fprintf(stderr, "window: %s\n", live.error.c_str());
        c.live.reset();
        return 2;
    }

    korvid::render::TexturePack& pack = live.renderer.textures.pack;
    if (!settings.texture_pack.empty()) {
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        // A pack that cannot be scanned is reported but does not stop the run. The dump folder
        // below is treated the same way.
        if (pack.scan(settings.texture_pack, &error)) {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            std::printf("texture pack: %s, %zu textures (indexed in %.1f ms)\n",
                        settings.texture_pack.c_str(), pack.pack_files.size(), ms);
        } else {
            std::fprintf(stderr, "texture pack: %s\n", error.c_str());
        }
    }
    if (!settings.dump_textures.empty()) {
        std::string error;
        if (pack.open(settings.dump_textures, &error)) {
            std::printf("texture dump: writing new textures to %s\n",
                        settings.dump_textures.c_str());
        } else {
            std::fprintf(stderr, "texture dump: %s\n", error.c_str());
        }
    }

    live.bindings_path =
        settings.bindings.empty() ? korvid::input::bindings_path() : settings.bindings;
    live.load_bindings();
    // The setting is a percentage and the window takes a factor: 50 becomes 0.5.
    live.window.rumble_scale = float(settings.rumble) / 100.0f;

    for (korvid::host::Extension* e : korvid::host::extensions())
        if (e->wants_overlay()) live.overlay_extensions.push_back(e);
    // With at least one overlay, the window gives up its own handling of Escape and the back
    // button, and events go through the overlay filter instead.
    if (!live.overlay_extensions.empty()) {
        live.window.escape_quits = false;
        live.window.back_opens_bindings = false;
        // A plain pointer is enough here, because the filter is stored in the window of the very
        // Live object it points to.
        Live* host = &live;
        live.window.event_filter = [host](const korvid::sdl::Event* event) {
            return route_event_to_overlays(*host, event);
        };
        fill_frontend_hooks(frontend_hooks(), live, c.volume, c.soft_clip);
    }
    if (settings.rumble != 100) std::printf("rumble: %d%%\n", settings.rumble);

    // The sink is stored in Console and can outlast the host. It therefore captures the address of
    // the owning pointer and tests it on each call, so rumble after the host is destroyed does
    // nothing.
    std::unique_ptr<Live>* owner = &c.live;
    c.rumble_sink = [owner](uint32_t port, float strength, uint32_t ms) {
        if (*owner) rumble_gamepad(**owner, port, strength, ms);
    };
    std::printf("%s\n", live.overlay_extensions.empty()
                            ? "F1 (or a pad's select button) opens the controller bindings"
                            : "Escape or a pad's select button opens the menu (an overlay may "
                              "take F1: lanterix's HUD editor)");

    RenderHook render_hook;
    // The hook already installed is moved out before the new one is assigned. In the other order
    // it would be overwritten and lost to the chain.
    render_hook.previous = std::move(c.pvr->render_hook);
    render_hook.live = owner;
    c.pvr->render_hook = render_hook;

    FrameHook frame_hook;
    // Same order as for the render hook: save the earlier hook first, then replace it at the end,
    // once the new hook's fields are filled, since the assignment stores a copy.
    frame_hook.previous = std::move(system.spg.vblank_hook);
    frame_hook.live = owner;
    frame_hook.system = &system;
    frame_hook.pads.press_scripted = !c.press.empty();
    frame_hook.pads.port_a = c.controller;
    frame_hook.pads.hot_plug.bus = c.maple.get();
    frame_hook.pads.hot_plug.rumble_sink = &c.rumble_sink;
    // The hook gets the address of the flag, not its value, so it can be set on the next line and
    // changes made later in Console are visible too.
    frame_hook.unthrottled = &c.unthrottled;
    c.unthrottled = settings.unthrottled;
    system.spg.vblank_hook = frame_hook;
    return -1;
}

void close_window_host(Console& c) {
    // Makes the call harmless when no window was opened, when opening failed, or when the host is
    // already closed.
    if (!c.live) return;
    Live& l = *c.live;
    const korvid::render::vk::TextureCache& t = l.renderer.textures;
    std::printf(
        "window: %llu frames drawn (%llu with a background plane), %llu presented (%llu decoded "
        "from video memory), %llu written back; textures %u decoded, %u failed, %u overwritten by "
        "a render, %llu palette changes\n",
        static_cast<unsigned long long>(l.renders),
        static_cast<unsigned long long>(l.background_renders),
        static_cast<unsigned long long>(l.frames_presented),
        static_cast<unsigned long long>(l.frames_from_vram),
        static_cast<unsigned long long>(l.frames_written_back), t.textures_created,
        t.textures_failed, t.textures_invalidated,
        static_cast<unsigned long long>(l.palette_changes));
    const korvid::render::TexturePack& pack = t.pack;
    if (!pack.pack_files.empty() || !pack.dump_dir.empty()) {
        std::printf(
            "textures: %llu hashed (%.1f ms), %u replaced from the pack (%u failed to "
            "load, %.1f ms loading), %u dumped (%.1f ms writing)\n",
            static_cast<unsigned long long>(pack.hashed), pack.key_ms, pack.replaced, pack.failed,
            pack.load_ms, pack.dumped, pack.dump_ms);
    }
    if (l.interpolation_enabled) {
        // Both averages guard against a zero divisor and then report 0. For example, 750 paired of
        // 1000 vertices seen gives 75.0%.
        const double paired =
            l.vertices_seen ? double(l.vertices_paired) * 100.0 / double(l.vertices_seen) : 0.0;
        const double per_blend = l.blended_frames ? l.blend_ms / double(l.blended_frames) : 0.0;
        std::printf(
            "interpolation: %llu blended frames drawn, %llu presented, %llu camera cuts; "
            "%.1f%% of vertices paired, %llu strips not blended (implausible jump); %.2f ms "
            "per blend\n",
            static_cast<unsigned long long>(l.blended_frames),
            static_cast<unsigned long long>(l.interpolated_presented),
            static_cast<unsigned long long>(l.camera_cuts), paired,
            static_cast<unsigned long long>(l.strips_not_blended), per_blend);
    }
    l.print_pacing_report();
    l.print_sync_report();
    // The cache counts in nanoseconds, so 2500000 prints as 2.5 ms.
    std::printf(
        "textures: %u decoded in %.1f ms, uploads recorded in %.1f ms, %llu dropped "
        "because the guest rewrote them\n",
        t.textures_created, double(t.decode_ns) / 1e6, double(t.upload_ns) / 1e6,
        static_cast<unsigned long long>(l.textures_dropped));
    if (l.frames_from_vram != 0)
        std::printf("window: last shown %s\n",
                    korvid::render::describe_framebuffer(l.decoded_image).c_str());
    // This has to come last, since l, t and pack above all refer into the object destroyed here.
    c.live.reset();
}

bool run_threaded(Console& c, RunContext& run) {
    // Returning false happens before anything is started or changed, so the caller can still run
    // the guest itself.
    if (!c.live || korvid::env_switch("KORVID_SINGLE_THREAD")) return false;
    // This thread only serves the window from here; the game thread sets the guest's modes.
    const korvid::host_fpu::NearestRounding rounding;
    korvid::render::vk::Window& window = c.live->window;
    // Set before the game thread starts and cleared only after it is joined, so the flag does not
    // change while that thread runs.
    window.threaded = true;
    // The thread uses this local and run by reference, which holds because the function joins the
    // thread before returning.
    std::atomic<bool> done{false};
    std::thread game([&run, &done] { game_thread_main(run, done); });
    while (!done.load()) window.pump_events(kPumpTimeoutMs);
    // done can become true shortly before the thread itself ends. The join waits for that end, and
    // destroying a thread object that is still joinable would terminate the program.
    game.join();
    window.threaded = false;
    return true;
}
