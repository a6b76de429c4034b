#pragma once

// A 5 x 7 bitmap font in 6 x 8 cells and an alpha-blended rectangle fill on CPU pixel buffers
// of 32-bit words (alpha in bits 31-24).

#include <cstdint>
#include <string_view>

namespace korvid::render {

struct TextStyle {
    std::uint32_t colour = 0xFFFFFFFF;
    std::uint32_t backdrop = 0;  // 0: no box behind the text
    std::int32_t scale = 1;
};

std::int32_t text_width(std::string_view text, std::int32_t scale);
std::int32_t text_height(std::int32_t scale);
void fill_rect(std::uint32_t* pixels, std::int32_t stride, std::int32_t width, std::int32_t height,
               std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
               std::uint32_t colour);
// (x, y) is the top-left corner of the first character cell.
void draw_text(std::uint32_t* pixels, std::int32_t stride, std::int32_t width, std::int32_t height,
               std::int32_t x, std::int32_t y, std::string_view text, const TextStyle& style);

}  // namespace korvid::render
