// One render: the parameter words become a display list that the extensions may edit, the
// texture cache follows video memory, the list is drawn into the frame target and, when asked,
// written back into video memory.
#include <chrono>
#include <cstdio>

#include "console/core/dc_memory.h"
#include "console/host/extension.h"
#include "console/pvr/core.h"
#include "guest/runtime/env.h"
#include "guest/runtime/host_fpu.h"
#include "window/live/live.h"

namespace {

constexpr std::uint32_t vram_bytes = 0x800000;
constexpr std::uint32_t page_bytes = 4096;

// Register words of the PVR block, by byte offset / 4.
constexpr std::uint32_t fpu_shad_scale = 0x074 / 4;
constexpr std::uint32_t fpu_param_cfg = 0x07C / 4;
constexpr std::uint32_t isp_feed_cfg = 0x098 / 4;
constexpr std::uint32_t text_control = 0x0E4 / 4;
constexpr std::uint32_t pal_ram_ctrl = 0x108 / 4;
constexpr std::uint32_t pt_alpha_ref = 0x11C / 4;
constexpr std::uint32_t palette_ram = 0x1000 / 4;

// The environment is looked up on the first call only; setting the variable later has no effect.
bool vram_invalidation_off() {
    static const bool off = korvid::env_present("KORVID_NO_VRAM_INVALIDATE");
    return off;
}

}  // namespace

// One set of totals for the whole process, created on first use and shared by every copy of the
// hook.
RenderHookTotals& render_hook_totals() {
    static RenderHookTotals totals;
    return totals;
}

void RenderHook::operator()(const std::vector<std::uint32_t>& words) const {
    // STARTRENDER arrives from guest code; the render, the extensions and the driver are host code.
    const korvid::host_fpu::NearestRounding rounding;
    // The earlier hook runs before the clock starts, so its time is not counted in totals.ns.
    if (previous) previous(words);
    const auto start = std::chrono::steady_clock::now();
    (*live)->render(words);
    RenderHookTotals& totals = render_hook_totals();
    totals.ns += std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
    totals.renders += 1;
}

// Turns the page bitmap into half-open byte ranges, joining neighbours even across two words. Bit
// n of word w stands for page 64 * w + n, so with pages 3 to 5 set the result is one run from
// 12288 to 24576. The 2048 pages cover the 8 MiB of video memory.
std::vector<std::pair<std::uint32_t, std::uint32_t>> vram_dirty_runs(
    const std::array<std::uint64_t, 32>& pages) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    const std::uint32_t count = std::uint32_t(pages.size() * 64);
    std::uint32_t page = 0;
    while (page < count) {
        if (!(pages[page / 64] >> (page % 64) & 1)) {
            ++page;
            continue;
        }
        const std::uint32_t first = page;
        while (page < count && (pages[page / 64] >> (page % 64) & 1)) ++page;
        runs.emplace_back(first * page_bytes, page * page_bytes);
    }
    return runs;
}

