#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvid::render {

// Framebuffer pixel modes.
inline constexpr std::uint32_t framebuffer_rgb555 = 0;
inline constexpr std::uint32_t framebuffer_rgb565 = 1;
inline constexpr std::uint32_t framebuffer_rgb888 = 2;
inline constexpr std::uint32_t framebuffer_argb8888 = 3;
inline constexpr std::uint32_t framebuffer_argb4444 = 4;

// A framebuffer in video memory, decoded from the FB_R_* (display) or FB_W_* (render target)
// registers. The address is a byte offset in the linear video-memory array.
struct FramebufferInfo {
    std::uint32_t address = 0;
    std::uint32_t width = 640;
    std::uint32_t height = 480;
    std::uint32_t line_pad = 0;  // pixels skipped after each line
    std::uint32_t mode = framebuffer_rgb565;
    std::uint32_t concat = 0;  // fills the low bits of 5- and 6-bit channels on read-out
    bool enabled = false;
};

// "RGB555" ... "ARGB4444"; "unknown" for other values.
const char* framebuffer_mode_name(std::uint32_t mode);
// 2, 3 or 4; 0 for an unknown mode.
std::uint32_t framebuffer_bytes_per_pixel(std::uint32_t mode);

// "640x480 RGB565 at 0x200000, stride +0 (display off)".
std::string describe_framebuffer(const FramebufferInfo& info);

// The displayed framebuffer from FB_R_CTRL, FB_R_SOF1 and FB_R_SIZE (`pvr_regs` is the
// 2048-word register block). The record is filled either way; false for a width above 1024 or
// a missing register block.
bool decode_display_framebuffer(const std::uint32_t* pvr_regs, FramebufferInfo& info);

// The framebuffer's pixels as RGBA (red in bits 7-0, alpha 255), row by row. False, with
// `pixels` untouched, when it does not lie wholly inside video memory.
bool read_framebuffer(const FramebufferInfo& info, const std::uint8_t* vram,
                      std::uint64_t vram_size, std::vector<std::uint32_t>& pixels);

// The render target from FB_W_CTRL, FB_W_SOF1, FB_W_LINESTRIDE and the clip registers; the
// display size stands in when the clip registers give none.
bool decode_writeback_framebuffer(const std::uint32_t* pvr_regs, std::uint32_t display_width,
                                  std::uint32_t display_height, FramebufferInfo& info);

// Packs a width x height RGBA image into the framebuffer, resized to its size by nearest
// pixel. False, with nothing written, when the image is empty or the framebuffer does not lie
// wholly inside video memory.
bool write_framebuffer(const FramebufferInfo& info, const std::uint32_t* rgba, std::uint32_t width,
                       std::uint32_t height, std::uint8_t* vram, std::uint64_t vram_size);

}  // namespace korvid::render
