/*
 * Draws rectangles and 5x7 text into a pixel buffer. Text is looked up byte by byte through an
 * index built at compile time from the glyph table, and each set dot becomes a small square. All
 * drawing ends in the rectangle fill, which clips to the buffer and then either overwrites or
 * blends. Nothing is kept between calls: the tables are constant and the caller owns the pixels.
 */
#include "window/bindings_screen/bitmap_font.h"

#include <algorithm>
#include <array>
#include <bit>

namespace korvid::render {

namespace {

struct Glyph {
    char character;
    std::array<const char*, 7> rows;  // '#' set, '.' clear; the leftmost column first
};

// The order is free, as make_index records each position. A new glyph needs the array size and the
// count in the static_assert raised, and its code must lie within first_code..last_code.
constexpr std::array<Glyph, 50> glyphs = {{
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'%', {"##..#", "##..#", "...#.", "..#..", ".#...", "#..##", "#..##"}},
    {'(', {"..#..", ".#...", "#....", "#....", "#....", ".#...", "..#.."}},
    {')', {"..#..", "...#.", "....#", "....#", "....#", "...#.", "..#.."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {',', {".....", ".....", ".....", ".....", ".##..", ".##..", ".#..."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'/', {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"....#", "....#", "....#", "....#", "#...#", "#...#", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
}};

constexpr int first_code = 32;
constexpr int last_code = 90;
// The 59 codes fit the 64 bits of GlyphIndex::covered; a range wider than 64 would need another
// type there.
constexpr int code_count = last_code - first_code + 1;

// Glyph of each code 32..90, and which of those codes the font covers.
struct GlyphIndex {
    // Codes without a glyph hold 0, which is also the position of the space, so `covered` has to
    // be checked before an entry is used.
    std::array<uint8_t, code_count> entry{};
    uint64_t covered = 0;
};

constexpr GlyphIndex make_index() {
    GlyphIndex index;
    for (size_t g = 0; g < glyphs.size(); ++g) {
        // 'A' is code 65, so entry 33 receives its table position 24 and bit 33 is set. A
        // character outside the range would index out of bounds and stop the build.
        const int code = glyphs[g].character - first_code;
        index.entry[size_t(code)] = uint8_t(g);
        index.covered |= uint64_t(1) << code;
    }
    return index;
}

constexpr GlyphIndex glyph_index = make_index();
// A character listed twice sets the same bit twice, so the count falls short and the build fails.
static_assert(std::popcount(glyph_index.covered) == 50);

struct Clip {
    int32_t x0, y0, x1, y1;
};

// The rectangle within the buffer, ends exclusive; empty when either range is.
bool clip(int32_t width, int32_t height, int32_t x, int32_t y, int32_t w, int32_t h, Clip& out) {
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, width);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + h, height);
    out = {std::max(x, 0), std::max(y, 0), int32_t(x1), int32_t(y1)};
    return out.x0 < out.x1 && out.y0 < out.y1;
}

// Mixes each of the three channels by alpha a, with 127 added to round to nearest: white under
// black at alpha 180 gives (255 * 75 + 127) / 255 = 75. The old pixel's alpha is ignored.
uint32_t blend(uint32_t old, uint32_t colour, uint32_t a) {
    uint32_t out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t o = (old >> shift) & 0xff;
        const uint32_t n = (colour >> shift) & 0xff;
        out |= ((o * (255 - a) + n * a + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

// Counts the blank sixth column of the last cell too: "CLOSE" at scale 2 is 60 wide.
int32_t text_width(std::string_view text, int32_t scale) {
    return 6 * scale * int32_t(text.size());
}

// Seven glyph rows and one blank row.
int32_t text_height(int32_t scale) {
    return 8 * scale;
}

void fill_rect(uint32_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x,
               int32_t y, int32_t w, int32_t h, uint32_t colour) {
    if (!pixels || w < 1 || h < 1) return;
    Clip c;
    if (!clip(width, height, x, y, w, h, c)) return;
    const uint32_t a = colour >> 24;
    if (a == 0) return;
    for (int32_t row = c.y0; row < c.y1; ++row) {
        // The stride counts pixels, not bytes. Clipping has made the row non-negative, so the
        // conversion to size_t is exact, and the product is formed at that width.
        uint32_t* line = pixels + size_t(row) * size_t(stride);
        if (a == 255) {
            std::fill(line + c.x0, line + c.x1, colour);
        } else {
            for (int32_t col = c.x0; col < c.x1; ++col) line[col] = blend(line[col], colour, a);
        }
    }
}

void draw_text(uint32_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x,
               int32_t y, std::string_view text, const TextStyle& style) {
    const int32_t s = style.scale;
    if (!pixels || s == 0 || text.empty()) return;
    if (style.backdrop != 0) {
        // The box begins one font pixel left of and above the text. Three characters at scale 1
        // give 1 + 18 = 19 columns, the last cell's blank column serving as the right margin; the
        // nine rows are one above and the cell's eight.
        fill_rect(pixels, stride, width, height, x - s, y - s, s + 6 * s * int32_t(text.size()),
                  9 * s, style.backdrop);
    }
    for (char byte : text) {
        // Without the cast, bytes from 0x80 up could turn negative. They end up beyond the table
        // instead, so a multi-byte UTF-8 character shows as one blank cell per byte.
        int code = static_cast<unsigned char>(byte);
        if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
        const int index = code - first_code;
        // The range is tested before the shift, because shifting by a negative count or by 64 and
        // more is undefined.
        if (s > 0 && index >= 0 && index < code_count && ((glyph_index.covered >> index) & 1)) {
            const Glyph& glyph = glyphs[glyph_index.entry[size_t(index)]];
            for (int r = 0; r < 7; ++r) {
                for (int col = 0; col < 5; ++col) {
                    if (glyph.rows[size_t(r)][col] != '#') continue;
                    // Each dot is clipped separately, so a character at the edge is drawn in part.
                    // The squares do not overlap, so a translucent colour blends once per pixel.
                    fill_rect(pixels, stride, width, height, x + s * col, y + s * r, s, s,
                              style.colour);
                }
            }
        }
        // The pen advances for blank cells too, which keeps the drawn text in step with
        // text_width.
        x += 6 * s;
    }
}

}  // namespace korvid::render
