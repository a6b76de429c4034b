/*
 * Draws rectangles and bitmap text into small in-memory pixel buffers and compares the pixels with
 * values worked out by hand. The rectangle tests fix the blending arithmetic and the clipping on
 * their own. The text tests then cover sizes, glyph shapes, scale, backdrop and clipping. Glyph
 * shapes are read back by cell_rows, which turns a drawn cell into the same row-of-bits form as
 * the expected table, so the two can be compared directly.
 */
#include "window/bindings_screen/bitmap_font.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/gtest/row_names.h"

namespace korvid::render {
namespace {

constexpr uint32_t white = 0xffffffff;
constexpr uint32_t black = 0xff000000;

// The stride is counted in pixels, and 0 makes it equal to the width. Members are initialised in
// declaration order and pixels is sized from stride, so stride must stay declared before pixels.
struct Buffer {
    Buffer(uint32_t w, uint32_t h, uint32_t fill, uint32_t s = 0)
        : width(w), height(h), stride(s ? s : w), pixels(size_t(stride) * h, fill) {}
    // There is no bounds check against width. A test can therefore pass x from width up to stride
    // - 1 to look at the padding at the end of a row.
    uint32_t& at(uint32_t x, uint32_t y) { return pixels[size_t(y) * stride + x]; }
    uint32_t width, height, stride;
    std::vector<uint32_t> pixels;
};

struct BlendCase {
    const char* name;
    uint32_t old;
    uint32_t colour;
    uint32_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints its name rather
// than the raw bytes of the struct.
void PrintTo(const BlendCase& c, std::ostream* os) {
    *os << c.name;
}

class FillBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(FillBlend, OnePixel) {
    const BlendCase& c = GetParam();
    Buffer b(1, 1, c.old);
    fill_rect(b.pixels.data(), b.stride, 1, 1, 0, 0, 1, 1, c.colour);
    EXPECT_EQ(b.at(0, 0), c.expected) << std::hex << b.at(0, 0);
}

// Each channel comes out as (new x alpha + old x (255 - alpha) + 127) / 255. With alpha 0x80 over
// 0, red is (255 x 128 + 127) / 255 = 128, or 0x80. With alpha 1 over 0x10 it is (255 + 16 x 254 +
// 127) / 255 = 17, or 0x11. The alpha 0 case also shows that the old alpha byte, 0x12, survives
// when nothing is blended.
INSTANTIATE_TEST_SUITE_P(
    Colours, FillBlend,
    ::testing::Values(
        // (255 x 75 + 127) / 255
        BlendCase{"black backdrop over white", white, 0xb4000000, 0xff4b4b4b},
        BlendCase{"alpha forced opaque", 0x00000000, 0x80ff0000, 0xff800000},
        BlendCase{"alpha 0 leaves the pixel", 0x12345678, 0x00ffffff, 0x12345678},
        BlendCase{"opaque replaces", 0x12345678, 0xff2d8bee, 0xff2d8bee},
        BlendCase{"alpha 1 moves each channel by one", 0xff102030, 0x01ffffff, 0xff112131}),
    test::RowName{});

// The first rectangle spans -2 to 1 on both axes, so only the 2 x 2 corner is visible. The second
// starts at 6,7 and keeps columns 6 and 7 of the last row. The remaining calls must change
// nothing.
TEST(FillRect, ClipsToTheBufferAndItsStride) {
    Buffer b(8, 8, black, 10);
    fill_rect(b.pixels.data(), b.stride, b.width, b.height, -2, -2, 4, 4, white);
    fill_rect(b.pixels.data(), b.stride, b.width, b.height, 6, 7, 5, 5, white);
    fill_rect(b.pixels.data(), b.stride, b.width, b.height, 8, 0, 3, 3, white);   // beside it
    fill_rect(b.pixels.data(), b.stride, b.width, b.height, -9, 2, 9, 3, white);  // left of it
    fill_rect(b.pixels.data(), b.stride, b.width, b.height, 3, 3, 0, 5, white);   // no width
    fill_rect(nullptr, b.stride, b.width, b.height, 0, 0, 8, 8, white);
    for (uint32_t y = 0; y < 8; ++y) {
        // The loop runs to the stride of 10, not the width of 8, so a rectangle that spilled into
        // the two padding columns would be caught.
        for (uint32_t x = 0; x < 10; ++x) {
            const bool in = (x < 2 && y < 2) || (x >= 6 && x < 8 && y == 7);
            EXPECT_EQ(b.at(x, y), in ? white : black) << x << "," << y;
        }
    }
}

TEST(Text, Sizes) {
    // A cell is 6 columns wide, five for the glyph and one for spacing: 10 characters x 6 x 2 =
    // 120.
    EXPECT_EQ(text_width("CONTROLLER", 2), 120);
    EXPECT_EQ(text_width("a?\xc3\xa9", 1), 24);  // every byte counts
    EXPECT_EQ(text_width("ABC", 0), 0);
    // A cell is 8 rows high, seven for the glyph and one clear row: 8 x 3 = 24.
    EXPECT_EQ(text_height(3), 24);
}

// A row such as 0x0E is 01110 in five bits, so the three middle columns are set.
struct GlyphRows {
    char character;
    std::array<uint8_t, 7> rows;  // bit 4 is the leftmost column
};

// The font's bitmaps as rows of five bits.
constexpr GlyphRows font[] = {
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'%', {0x19, 0x19, 0x02, 0x04, 0x08, 0x13, 0x13}},
    {'(', {0x04, 0x08, 0x10, 0x10, 0x10, 0x08, 0x04}},
    {')', {0x04, 0x02, 0x01, 0x01, 0x01, 0x02, 0x04}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C, 0x08}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x01, 0x02, 0x02, 0x04, 0x08, 0x08, 0x10}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
    {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
    {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x01, 0x01, 0x01, 0x01, 0x11, 0x11, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x11, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x11, 0x15, 0x1B, 0x11}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
};

// The set pixels of one cell drawn at scale 1, as rows of five bits; the spacing column and the
// row below must stay clear.
std::array<uint8_t, 7> cell_rows(Buffer& b, uint32_t x0, uint32_t colour) {
    std::array<uint8_t, 7> rows{};
    for (uint32_t r = 0; r < 8; ++r) {
        for (uint32_t c = 0; c < 6; ++c) {
            // Only an exact match with the colour counts as set; a blended pixel would read as
            // clear.
            const bool set = b.at(x0 + c, r) == colour;
            if (r == 7 || c == 5) {
                // This branch also keeps r == 7 away from rows, which has only seven entries. A
                // fatal ASSERT cannot be used here because the function returns a value.
                EXPECT_FALSE(set) << "spacing at " << c << "," << r;
            } else if (set) {
                // Column 0 sets 0x10 and column 4 sets 0x01, matching the bit order of GlyphRows.
                rows[r] |= uint8_t(0x10 >> c);
            }
        }
    }
    return rows;
}

TEST(Text, EveryGlyphAtScaleOne) {
    // The loop proves only what the table lists, so the fixed count makes a dropped row fail
    // instead of quietly shrinking the test.
    ASSERT_EQ(std::size(font), 50u);
    for (const GlyphRows& g : font) {
        Buffer b(6, 8, black);
        draw_text(b.pixels.data(), b.stride, 6, 8, 0, 0, std::string(1, g.character),
                  {white, 0, 1});
        EXPECT_EQ(cell_rows(b, 0, white), g.rows) << "glyph '" << g.character << "'";
    }
    Buffer b(6, 8, black);
    draw_text(b.pixels.data(), b.stride, 6, 8, 0, 0, "A", {white, 0, 1});
    EXPECT_EQ(cell_rows(b, 0, white),
              (std::array<uint8_t, 7>{0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}));
}

TEST(Text, LowerCaseDrawsUpperCaseAndUncoveredBytesLeaveABlankCell) {
    Buffer upper(60, 8, black), lower(60, 8, black);
    draw_text(upper.pixels.data(), 60, 60, 8, 0, 0, "?_\x80\xffHI#$", {white, 0, 1});
    draw_text(lower.pixels.data(), 60, 60, 8, 0, 0, "?_\x80\xffhi#$", {white, 0, 1});
    EXPECT_EQ(upper.pixels, lower.pixels);
    for (uint32_t cell : {0u, 1u, 2u, 3u, 6u, 7u}) {
        EXPECT_EQ(cell_rows(upper, cell * 6, white), (std::array<uint8_t, 7>{})) << cell;
    }
    // Cell 4 starts at x = 4 x 6 = 24, which shows that a blank cell still advances the position.
    EXPECT_EQ(cell_rows(upper, 24, white),
              (std::array<uint8_t, 7>{0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}));
}

TEST(Text, ScaleAndBackdrop) {
    Buffer b(40, 40, black);
    draw_text(b.pixels.data(), b.stride, b.width, b.height, 10, 10, "-", {white, 0x80ffffff, 3});
    // Backdrop (x - s, y - s, s + 6s, 9s) at half strength, the bar of "-" (row 3) opaque.
    const uint32_t half = 0xff808080;
    // At scale 3 the backdrop covers x 7 to 27 and y 7 to 33. The bar is 5 x 3 = 15 pixels wide
    // from x = 10, and row 3 starts at y = 10 + 3 x 3 = 19. The later condition wins, as the text
    // is drawn over the backdrop.
    for (uint32_t y = 0; y < 40; ++y) {
        for (uint32_t x = 0; x < 40; ++x) {
            uint32_t expected = black;
            if (x >= 7 && x < 28 && y >= 7 && y < 34) expected = half;
            if (x >= 10 && x < 25 && y >= 19 && y < 22) expected = white;
            ASSERT_EQ(b.at(x, y), expected) << x << "," << y;
        }
    }
}

TEST(Text, ClippedAtTheEdgesAndNothingWithoutPixelsOrScale) {
    Buffer b(8, 8, black);
    // A cell at scale 2 is 12 pixels wide, so the second one starts at -10 + 12 = 2. Columns 0 and
    // 1 are the spacing of '8' and stay black.
    draw_text(b.pixels.data(), b.stride, 8, 8, -10, -2, "8A", {white, 0, 2});
    // '8' lies left of the buffer; 'A' starts at x = 2 with its top row (0E) above it, row 1
    // (11) at y 0..1 and its bar (1F) at y 4..5.
    EXPECT_EQ(b.at(2, 0), white);
    EXPECT_EQ(b.at(3, 1), white);
    EXPECT_EQ(b.at(4, 0), black);
    EXPECT_EQ(b.at(0, 0), black);
    EXPECT_EQ(b.at(1, 4), black);
    EXPECT_EQ(b.at(7, 5), white);
    Buffer untouched(8, 8, black);
    // The backdrop is opaque white here, so a backdrop drawn despite scale 0 would show up as well
    // as a glyph.
    draw_text(untouched.pixels.data(), 8, 8, 8, 0, 0, "A", {white, white, 0});
    draw_text(untouched.pixels.data(), 8, 8, 8, 0, 0, "", {white, white, 1});
    draw_text(nullptr, 8, 8, 8, 0, 0, "A", {white, white, 1});
    EXPECT_EQ(untouched.pixels, Buffer(8, 8, black).pixels);
}

}  // namespace
}  // namespace korvid::render
