/*
 * Translates between framebuffer registers, packed pixels in video memory and 32-bit RGBA images.
 * Two decoders turn register words into a FramebufferInfo, one for the picture on display and one
 * for the render target; a reader and a writer take such a record and walk video memory line by
 * line. The decoders do not compare the record with the memory size, so the reader and writer do
 * that before they touch a pixel. No state is kept between calls.
 */
#include "render/framebuffer/framebuffer.h"

#include <algorithm>
#include <cstdio>

#include "console/pvr/registers.h"

namespace korvid::render {

namespace {

// Register offsets are in bytes while the block is an array of 32-bit words, hence the division by
// 4.
std::uint32_t reg(const std::uint32_t* regs, std::uint32_t offset) { return regs[offset / 4]; }

std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16 | 0xFF000000u;
}

// Bytes the framebuffer spans: every line with its padding.
std::uint64_t framebuffer_extent(const FramebufferInfo& info, std::uint32_t bytes_per_pixel) {
    // The first factor is widened so that the whole product is computed in 64 bits and cannot wrap
    // below the memory size it is compared with.
    return std::uint64_t(bytes_per_pixel) * info.height *
           (std::uint64_t(info.width) + info.line_pad);
}

}  // namespace

const char* framebuffer_mode_name(std::uint32_t mode) {
    static const char* const names[5] = {"RGB555", "RGB565", "RGB888", "ARGB8888", "ARGB4444"};
    return mode < 5 ? names[mode] : "unknown";
}

std::uint32_t framebuffer_bytes_per_pixel(std::uint32_t mode) {
    static const std::uint32_t bytes[5] = {2, 2, 3, 4, 2};
    return mode < 5 ? bytes[mode] : 0;
}

std::string describe_framebuffer(const FramebufferInfo& info) {
    char text[160];
    std::snprintf(text, sizeof text, "%ux%u %s at 0x%06x, stride +%u%s", info.width, info.height,
                  framebuffer_mode_name(info.mode), info.address, info.line_pad,
                  info.enabled ? "" : " (display off)");
    return text;
}

bool decode_display_framebuffer(const std::uint32_t* pvr_regs, FramebufferInfo& info) {
    info = FramebufferInfo{};
    if (!pvr_regs) return false;
    const std::uint32_t ctrl = reg(pvr_regs, pvr::reg::fb_r_ctrl);
    const std::uint32_t size = reg(pvr_regs, pvr::reg::fb_r_size);
    info.enabled = (ctrl & 1) != 0;
    // The field has two bits, so ARGB4444 (4) cannot come from here; it arises only for render
    // targets.
    info.mode = (ctrl >> 2) & 3;
    info.concat = (ctrl >> 4) & 7;
    info.address = reg(pvr_regs, pvr::reg::fb_r_sof1) & 0xFFFFFF;

    // FB_R_SIZE counts the line in 32-bit units less one and the modulo in 32-bit units plus
    // one; w16 and p16 are the same in 16-bit units.
    const std::uint32_t x = size & 0x3FF;
    const std::uint32_t modulo = (size >> 20) & 0x3FF;
    // With x = 319, w16 is 640: 640 pixels in the 16-bit modes, 320 in ARGB8888 and 426 in RGB888.
    const std::uint32_t w16 = x * 2 + 2;
    // A modulo of 1 means no padding. Zero is handled apart because 0 * 2 - 2 would wrap to a huge
    // unsigned value.
    const std::uint32_t p16 = modulo ? modulo * 2 - 2 : 0;
    switch (info.mode) {
    case framebuffer_rgb555:
    case framebuffer_rgb565:
        info.width = w16;
        info.line_pad = p16;
        break;
    case framebuffer_rgb888:  // two thirds, for 3-byte pixels
        // Multiplies by slightly more than 2/3 in 16.16 fixed point, so exact multiples do not
        // round down one short: w16 = 6 is 12 bytes and gives 4 pixels.
        info.width = (w16 * 0xAAACu) >> 16;
        info.line_pad = (((p16 * 2) & 0xFFFF) * 0xAAABu) >> 17;
        break;
    default:
        info.width = w16 / 2;
        info.line_pad = p16 / 2;
        break;
    }
    const std::uint32_t lines = ((size >> 10) & 0x3FF) + 1;
    // Without the clock-divider bit the height is capped at 240 lines, so a register value of 480
    // lines decodes as 240.
    info.height = (ctrl & pvr::reg::fb_r_ctrl_vclk_div) ? lines : std::min(lines, 240u);
    // In the 16-bit modes this refuses x above 511, since w16 then passes 1024. The record stays
    // filled for the caller to describe.
    return info.width <= 1024;
}

