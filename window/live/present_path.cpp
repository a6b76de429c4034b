// One picture into the window: the image the console displays (the renderer's picture or the
// framebuffer in video memory), an interpolated in-between frame when one is ready, the overlays
// and status texts, then the host keys that act on what was shown.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "console/core/dc_memory.h"
#include "console/host/extension.h"
#include "console/pvr/core.h"
#include "window/bindings_screen/bitmap_font.h"
#include "window/bindings_screen/screen_keys.h"
#include "window/live/live.h"

namespace {

namespace host_key = korvid::render::vk::host_key;

constexpr std::uint32_t vram_bytes = 0x800000;
// Half a second between updates of the FPS and speed figures, so the text changes about twice a
// second at most.
constexpr std::int64_t fps_window_ns = 500'000'000;
// An interpolated frame stands half a 59.94 Hz frame before the regular one.
constexpr std::int64_t interpolated_lead_ns = 8'342'000;

// The FPS window and the wait after an interpolated frame compare times taken here, so
// last_present_time has to come from this clock too.
std::int64_t now_ns() {
    return korvid::sdl::steady_ns();
}

}  // namespace

// Gives the shown picture as pixels the CPU can read, borrowed from the frame target or from
// decoded_pixels, so the result is good only until either changes. Callers must test pixels for
// null.
Live::PictureSource Live::picture_pixels() {
    if (image_from_renderer) {
        const std::uint8_t* pixels = frame_target.pixels();
        return {reinterpret_cast<const std::uint32_t*>(pixels), frame_target.width,
                frame_target.height};
    }
    // The size test keeps a reader from running past the buffer. The empty test is still needed
    // because a size of 0 x 0 passes the first one with no pixels at all.
    if (decoded_pixels.size() < std::size_t(decoded_width) * decoded_height ||
        decoded_pixels.empty())
        return {};
    return {decoded_pixels.data(), decoded_width, decoded_height};
}

void Live::draw_fps_counter(double frames_per_second, double guest_speed, std::uint32_t* pixels,
                            std::uint32_t width, std::uint32_t height) const {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f FPS  %.2fX", frames_per_second, guest_speed);
    // The division comes before the doubling, so the scale is an even number: width 640 gives 2,
    // 1279 still gives 2, 1280 gives 4. A width under 640 gives 0 and is raised to 2 below,
    // otherwise the text would vanish.
    std::int32_t s = 2 * std::int32_t(width / 640);
    if (s < 3) s = 2;
    korvid::render::TextStyle style{0xFFFFFFFFu, 0xC0000000u, s};
    korvid::render::draw_text(pixels, std::int32_t(width), std::int32_t(width),
                              std::int32_t(height), 4 * s, 4 * s, text, style);
}

