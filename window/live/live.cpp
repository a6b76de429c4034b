/*
 * Brings up the drawing side of a windowed run and resizes it later. `open` builds the window, the
 * render targets, the renderer and the presenters in dependency order, and the first failure
 * leaves its reason in `error` and returns false. Later size wishes arrive as the requested scale
 * and aspect, which `apply_render_target_request` compares with the current ones before it
 * rebuilds the targets. Both paths take the width from the same helper and the height as 480 times
 * the scale, so their sizes agree.
 */
#include "window/live/live.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "console/core/dc_memory.h"
#include "console/host/printable.h"
#include "console/pvr/core.h"
#include "guest/runtime/env.h"
#include "window/input/bindings_path.h"
#include "window/input/bindings_store.h"

namespace {

constexpr std::uint32_t vram_bytes = 0x800000;
// The registers are indexed as 32-bit words, so byte offsets are divided by 4: 0x108 becomes index
// 66.
constexpr std::uint32_t pal_ram_ctrl = 0x108 / 4;
constexpr std::uint32_t palette_ram = 0x1000 / 4;

// Width of the render target at a scale and render aspect (0: 4:3), the console's 640 x 480
// widened by the aspect.
std::uint32_t render_width(std::uint32_t scale, float aspect) {
    // At scale 2 and aspect 16:9, k is 1.333 and 1280 x 1.333 = 1706.67 rounds to 1707. An aspect
    // of 0 leaves k at 1, giving 1280.
    const double k = aspect > 0 ? double(aspect) / (4.0 / 3.0) : 1.0;
    return std::uint32_t(double(scale) * 640.0 * k + 0.5);
}

}  // namespace

Live::Live(korvid::mem::DcMemory& memory_, korvid::pvr::Core& pvr_) : memory(memory_), pvr(pvr_) {
    frame_target.readback = true;
    // The in-between frame is sampled straight from its image by the present path.
    interpolation_target.readback = false;
    overlay_presenter.premultiplied = true;
    display_list.clear();
}

Live::~Live() = default;

bool Live::open(unsigned scale, bool validation, const std::string& title, float render_aspect,
                bool fullscreen) {
    current_scale = scale;
    // Current and requested aspect start equal, so the first check for a changed target finds
    // nothing to do.
    current_aspect = requested_aspect = render_aspect;
    const std::uint32_t width = render_width(scale, render_aspect);
    const std::uint32_t height = scale * 480;
    const double window_aspect = render_aspect > 0 ? double(render_aspect) : 4.0 / 3.0;
    // 4/3 x 720 is 960 exactly, which the rounded product must not fall short of.
    const int window_width = int(window_aspect * 720.0 + 1e-6);

    if (!window.create(title, window_width, 720, validation)) {
        error = window.error;
        return false;
    }
    if (fullscreen) window.set_fullscreen(true);
    if (!frame_target.create(window.context, width, height)) {
        error = frame_target.error;
        return false;
    }
    // Settled before the interpolation target is created, so that a display at 61 Hz or below
    // costs no second target: 60 Hz turns blending off, 144 Hz keeps it on.
    if (interpolation_enabled && interpolation_automatic) {
        const float hz = window.display_refresh_hz();
        interpolation_enabled = hz > 61.0f;
        std::printf("interpolation: display %.0f Hz, %s\n", hz,
                    interpolation_enabled ? "on" : "off (60 Hz or unknown)");
    }
    if (interpolation_enabled && !interpolation_target.create(window.context, width, height)) {
        error = interpolation_target.error;
        return false;
    }
    // The renderer needs the render pass of the frame target, which must therefore exist by now;
    // the presenters draw in the window's pass instead.
    if (!renderer.init(window.context, frame_target.render_pass)) {
        error = renderer.error;
        return false;
    }
    if (!frame_presenter.create(window.context, window.render_pass)) {
        error = frame_presenter.error;
        return false;
    }
    overlay_presenter.premultiplied = true;
    if (!overlay_presenter.create(window.context, window.render_pass)) {
        error = overlay_presenter.error;
        return false;
    }
    if (!korvid::env_present("KORVID_NO_PIPELINE_CACHE")) {
        // The cache lives beside the default bindings file, whatever --bindings names.
        const std::string bindings_file = korvid::input::bindings_path();
        const std::size_t separator = bindings_file.find_last_of("/\\");
        // A bare file name has no directory to share, so the cache is then skipped. Otherwise the
        // separator is kept: "a/b.cfg" leads to "a/pipeline_cache.bin".
        if (separator != std::string::npos) {
            const auto start = std::chrono::steady_clock::now();
            renderer.load_pipeline_cache(bindings_file.substr(0, separator + 1) +
                                         "pipeline_cache.bin");
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            if (renderer.pipelines_prepared != 0)
                std::printf("pipelines: %u prepared in %.1f ms\n", renderer.pipelines_prepared, ms);
        }
    }
    renderer.set_memory(memory.vram, vram_bytes, pvr.regs.data() + palette_ram,
                        pvr.regs[pal_ram_ctrl] & 3);
    std::printf("window: %s, drawing at %ux%u\n", korvid::host::printable(title).c_str(), width,
                height);
    std::printf("window: presenting through %s\n", window.presentation_name().c_str());
    return true;
}

void Live::load_bindings() {
    // The path is read afresh on each call, so the reload hook picks up edits to the file.
    window.set_bindings(korvid::input::load_bindings_file(bindings_path));
}

void Live::apply_render_target_request() {
    bool changed = false;
    // The comparison is with the aspect in use, not the last request, so small steps add up until
    // they reach 0.005. Going from 1.778 to 1.780 is ignored, from 1.333 to 1.778 is not.
    if (requested_aspect > 0 && std::abs(requested_aspect - current_aspect) >= 0.005f) {
        current_aspect = requested_aspect;
        changed = true;
    }
    if (requested_scale != 0 && requested_scale != current_scale) {
        current_scale = requested_scale;
        changed = true;
    }
    if (!changed) return;
    const std::uint32_t width = render_width(current_scale, current_aspect);
    const std::uint32_t height = current_scale * 480;
    // A new aspect can still mean the same pixels: going from 0 to 1.3333 at scale 1 stays
    // 640x480, so the target is kept.
    if (width == frame_target.width && height == frame_target.height) return;

    // Submitted work may still use the old images, so the device must be idle before they are
    // released.
    window.context.wait_idle();
    // The read-back choice is saved and set again after the release, so the new target is created
    // with the same setting.
    const bool readback = frame_target.readback;
    frame_target.release();
    frame_target.readback = readback;
    if (!frame_target.create(window.context, width, height))
        std::fprintf(stderr, "window: cannot rebuild the render target: %s\n",
                     frame_target.error.c_str());
    // The renderer still holds the render pass of the released target and must be pointed at the
    // new one before it draws again.
    renderer.render_pass = frame_target.render_pass;
    if (interpolation_enabled) {
        interpolation_target.release();
        interpolation_target.readback = false;
        if (!interpolation_target.create(window.context, width, height))
            std::fprintf(stderr, "window: cannot rebuild the render target: %s\n",
                         interpolation_target.error.c_str());
        // The blended picture went with its old image, so neither it nor the earlier list may be
        // used until new frames have been rendered.
        previous_list_valid = false;
        blended_frame_ready = false;
    }
    // The old targets' views are gone; the presenters' sets must not name them again.
    frame_presenter.forget_views();
    target_rebuilt = true;
    std::printf("window: render target now %ux%u (aspect %.3f)\n", width, height,
                double(current_aspect));
}
