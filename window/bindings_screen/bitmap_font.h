#pragma once

// A built-in 5x7 bitmap font in a 6x8 cell and an alpha-blended rectangle fill, drawn on the CPU
// into buffers of 32-bit pixels (pixel y * stride + x). A colour's top byte is its alpha; the
// three lower bytes are channels that every operation treats alike.

#include <cstdint>
#include <string_view>

namespace korvid::render {

struct TextStyle {
    uint32_t colour = 0xffffffff;
    uint32_t backdrop = 0;  // a box behind the text; 0 draws none
    int32_t scale = 1;      // buffer pixels per font pixel
};

// 6 x scale per byte, drawable or not.
int32_t text_width(std::string_view text, int32_t scale);
int32_t text_height(int32_t scale);

// Fills the rectangle, clipped to the buffer: opaque colours replace, others blend and leave
// the pixel opaque.
void fill_rect(uint32_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x,
               int32_t y, int32_t w, int32_t h, uint32_t colour);

// (x, y) is the top-left corner of the first cell. Letters draw upper case; bytes the font does
// not cover leave a blank cell.
void draw_text(uint32_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x,
               int32_t y, std::string_view text, const TextStyle& style);

}  // namespace korvid::render