// Clears the window image to black and leaves the render pass open: the caller records its draws
// and then ends the pass. Uploads have to be recorded before this call, because Vulkan does not
// allow copy commands inside a render pass.
bool Live::begin_window_pass(VkCommandBuffer commands, std::uint32_t index) {
    VkClearValue clears[2]{};
    clears[0].color = {{0.0f, 0.0f, 0.0f, 1.0f}};
    clears[1].depthStencil = {0.0f, 0};
    VkRenderPassBeginInfo pass{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    pass.renderPass = window.render_pass;
    pass.framebuffer = window.framebuffers[index];
    pass.renderArea = {{0, 0}, window.extent};
    pass.clearValueCount = 2;
    pass.pClearValues = clears;
    vkCmdBeginRenderPass(commands, &pass, VK_SUBPASS_CONTENTS_INLINE);
    const VkViewport viewport{0.0f, 0.0f, float(window.extent.width), float(window.extent.height),
                              0.0f, 1.0f};
    const VkRect2D scissor{{0, 0}, window.extent};
    vkCmdSetViewport(commands, 0, 1, &viewport);
    vkCmdSetScissor(commands, 0, 1, &scissor);
    return true;
}

// Tells whether the frame being recorded will be written to a file. It runs before
// frames_presented is raised, hence the + 1: with 9 frames presented and frame 10 listed, next is
// 10, the value that present compares after its increment. A capture_frame of 0 means none was
// asked for.
bool Live::shot_due() const {
    const std::uint64_t next = frames_presented + 1;
    return screenshot_pending || capture_pending || screenshot_frames.count(next) != 0 ||
           (capture_frame != 0 && capture_frame == next);
}

// Shows the blended picture as a swapchain frame of its own. It leaves frames_presented alone, so
// the FPS figure and the frame numbers of screenshots count regular frames only. When no frame can
// be begun it just returns false; present ignores that and rebuilds the swapchain if its own
// begin_frame fails as well.
bool Live::present_interpolated() {
    std::uint32_t index = 0;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    if (!window.begin_frame(index, commands)) return false;
    frame_presenter.begin_slot(window.frame_slot);
    overlay_presenter.begin_slot(window.frame_slot);
    begin_window_pass(commands, index);
    frame_presenter.draw_view(commands, interpolation_target.colour.view,
                              interpolation_target.width, interpolation_target.height,
                              window.extent.width, window.extent.height);
    vkCmdEndRenderPass(commands);
    if (!window.end_frame(index)) window.recreate_swapchain();
    ++interpolated_presented;
    return true;
}

// Returns false only when the poll says to stop. Having no picture yet or failing to begin a frame
// still returns true, so the caller carries on and the next call tries again.
bool Live::present(std::uint64_t frame, std::uint64_t cycles) {
    guest_frame = frame;
    // A set flag means that poll_result is already fresh. It is used up here, so the following
    // call polls for itself.
    if (polled) {
        polled = false;
    } else {
        poll_result = window.poll();
    }
    if (!poll_result) return false;
    // The presses are collected with |= and acted on after a frame has gone out. A press during a
    // call that returns early is therefore kept for the next frame that is shown.
    fps_toggle_pending |= window.key_pressed(host_key::f10);
    screenshot_pending |= window.key_pressed(host_key::f12);
    capture_pending |= window.key_pressed(host_key::f11);

    apply_render_target_request();

    const std::int64_t now = now_ns();
    // The guest clock runs at 200 MHz, so 100,000,000 cycles are 0.5 guest seconds. If they took
    // 0.5 host seconds, speed is 1.00; if they took one second, it is 0.50.
    const double guest_seconds = double(cycles) / 200'000'000.0;
    // A start time of 0 asks for a new window, as after the counter is toggled. The figures from
    // the last finished window stay in place until this one is half a second old.
    if (fps_start == 0) {
        fps_start = now;
        fps_presented_at_start = frames_presented;
        fps_guest_seconds_at_start = guest_seconds;
    } else if (now - fps_start >= fps_window_ns) {
        const double elapsed = double(now - fps_start) / 1e9;
        fps = double(frames_presented - fps_presented_at_start) / elapsed;
        speed = (guest_seconds - fps_guest_seconds_at_start) / elapsed;
        fps_start = now;
        fps_presented_at_start = frames_presented;
        fps_guest_seconds_at_start = guest_seconds;
    }

    // escape_quits is set again only once Escape is up, so a press still held from the bindings
    // screen is not taken as a wish to quit. With overlay extensions present it becomes false.
    if (escape_latch && !window.key_held(host_key::escape)) {
        escape_latch = false;
        window.escape_quits = overlay_extensions.empty();
    }

    // F1 opens and closes the screen only without overlay extensions. The screen's own keys are
    // handled in the other branch, so the F1 press that opens it is not also passed to it as
    // input.
    if (window.key_pressed(host_key::f1) && overlay_extensions.empty()) {
        if (bindings_screen.is_open) {
            close_bindings_screen();
        } else {
            korvid::input::open_bindings_screen(bindings_screen, window, bindings_save_needed,
                                                escape_latch);
        }
    } else if (bindings_screen.is_open &&
               korvid::input::handle_bindings_screen_keys(
                   bindings_screen, window, window.device_names.size(), bindings_save_needed)) {
        close_bindings_screen();
    }

    korvid::render::FramebufferInfo info;
    const bool decoded = korvid::render::decode_display_framebuffer(pvr.regs.data(), info);
    if (decoded && info.enabled) {
        // render lists the addresses it has drawn to. If the display points at one of them, the
        // frame target holds that picture and video memory need not be decoded. After a rebuild
        // the target is passed over until the next render clears target_rebuilt.
        const bool rendered = std::find(rendered_addresses.begin(), rendered_addresses.end(),
                                        info.address) != rendered_addresses.end();
        // A target whose rebuild failed has no picture to sample.
        const bool target_usable = frame_target.colour.view != VK_NULL_HANDLE;
        if (rendered && !target_rebuilt && target_usable) {
            image_from_renderer = true;
            display_image = info;
            // The target's size replaces the register's, so the summary of a capture gives the
            // size of the picture really used.
            display_image.width = frame_target.width;
            display_image.height = frame_target.height;
            have_image = true;
        } else {
            image_from_renderer = false;
            // The decoded size is changed only together with the pixels it describes. If the read
            // fails, the previous decoded picture and its size remain and are shown again.
            if (korvid::render::read_framebuffer(info, memory.vram, vram_bytes, decoded_pixels)) {
                decoded_width = info.width;
                decoded_height = info.height;
                decoded_image = info;
                display_image = info;
                have_image = true;
                ++frames_from_vram;
            }
        }
    } else {
        // have_image is left as it is: with the display off or undecodable, the last picture
        // decoded from video memory is used, or a black window if there is none.
        image_from_renderer = false;
    }
    if (!have_image) return true;

    bool overlay_visible = false;
    for (korvid::host::Extension* e : overlay_extensions)
        if (e->overlay_visible()) {
            overlay_visible = true;
            break;
        }
    window.overlay_visible = overlay_visible;

    // An in-between frame is shown only when the regular one needs no text or overlay. It is drawn
    // without them, so they would flicker if the two kinds of frame alternated.
    if (interpolation_enabled && blended_frame_ready && image_from_renderer &&
        !frame_target.readback && !fps_shown && !bindings_screen.is_open && !overlay_visible) {
        blended_frame_ready = false;
        present_interpolated();
        if (wait_after_interpolated) {
            // Spaces the regular frame from the previous one. If the interpolated frame went out 3
            // ms after the last present, 5.342 ms are left to sleep; if the time has passed
            // already, there is no wait.
            const std::int64_t until = last_present_time + interpolated_lead_ns;
            const std::int64_t left = until - now_ns();
            if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
        }
    }

    std::uint32_t index = 0;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    if (!window.begin_frame(index, commands)) {
        window.recreate_swapchain();
        return true;
    }
    frame_presenter.begin_slot(window.frame_slot);
    overlay_presenter.begin_slot(window.frame_slot);
    const std::uint32_t window_w = window.extent.width, window_h = window.extent.height;

    const std::uint32_t* overlay_image = nullptr;
    if (overlay_visible) {
        for (korvid::host::Extension* e : overlay_extensions) {
            if (!e->overlay_visible()) continue;
            bool changed = false;
            // The first visible extension that returns an image supplies the overlay and ends the
            // search. One that returns null is passed over.
            overlay_image = e->overlay_image(window_w, window_h, &changed);
            if (!overlay_image) continue;
            if (changed || overlay_width != window_w || overlay_height != window_h) {
                overlay_width = window_w;
                overlay_height = window_h;
                // Kept as a member and cleared only by a successful upload, so a failed upload is
                // tried again next frame even if the extension then reports no change.
                overlay_upload_needed = true;
            }
            break;
        }
    }
    // Visible extensions without an image draw into the picture's pixels instead, which rules out
    // the direct path below.
    const bool cpu_overlay = overlay_visible && !overlay_image;

    // The direct path samples the frame target on the GPU and copies nothing. Whatever must be
    // painted into pixels, or a target in readback mode, takes the upload path. An overlay image
    // does not, as it is drawn as a separate layer.
    const bool direct = image_from_renderer && !frame_target.readback && !fps_shown &&
                        !bindings_screen.is_open && !cpu_overlay;
    bool drawable = direct;
    if (!direct) {
        const PictureSource source = picture_pixels();
        const auto paint_status_overlays = [this](std::uint32_t* pixels, std::uint32_t w,
                                                  std::uint32_t h) {
            if (fps_shown) draw_fps_counter(fps, speed, pixels, w, h);
            if (bindings_screen.is_open) bindings_screen.draw(pixels, w, w, h, window.device_names);
        };
        if (cpu_overlay && source.pixels) {
            // The extensions paint on a copy because decoded_pixels may be shown again next frame
            // and is also what a screenshot reads. Painting in place would leave old overlays
            // behind.
            overlay_scratch.assign(source.pixels,
                                   source.pixels + std::size_t(source.width) * source.height);
            std::uint32_t* scratch = overlay_scratch.data();
            if (fps_shown) draw_fps_counter(fps, speed, scratch, source.width, source.height);
            for (korvid::host::Extension* e : overlay_extensions)
                if (e->overlay_visible())
                    e->draw_overlay(scratch, source.width, source.height, window_w, window_h);
            if (bindings_screen.is_open)
                bindings_screen.draw(scratch, source.width, source.width, source.height,
                                     window.device_names);
            frame_presenter.upload(commands, scratch, source.width, source.height);
        } else if (!fps_shown && !bindings_screen.is_open) {
            frame_presenter.upload(commands, source.pixels, source.width, source.height);
        } else {
            frame_presenter.upload(commands, source.pixels, source.width, source.height,
                                   paint_status_overlays);
        }
        drawable = source.pixels != nullptr;
    }
    if (overlay_image && overlay_upload_needed) {
        if (overlay_presenter.upload(commands, overlay_image, overlay_width, overlay_height))
            overlay_upload_needed = false;
    }

    // The pass runs even when there is nothing to draw, which leaves the window black.
    begin_window_pass(commands, index);
    if (direct) {
        frame_presenter.draw_view(commands, frame_target.colour.view, frame_target.width,
                                  frame_target.height, window_w, window_h);
    } else if (drawable) {
        frame_presenter.draw_uploaded(commands, window_w, window_h);
    }
    // Drawn after the picture so that it lies on top.
    if (overlay_image) overlay_presenter.draw_uploaded(commands, window_w, window_h);
    vkCmdEndRenderPass(commands);
    // The copy has to be requested before end_frame hands the image over; write_presented_ppm
    // reads it back afterwards.
    if (screenshot_presented && shot_due()) window.copy_out_this_frame();
    if (!window.end_frame(index)) window.recreate_swapchain();

    // Taken after the frame was submitted; the wait after the next interpolated frame counts from
    // here.
    last_present_time = now_ns();
    ++frames_presented;

    if (fps_toggle_pending) {
        fps_toggle_pending = false;
        fps_shown = !fps_shown;
        fps_start = 0;
    }
    if (screenshot_pending) {
        screenshot_pending = false;
        write_screenshot();
    }
    if (capture_pending) {
        capture_pending = false;
        write_capture();
    }
    // Listed frames are checked apart from the key, so F12 on a listed frame writes two
    // screenshots with consecutive numbers.
    if (screenshot_frames.count(frames_presented) != 0) write_screenshot();
    if (capture_frame != 0 && capture_frame == frames_presented) write_capture();
    return true;
}