bool read_framebuffer(const FramebufferInfo& info, const std::uint8_t* vram,
                      std::uint64_t vram_size, std::vector<std::uint32_t>& pixels) {
    const std::uint32_t b = framebuffer_bytes_per_pixel(info.mode);
    if (!vram || b == 0) return false;
    // The extent counts the padding after the last line too, so a picture whose final padding runs
    // past the end is refused. The test precedes the assign, which keeps the caller's pixels
    // intact on failure.
    if (info.address + framebuffer_extent(info, b) > vram_size) return false;

    pixels.assign(std::size_t(info.width) * info.height, 0);
    // Five-bit channels take all three concat bits and six-bit green the upper two. A full red of
    // 31 reads as 248 with concat 0 and as 255 with concat 7.
    const std::uint32_t c = info.concat & 7;
    const std::uint8_t* p = vram + info.address;
    std::uint32_t* out = pixels.data();
    for (std::uint32_t y = 0; y < info.height; ++y) {
        for (std::uint32_t x = 0; x < info.width; ++x, p += b) {
            // Pixels are stored low byte first; assembling them by hand makes the result
            // independent of the host's byte order and alignment.
            const std::uint32_t w = p[0] | std::uint32_t(p[1]) << 8;
            switch (info.mode) {
            case framebuffer_rgb555:
                *out++ = rgba(((w >> 10) & 31) << 3 | c, ((w >> 5) & 31) << 3 | c,
                              (w & 31) << 3 | c);
                break;
            case framebuffer_rgb565:
                *out++ = rgba(((w >> 11) & 31) << 3 | c, ((w >> 5) & 63) << 2 | c >> 1,
                              (w & 31) << 3 | c);
                break;
            // Multiplying by 17 repeats the nibble in both halves of the byte: 8 becomes 136
            // (0x88) and 15 becomes 255.
            case framebuffer_argb4444:
                *out++ = rgba(((w >> 8) & 15) * 17, ((w >> 4) & 15) * 17, (w & 15) * 17);
                break;
            default:  // bytes blue, green, red (and an ignored fourth)
                *out++ = rgba(p[2], p[1], p[0]);
                break;
            }
        }
        p += std::size_t(info.line_pad) * b;
    }
    return true;
}

bool decode_writeback_framebuffer(const std::uint32_t* pvr_regs, std::uint32_t display_width,
                                  std::uint32_t display_height, FramebufferInfo& info) {
    info = FramebufferInfo{};
    if (!pvr_regs) return false;
    // The clip maximum is the last pixel inside, so 639 means a width of 640. If either maximum is
    // zero, both dimensions come from the display size.
    const std::uint32_t x_max = (reg(pvr_regs, pvr::reg::fb_x_clip) >> 16) & 0x7FF;
    const std::uint32_t y_max = (reg(pvr_regs, pvr::reg::fb_y_clip) >> 16) & 0x3FF;
    if (x_max != 0 && y_max != 0) {
        info.width = x_max + 1;
        info.height = y_max + 1;
    } else {
        info.width = display_width;
        info.height = display_height;
    }
    if (info.width == 0 || info.height == 0) return false;

    // Pack modes 0555 and 1555 both store as RGB555, 0888 and 8888 as ARGB8888.
    static const std::uint32_t modes[7] = {framebuffer_rgb555,   framebuffer_rgb565,
                                           framebuffer_argb4444, framebuffer_rgb555,
                                           framebuffer_rgb888,   framebuffer_argb8888,
                                           framebuffer_argb8888};
    const std::uint32_t pack = reg(pvr_regs, pvr::reg::fb_w_ctrl) & 7;
    // Pack mode 7 has no entry in the table. The size is already in the record by then, so callers
    // must go by the return value.
    if (pack == 7) return false;
    info.mode = modes[pack];
    info.address = reg(pvr_regs, pvr::reg::fb_w_sof1) & 0xFFFFFF;
    info.enabled = true;

    // The register counts units of 8 bytes: 160 is 1280 bytes, or 640 RGB565 pixels. A stride
    // shorter than the line gives no padding instead of wrapping below zero.
    const std::uint32_t stride =
        ((reg(pvr_regs, pvr::reg::fb_w_linestride) & 0x1FF) * 8) / framebuffer_bytes_per_pixel(info.mode);
    info.line_pad = stride > info.width ? stride - info.width : 0;
    return true;
}

bool write_framebuffer(const FramebufferInfo& info, const std::uint32_t* rgba_pixels,
                       std::uint32_t width, std::uint32_t height, std::uint8_t* vram,
                       std::uint64_t vram_size) {
    const std::uint32_t b = framebuffer_bytes_per_pixel(info.mode);
    if (!rgba_pixels || !vram || b == 0 || width == 0 || height == 0) return false;
    if (info.address + framebuffer_extent(info, b) > vram_size) return false;

    std::uint8_t* p = vram + info.address;
    for (std::uint32_t y = 0; y < info.height; ++y) {
        const std::uint64_t sy = height == info.height ? y : std::uint64_t(height) * y / info.height;
        const std::uint32_t* row = rgba_pixels + sy * width;
        for (std::uint32_t x = 0; x < info.width; ++x, p += b) {
            const std::uint64_t sx = width == info.width ? x : std::uint64_t(width) * x / info.width;
            const std::uint32_t s = row[sx];
            const std::uint32_t r = s & 0xFF, g = (s >> 8) & 0xFF, bl = (s >> 16) & 0xFF;
            std::uint32_t packed = 0;
            switch (info.mode) {
            // The low bits of each channel are dropped, not rounded, and bit 15 stays clear.
            case framebuffer_rgb555: packed = (r >> 3) << 10 | (g >> 3) << 5 | (bl >> 3); break;
            case framebuffer_rgb565: packed = (r >> 3) << 11 | (g >> 2) << 5 | (bl >> 3); break;
            case framebuffer_argb4444:
                packed = 0xF000 | (r >> 4) << 8 | (g >> 4) << 4 | (bl >> 4);
                break;
            default:
                p[0] = static_cast<std::uint8_t>(bl);
                p[1] = static_cast<std::uint8_t>(g);
                p[2] = static_cast<std::uint8_t>(r);
                if (b == 4) p[3] = 255;
                // Goes on to the next pixel of the line, past the two-byte store below that serves
                // the 16-bit modes; the loop header still advances p.
                continue;
            }
            p[0] = static_cast<std::uint8_t>(packed);
            p[1] = static_cast<std::uint8_t>(packed >> 8);
        }
        // Padding bytes are stepped over and keep what video memory held there.
        p += std::size_t(info.line_pad) * b;
    }
    return true;
}

}  // namespace korvid::render
