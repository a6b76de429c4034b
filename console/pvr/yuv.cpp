/*
 * Converts one buffered macroblock from separate U, V and Y blocks into 16 rows of packed UYVY
 * texels in texture memory, then advances the macroblock counter that places the next one.
 */
#include "console/pvr/core.h"

namespace korvid::pvr {

namespace {

// Macroblock layout: U 8x8, V 8x8, then the four 8x8 Y blocks TL, TR, BL, BR.
constexpr std::uint32_t u_plane = 0;
constexpr std::uint32_t v_plane = 64;
constexpr std::uint32_t y_plane = 128;
constexpr std::uint32_t y_block_bytes = 64;
constexpr std::uint32_t row_bytes = 32;  // 16 UYVY texels

}  // namespace

void Core::yuv_block() {
    std::uint32_t ctrl = regs[reg::ta_yuv_tex_ctrl >> 2];
    std::uint32_t u_blocks = (ctrl & 0x3F) + 1;
    std::uint32_t v_blocks = ((ctrl >> 8) & 0x3F) + 1;
    // With ctrl 0x0103 the grid is 4 by 2, so macroblock 5 has x 1 and y 1 and starts 32 + 16 *
    // 128 = 2080 bytes after the base.
    std::uint32_t x = yuv_macroblock % u_blocks;
    std::uint32_t y = (yuv_macroblock / u_blocks) % v_blocks;
    std::uint32_t pitch = u_blocks * row_bytes;
    std::uint32_t start =
        (regs[reg::ta_yuv_tex_base >> 2] & 0x00FFFFF8) + x * row_bytes + y * 16 * pitch;

    for (std::uint32_t r = 0; r < 16; ++r) {
        // Two rows share one chroma line: rows 6 and 7 both use offset 24.
        std::uint32_t c = (r / 2) * 8;
        std::uint32_t top = r < 8 ? 0 : 2;
        const std::uint8_t* left = &yuv_buffer[y_plane + top * y_block_bytes + (r % 8) * 8];
        const std::uint8_t* right = left + y_block_bytes;
        std::uint32_t row = start + r * pitch;
        for (std::uint32_t k = 0; k < 8; ++k) {
            const std::uint8_t* luma = k < 4 ? left + 2 * k : right + 2 * (k - 4);
            std::uint32_t word =
                std::uint32_t{yuv_buffer[u_plane + c + k]} | std::uint32_t{luma[0]} << 8 |
                std::uint32_t{yuv_buffer[v_plane + c + k]} << 16 | std::uint32_t{luma[1]} << 24;
            // The mask wraps the address within 16 MB.
            memory.write32(reg::vram64_base | ((row + 4 * k) & 0x00FFFFFF), word);
            ++texture_words;
        }
    }

    std::uint32_t next = yuv_macroblock + 1;
    // After the last macroblock the count restarts at the first.
    if (next >= u_blocks * v_blocks) next = 0;
    yuv_macroblock = next;
    regs[reg::ta_yuv_tex_cnt >> 2] = next;
}

}  // namespace korvid::pvr