void Live::render(const std::vector<std::uint32_t>& words) {
    // The kept words may be passed back in to draw the same picture again. Assigning a vector from
    // its own range is not allowed, hence the test. write_capture saves this copy.
    if (&words != &kept_words) kept_words.assign(words.begin(), words.end());

    display_list.clear();
    display_list.parse(kept_words.data(), kept_words.size());
    if (display_list.add_background(pvr.regs.data(), memory.vram, vram_bytes)) ++background_renders;
    // The extensions see the list with its background included. Their edits come before the copy
    // into previous_list, so blending works on edited lists on both sides.
    for (korvid::host::Extension* e : korvid::host::extensions()) e->on_render(display_list);

    const auto& regs = pvr.regs;
    // The two divisors differ: 0xFF gives exactly 1.0 for the alpha reference but 255/256 for the
    // shadow scale.
    frame_params.alpha_ref = float(regs[pt_alpha_ref] & 0xFF) / 255.0f;
    frame_params.shadow_scale = float(regs[fpu_shad_scale] & 0xFF) / 256.0f;
    // The low five bits count units of 32, so a value of 20 gives a stride of 640.
    frame_params.stride = (regs[text_control] & 0x1F) * 32;
    korvid::render::read_fog_registers(regs.data(), frame_params.fog);
    // Sorting is off only when bit 21 of the first register is clear and bit 0 of the second is
    // set.
    frame_params.sort_translucent =
        (regs[fpu_param_cfg] & (1u << 21)) != 0 || (regs[isp_feed_cfg] & 1) == 0;

    korvid::render::vk::TextureCache& textures = renderer.textures;
    textures.end_frame();
    // Stale textures have to go before either list is drawn, or the draws would use old texels.
    // The page bits are cleared even when invalidation is switched off, so they do not pile up.
    if (memory.vram_dirty_any) {
        memory.vram_dirty_any = false;
        if (!vram_invalidation_off()) {
            for (const auto& [start, end] : vram_dirty_runs(memory.vram_dirty))
                textures_dropped += textures.invalidate(start, end, false);
        }
        memory.vram_dirty.fill(0);
    }
    if (textures.update_palette(regs.data() + palette_ram, regs[pal_ram_ctrl] & 3))
        ++palette_changes;

    if (interpolation_enabled) {
        blended_frame_ready = false;
        if (previous_list_valid) {
            const auto start = std::chrono::steady_clock::now();
            korvid::render::InterpolationStats stats;
            // Blends the last list with this one, giving a picture that belongs before the one
            // drawn below. present shows it first. A refusal to blend is counted as a camera cut.
            const bool blended =
                interpolator.interpolate(previous_list, display_list, interpolation_params,
                                         strip_pairs, blended_list, stats);
            blend_ms +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            vertices_seen += stats.current_vertices;
            vertices_paired += stats.paired_vertices;
            strips_not_blended += stats.strips_not_blended;
            if (blended) {
                if (interpolation_target.render(renderer, blended_list, frame_params)) {
                    blended_frame_ready = true;
                    ++blended_frames;
                }
            } else {
                ++camera_cuts;
            }
        }
        // Stored whether or not the blend worked, so after a cut the next render already has a
        // matching predecessor.
        previous_list = display_list;
        previous_list_valid = true;
    }

    // Lets present use the target again now that a new picture is about to be drawn into it.
    target_rebuilt = false;
    if (!frame_target.render(renderer, display_list, frame_params)) {
        // Only the first failure is printed, as the same one could recur on every render. The
        // return skips the write-back and the render count.
        if (!render_error_reported) {
            std::fprintf(stderr, "render: %s\n", frame_target.error.c_str());
            render_error_reported = true;
        }
        return;
    }

    korvid::render::FramebufferInfo shown;
    // The display size is an input to the write-back decoding, so 640 x 480 stands in when the
    // display registers give none.
    if (!korvid::render::decode_display_framebuffer(regs.data(), shown)) {
        shown.width = 640;
        shown.height = 480;
    }
    korvid::render::FramebufferInfo target;
    if (korvid::render::decode_writeback_framebuffer(regs.data(), shown.width, shown.height,
                                                     target)) {
        last_writeback_address = target.address;
        // Holds up to eight different addresses, recorded even with write-back off, since present
        // looks the display address up here. A further address is not added, and a picture there
        // is read from video memory.
        if (rendered_addresses.size() < 8 &&
            std::find(rendered_addresses.begin(), rendered_addresses.end(), target.address) ==
                rendered_addresses.end())
            rendered_addresses.push_back(target.address);
        if (writeback_enabled) {
            const std::uint8_t* pixels = frame_target.pixels();
            if (pixels && korvid::render::write_framebuffer(
                              target, reinterpret_cast<const std::uint32_t*>(pixels),
                              frame_target.width, frame_target.height, memory.vram, vram_bytes)) {
                ++frames_written_back;
                if (!korvid::env_present("KORVID_NO_WRITEBACK_INVALIDATE")) {
                    // Bytes per pixel: 3 in mode 2, 4 in mode 3, otherwise 2. A 640 x 480 target
                    // in a 2-byte mode without padding spans 614400 bytes. The sum is made in 64
                    // bits and cut to the end of video memory, so it cannot wrap.
                    const std::uint32_t b = target.mode == 2 ? 3 : target.mode == 3 ? 4 : 2;
                    const std::uint64_t end =
                        std::uint64_t(target.address) +
                        std::uint64_t(b) * target.height * (target.width + target.line_pad);
                    // Textures decoded from the range just overwritten would still show its old
                    // contents.
                    textures.invalidate(target.address,
                                        std::uint32_t(std::min<std::uint64_t>(end, vram_bytes)),
                                        true);
                }
            }
        }
    }
    ++renders;
}
