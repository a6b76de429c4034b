/*
 * Checks the texture decoder against a small second model of the texel formats, written from their
 * bit layouts. The first tests cover control words, sizes, mipmap offsets, texel order, palettes
 * and YUV with literal numbers. TextureFixture then ties the parts together: a row's control words
 * become a TextureInfo, random data is laid out in video memory to match it, and decode_texture
 * must return the image the model predicts. The last tests pass textures that cannot be decoded
 * and pin down both the false result and what is left in the output vector.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "render/texture/texture.h"
#include "tests/support/render/texture_writer.h"

namespace korvid::render {
namespace {

using test::twiddled_index;

constexpr std::uint32_t vram_bytes = 0x800000;

// Red lands in the lowest byte and alpha in the highest, so opaque red is 0xFF0000FF. Nothing is
// masked here: each argument must already be 0 to 255, or it spills into the next channel.
std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}
// Widens 5 bits to 8 by refilling the low bits from the top ones, so that both ends of the range
// are reached: 31 gives 248 + 7 = 255, and 16 gives 128 + 4 = 132.
std::uint32_t five(std::uint32_t c) {
    return c * 8 + c / 4;
}
// The same widening for 6-bit green: 63 gives 252 + 3 = 255.
std::uint32_t six(std::uint32_t c) {
    return c * 4 + c / 16;
}

// 16-bit texels and palette entries to RGBA, from the formats' bit layouts.
std::uint32_t model_1555(std::uint32_t t) {
    return rgba(five(t >> 10 & 31), five(t >> 5 & 31), five(t & 31), t & 0x8000 ? 255 : 0);
}
std::uint32_t model_565(std::uint32_t t) {
    return rgba(five(t >> 11 & 31), six(t >> 5 & 63), five(t & 31), 255);
}
std::uint32_t model_4444(std::uint32_t t) {
    // Multiplying by 17 repeats the four bits in both halves of the byte, so 0xA becomes 0xAA and
    // 15 becomes 255.
    return rgba((t >> 8 & 15) * 17, (t >> 4 & 15) * 17, (t & 15) * 17, (t >> 12 & 15) * 17);
}
std::uint32_t model_palette(std::uint32_t entry, std::uint32_t palette_format) {
    switch (palette_format) {
        case 0:
            return model_1555(entry & 0xFFFF);
        case 1:
            return model_565(entry & 0xFFFF);
        case 2:
            return model_4444(entry & 0xFFFF);
        default:
            // A 32-bit entry holds alpha, red, green, blue from the top down, so red and blue
            // trade places on the way to RGBA while green and alpha stay put.
            return rgba(entry >> 16 & 255, entry >> 8 & 255, entry & 255, entry >> 24);
    }
}

int clamp255(int v) {
    return std::min(255, std::max(0, v));
}

// Row-ordered 16-bit texels to RGBA; YUV texels come in horizontal pairs.
std::vector<std::uint32_t> model_texels(std::uint32_t format, const std::vector<std::uint16_t>& t,
                                        std::uint32_t width, std::uint32_t height) {
    // Starts at zero because a format without a case below leaves its texels untouched.
    std::vector<std::uint32_t> out(t.size(), 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            switch (format) {
                case texture_1555:
                    out[i] = model_1555(t[i]);
                    break;
                case texture_565:
                    out[i] = model_565(t[i]);
                    break;
                case texture_4444:
                    out[i] = model_4444(t[i]);
                    break;
                case texture_bump:
                    out[i] = rgba(128, 128, 255, 255);
                    break;
                case texture_yuv422: {
                    // The pair is found from x, so it starts afresh on each row. The width must be
                    // even for YUV: with an odd one, the last texel of a row would look for its
                    // partner beyond the row.
                    const std::size_t left = i - (x & 1);
                    // Both texels of a pair share one colour: U is the low byte of the left texel
                    // and V the low byte of the right, each centred on 128. Only the luma in the
                    // high byte is a texel's own.
                    const int u = (t[left] & 255) - 128, v = (t[left + 1] & 255) - 128;
                    const int luma = t[i] >> 8;
                    // The products are formed before the divisions, which truncate toward zero,
                    // and the order matters for exact results. With luma 200, u 127 and v 0, green
                    // is 200 - 1397 / 32 = 157, and blue is 200 + 218 = 418, clamped to 255.
                    out[i] =
                        rgba(clamp255(luma + 11 * v / 8), clamp255(luma - (11 * u + 22 * v) / 32),
                             clamp255(luma + 110 * u / 64), 255);
                    break;
                }
            }
        }
    }
    return out;
}

// Bytes before a mipmapped texture's top level: the smaller levels, smallest first.
std::uint32_t model_mip_offset(const TextureInfo& info) {
    // The sum below uses the width alone, since mipmapped textures are square. For a width of 8
    // the smaller levels hold 1 + 4 + 16 = 21 texels.
    if (!info.mipmapped) return 0;
    std::uint32_t area = 0;
    for (std::uint32_t w = 1; w < info.width; w *= 2) area += w * w;
    // A VQ index byte covers 2x2 texels, and the 1x1 level still takes a whole byte. For a width
    // of 8 that is 21 / 4 + 1 = 6 bytes, counted from the end of the codebook rather than from the
    // texture's address.
    if (info.vq) return area / 4 + 1;
    const std::uint32_t bits = info.format == texture_pal4   ? 4
                               : info.format == texture_pal8 ? 8
                                                             : 16;
    // Three texels of padding come before the 1x1 level, whatever the depth. A width of 8 gives 24
    // texels: 48 bytes at 16 bits, 24 at 8 bits and 12 at 4 bits.
    return (area + 3) * bits / 8;
}

// Fields a row leaves out of want keep TextureInfo's defaults and are compared all the same. For a
// row with ok false, want is not looked at.
struct WordsCase {
    std::string name;
    std::uint32_t tcw, tsp, stride;
    bool ok;
    TextureInfo want;
};

// GoogleTest finds this overload through the row's namespace and prints the name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const WordsCase& row, std::ostream* os) {
    *os << row.name;
}

class TextureWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(TextureWords, DecodeIntoTextureInfo) {
    const WordsCase& c = GetParam();
    TextureInfo info;
    EXPECT_EQ(decode_texture_words(c.tcw, c.tsp, c.stride, info), c.ok);
    if (!c.ok) return;
    EXPECT_EQ(info.address, c.want.address);
    EXPECT_EQ(info.width, c.want.width);
    EXPECT_EQ(info.height, c.want.height);
    EXPECT_EQ(info.format, c.want.format);
    EXPECT_EQ(info.twiddled, c.want.twiddled);
    EXPECT_EQ(info.vq, c.want.vq);
    EXPECT_EQ(info.mipmapped, c.want.mipmapped);
    EXPECT_EQ(info.stride_select, c.want.stride_select);
    EXPECT_EQ(info.palette_base, c.want.palette_base);
}

// The size word holds the width code in bits 5-3 and the height code in bits 2-0, each meaning 8
// << code. In the first row 0x08 gives 16x8, while 0x10000100 gives format 2 and address 0x100 * 8
// = 0x800. Palette formats reuse the scan and stride bits as part of their selector: 0x2DE00000
// has 47 in bits 26-21, hence base 752, and stays twiddled although bit 26 is set.
INSTANTIATE_TEST_SUITE_P(
    Texture, TextureWords,
    ::testing::Values(
        WordsCase{"Twiddled4444",
                  0x10000100,
                  0x08,
                  0,
                  true,
                  {.address = 0x800, .width = 16, .height = 8, .format = texture_4444}},
        WordsCase{
            "Linear565",
            0x0C000010,
            0x12,
            0,
            true,
            {.address = 0x80, .width = 32, .height = 32, .format = texture_565, .twiddled = false}},
        WordsCase{"StrideTakesTheFramesStride",
                  0x0A000000,
                  0x3F,
                  320,
                  true,
                  {.width = 320,
                   .height = 1024,
                   .format = texture_565,
                   .twiddled = false,
                   .stride_select = true}},
        WordsCase{"StrideOfZeroKeepsThePowerOfTwo",
                  0x02000000,
                  0x00,
                  0,
                  true,
                  {.width = 8, .height = 8, .twiddled = false, .stride_select = true}},
        WordsCase{"Pal8StrideBitSelectsAPalette",
                  0x32000000,
                  0x09,
                  320,
                  true,
                  {.width = 16,
                   .height = 16,
                   .format = texture_pal8,
                   .stride_select = true,
                   .palette_base = 256}},
        WordsCase{"Pal4SelectorTimesSixteen",
                  0x2DE00000,
                  0x00,
                  0,
                  true,
                  {.format = texture_pal4, .stride_select = false, .palette_base = 47 * 16}},
        WordsCase{"VqIsTwiddledWhateverTheScanBit",
                  0x44000001,
                  0x1B,
                  320,
                  true,
                  {.address = 8, .width = 64, .height = 64, .format = texture_1555, .vq = true}},
        WordsCase{"MipmappedTakesTheWidthAsHeight",
                  0x80000000,
                  0x18,
                  0,
                  true,
                  {.width = 64, .height = 64, .mipmapped = true}},
        WordsCase{"ReservedFormatIsRejected", 0x38000000, 0x00, 0, false, {}},
        WordsCase{"StrideAboveTheLargestWidthIsRejected", 0x02000000, 0x00, 2048, false, {}}),
    [](const auto& info) { return info.param.name; });

TEST(Texture, VideoMemorySizes) {
    EXPECT_EQ((TextureInfo{.width = 64, .height = 64, .format = texture_565, .mipmapped = true})
                  .vram_size(),
              10924u);
    // 2048 bytes of codebook plus one index byte for each 2x2 block, 128 * 128 = 16384.
    EXPECT_EQ((TextureInfo{.width = 256, .height = 256, .vq = true}).vram_size(), 18432u);
    EXPECT_EQ((TextureInfo{.width = 32, .height = 16, .format = texture_pal4}).vram_size(), 256u);
    EXPECT_EQ((TextureInfo{.width = 32, .height = 16, .format = texture_pal8}).vram_size(), 512u);
    EXPECT_EQ((TextureInfo{.width = 32, .height = 16, .format = texture_yuv422}).vram_size(),
              1024u);
    EXPECT_EQ((TextureInfo{.format = texture_reserved}).vram_size(), 0u);
}

// The numbers are written out here rather than taken from model_mip_offset, so they check the
// decoder's arithmetic on its own. A 1x1 texture has no smaller level but still starts after the
// three padding texels, at byte 6.
TEST(Texture, MipLevelOffsets) {
    EXPECT_EQ(mip_level_offset({.width = 8, .height = 8, .mipmapped = true}), 48u);
    EXPECT_EQ(mip_level_offset({.width = 8, .height = 8, .vq = true, .mipmapped = true}), 6u);
    EXPECT_EQ(mip_level_offset({.width = 8, .format = texture_pal4, .mipmapped = true}), 12u);
    EXPECT_EQ(mip_level_offset({.width = 8, .format = texture_pal8, .mipmapped = true}), 24u);
    EXPECT_EQ(mip_level_offset({.width = 1, .height = 1, .mipmapped = true}), 6u);
    EXPECT_EQ(mip_level_offset({.width = 8, .height = 8}), 0u);
}

// Y takes bit 0 of the index and x takes bit 1. Once the shorter side runs out of bits, the longer
// side's remaining bits go on top, so a 16x8 texture is two 8x8 squares of 64 texels, one after
// the other.
TEST(Texture, TwiddledOrderInterleavesYThenX) {
    EXPECT_EQ(twiddled_index(1, 0, 8, 8), 2u);
    EXPECT_EQ(twiddled_index(0, 1, 8, 8), 1u);
    EXPECT_EQ(twiddled_index(8, 0, 16, 8), 64u);
    EXPECT_EQ(twiddled_index(0, 8, 8, 16), 64u);

    // The decoder agrees: a marked texel at index 64 of a 16x8 texture shows at (8, 0).
    std::vector<std::uint8_t> vram(4096, 0);
    // Index 64 is byte 128. The other texels are zero, which 565 shows as opaque black, so a
    // marked texel in the wrong place fails twice.
    test::put16(vram, 64 * 2, 0xFFFF);
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(decode_texture({.width = 16, .height = 8, .format = texture_565}, vram.data(),
                               vram.size(), nullptr, pixels));
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            EXPECT_EQ(pixels[y * 16 + x], (x == 8 && y == 0) ? 0xFFFFFFFFu : 0xFF000000u)
                << x << "," << y;
        }
    }
}

TEST(Texture, Descriptions) {
    TextureInfo info;
    ASSERT_TRUE(decode_texture_words(0x10000100, 0x08, 0, info));
    EXPECT_EQ(describe_texture(info), "16x8 4444 twiddled at 0x000800");
    // Filled in by hand because decode_texture_words reports VQ textures as twiddled and would not
    // produce this mix of linear and VQ.
    info = {.address = 0x123456,
            .width = 256,
            .height = 256,
            .format = texture_pal8,
            .twiddled = false,
            .vq = true,
            .mipmapped = true};
    EXPECT_EQ(describe_texture(info), "256x256 pal8 linear vq mipmapped at 0x123456");
}

// Size word 0x20 means 128 wide, so a stride of 512 wrongly applied in the last three lines would
// give 0.25 instead of 1.
TEST(Texture, StrideUScale) {
    EXPECT_EQ(stride_u_scale(0x02000000, 0x28, 512), 0.5f);  // 256 wide over a 512 stride
    EXPECT_EQ(stride_u_scale(0x02000000, 0x20, 0), 1.0f);
    EXPECT_EQ(stride_u_scale(0x00000000, 0x20, 512), 1.0f);  // not a stride texture
    EXPECT_EQ(stride_u_scale(0x42000000, 0x20, 512), 1.0f);  // VQ
    EXPECT_EQ(stride_u_scale(0x32000000, 0x20, 512), 1.0f);  // palette
}

TEST(Texture, PaletteFormats) {
    std::array<std::uint32_t, palette_size> ram{}, out{};
    std::mt19937 rng(7);
    // All 32 bits are random, so the upper half of an entry is filled even for the 16-bit formats,
    // which must ignore it.
    for (std::uint32_t& e : ram) e = rng();
    for (std::uint32_t format = 0; format < 4; ++format) {
        convert_palette(ram.data(), format, out.data());
        for (std::uint32_t i = 0; i < palette_size; ++i) {
            ASSERT_EQ(out[i], model_palette(ram[i], format))
                << "format " << format << " entry " << i;
        }
    }
    // A literal entry checks the channel order without relying on the model.
    ram[0] = 0x80FF4010;
    convert_palette(ram.data(), palette_8888, out.data());
    EXPECT_EQ(out[0], 0x801040FFu);
}

// In the third case u is -128, v is 127 and luma is 16: red is 16 + 174 = 190, while green at 16 -
// 43 and blue at 16 - 220 both clamp to 0.
TEST(Texture, YuvPairs) {
    struct Case {
        std::uint16_t first, second;
        std::uint32_t left, right;
    };
    const Case cases[] = {
        {0x5080, 0xA080, rgba(0x50, 0x50, 0x50, 255), rgba(0xA0, 0xA0, 0xA0, 255)},  // grey
        {0xC8FF, 0xC880, rgba(200, 157, 255, 255), rgba(200, 157, 255, 255)},        // blue clamps
        {0x1000, 0x10FF, rgba(190, 0, 0, 255), rgba(190, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        const std::uint16_t texels[2] = {c.first, c.second};
        std::uint32_t out[2];
        convert_texels(texture_yuv422, texels, 2, 1, out);
        EXPECT_EQ(out[0], c.left) << std::hex << c.first;
        EXPECT_EQ(out[1], c.right) << std::hex << c.first;
    }
    // A single YUV texel has no partner to take V from, so the result is 0. The output starts out
    // nonzero to show that it really is written.
    const std::uint16_t one = 0x8080;
    std::uint32_t narrow = 0x12345678;
    convert_texels(texture_yuv422, &one, 1, 1, &narrow);
    EXPECT_EQ(narrow, 0u);
}

// Every format and layout, from random texels written the console's way.
struct FixtureCase {
    std::string name;
    std::uint32_t tcw, tsp, stride;
    std::uint32_t palette_format = 0;
};

void PrintTo(const FixtureCase& row, std::ostream* os) {
    *os << row.name;
}

class TextureFixture : public ::testing::TestWithParam<FixtureCase> {};

// Control words are decoded first, and everything after follows the resulting info: where the data
// goes, how it is laid out and how large the image is. Each branch fills expected in row order,
// whichever order the memory uses.
TEST_P(TextureFixture, DecodesTexelForTexel) {
    const FixtureCase& c = GetParam();
    TextureInfo info;
    ASSERT_TRUE(decode_texture_words(c.tcw, c.tsp, c.stride, info));
    // Seeding from the name gives each row its own data, and the same data on every run with the
    // same standard library.
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(c.name)));
    std::vector<std::uint8_t> vram(vram_bytes, 0);
    const std::uint32_t w = info.width, h = info.height;
    const std::size_t n = std::size_t(w) * h;

    std::array<std::uint32_t, palette_size> ram{}, palette{};
    for (std::uint32_t& e : ram) e = rng();
    convert_palette(ram.data(), c.palette_format, palette.data());
    // Looks up the raw palette memory through the model, not the converted palette, so an error in
    // convert_palette also shows up as wrong pixels.
    auto palette_colour = [&](std::uint32_t index) {
        return model_palette(ram[info.palette_base + index], c.palette_format);
    };

    const bool pal4 = info.format == texture_pal4, pal8 = info.format == texture_pal8;
    std::vector<std::uint32_t> expected(n);
    // Where the top level starts. For VQ this does not yet count the codebook, which is added
    // below.
    const std::uint32_t level = info.address + model_mip_offset(info);
    if (info.vq) {
        // Random codebook and indices; each texel is read back through the twiddled order.
        for (std::uint32_t i = 0; i < vq_codebook_bytes; ++i) vram[info.address + i] = rng() & 255;
        // A codebook entry is always 8 bytes, so the number of texels it covers depends on their
        // depth: 16 at 4 bits, 8 at 8 bits and 4 at 16 bits.
        const unsigned per_block = pal4 ? 16 : pal8 ? 8 : 4;
        const std::uint32_t indices = level + vq_codebook_bytes;
        for (std::size_t i = 0; i < n / per_block; ++i) vram[indices + i] = rng() & 255;
        std::vector<std::uint16_t> texels(n);
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t m = twiddled_index(x, y, w, h);
                // The twiddled index splits into a block and a place inside it. With 4 texels to a
                // block, index 6 uses index byte 1 and the texel at bytes 4 and 5 of that entry.
                const std::uint8_t* entry = &vram[info.address + vram[indices + m / per_block] * 8];
                const std::uint32_t within = m % per_block;
                if (pal4) {
                    // The low half of a byte is the earlier texel.
                    const std::uint8_t byte = entry[within / 2];
                    expected[y * w + x] = palette_colour(within % 2 ? byte >> 4 : byte & 15);
                } else if (pal8) {
                    expected[y * w + x] = palette_colour(entry[within]);
                } else {
                    texels[y * w + x] =
                        static_cast<std::uint16_t>(entry[within * 2] | entry[within * 2 + 1] << 8);
                }
            }
        }
        // Left until the whole image is gathered, since a YUV texel needs its neighbour. Palette
        // textures already have their colours from the loop.
        if (!pal4 && !pal8) expected = model_texels(info.format, texels, w, h);
    } else if (pal4 || pal8) {
        std::vector<std::uint8_t> indices(n);
        // Kept to 0-15 for pal4 because two indices share a byte.
        for (auto& i : indices) i = static_cast<std::uint8_t>(rng() & (pal4 ? 15 : 255));
        if (pal4) {
            test::write_pal4(vram, level, w, h, info.twiddled, indices);
        } else {
            test::write_pal8(vram, level, w, h, info.twiddled, indices);
        }
        for (std::size_t i = 0; i < n; ++i) expected[i] = palette_colour(indices[i]);
    } else {
        std::vector<std::uint16_t> texels(n);
        for (auto& t : texels) t = static_cast<std::uint16_t>(rng());
        test::write_texels16(vram, level, w, h, info.twiddled, texels);
        expected = model_texels(info.format, texels, w, h);
    }

    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(decode_texture(info, vram.data(), vram.size(), palette.data(), pixels));
    ASSERT_EQ(pixels.size(), n);
    // Counts all mismatches but remembers just the first, so one failure message covers a large
    // image. With no mismatch, first stays at n, which is past the end, and the message tests for
    // that before indexing.
    std::size_t wrong = 0, first = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (pixels[i] != expected[i] && wrong++ == 0) first = i;
    }
    EXPECT_EQ(wrong, 0u) << "first at (" << first % w << ", " << first / w << "): got " << std::hex
                         << (first < n ? pixels[first] : 0) << ", want "
                         << (first < n ? expected[first] : 0);
}

// Texture control words: format in bits 29-27, address / 8 in bits 20-0.
constexpr std::uint32_t fmt(std::uint32_t f) {
    // f must be 0 to 7, as an 8 would set bit 30, the VQ bit.
    return f << 27;
}
constexpr std::uint32_t at_4k = 0x1000 / 8;
// Use linear and stride_bit with the non-palette formats only. In a palette word the same bits
// belong to the selector, so 1u << 25 in a pal8 row picks the palette at 256.
constexpr std::uint32_t linear = 1u << 26, stride_bit = 1u << 25, vq = 1u << 30, mip = 1u << 31;

INSTANTIATE_TEST_SUITE_P(
    Texture, TextureFixture,
    ::testing::Values(FixtureCase{"Twiddled1555", fmt(0) | at_4k, 0x12, 0},
                      FixtureCase{"Twiddled565Wide", fmt(1) | at_4k, 0x20, 0},
                      FixtureCase{"Twiddled4444Tall", fmt(2) | at_4k, 0x04, 0},
                      FixtureCase{"TwiddledYuv", fmt(3) | at_4k, 0x09, 0},
                      FixtureCase{"TwiddledBump", fmt(4) | at_4k, 0x00, 0},
                      FixtureCase{"Linear1555", fmt(0) | linear | at_4k, 0x13, 0},
                      FixtureCase{"Linear565", fmt(1) | linear | at_4k, 0x2A, 0},
                      FixtureCase{"LinearYuv", fmt(3) | linear | at_4k, 0x1B, 0},
                      FixtureCase{"Stride4444", fmt(2) | stride_bit | at_4k, 0x3A, 320},
                      FixtureCase{"Mipmapped565", fmt(1) | mip | at_4k, 0x1B, 0},
                      FixtureCase{"Vq565", fmt(1) | vq | at_4k, 0x1B, 0},
                      FixtureCase{"Vq1555Wide", fmt(0) | vq | at_4k, 0x21, 0},
                      FixtureCase{"Vq4444Mipmapped", fmt(2) | vq | mip | at_4k, 0x24, 0},
                      FixtureCase{"Pal4Argb1555", fmt(5) | (5u << 21) | at_4k, 0x12, 0, 0},
                      FixtureCase{"Pal4Rgb565", fmt(5) | (63u << 21) | at_4k, 0x1A, 0, 1},
                      FixtureCase{"Pal4Argb4444", fmt(5) | at_4k, 0x09, 0, 2},
                      FixtureCase{"Pal4Argb8888Mipmapped", fmt(5) | mip | (17u << 21) | at_4k, 0x24,
                                  0, 3},
                      FixtureCase{"Pal8Argb1555", fmt(6) | (1u << 25) | at_4k, 0x12, 0, 0},
                      FixtureCase{"Pal8Rgb565", fmt(6) | (3u << 25) | at_4k, 0x2B, 0, 1},
                      FixtureCase{"Pal8Argb4444Mipmapped", fmt(6) | mip | at_4k, 0x1B, 0, 2},
                      FixtureCase{"Pal8Argb8888", fmt(6) | (2u << 25) | at_4k, 0x11, 0, 3},
                      FixtureCase{"VqPal4", fmt(5) | vq | (9u << 21) | at_4k, 0x1B, 0, 3},
                      FixtureCase{"VqPal8", fmt(6) | vq | (1u << 25) | at_4k, 0x12, 0, 1}),
    [](const auto& info) { return info.param.name; });

// Textures whose data does not fit: false and an all-zero image of the full size.
struct OutOfRangeCase {
    std::string name;
    TextureInfo info;
};

void PrintTo(const OutOfRangeCase& row, std::ostream* os) {
    *os << row.name;
}

class TexturePastTheEnd : public ::testing::TestWithParam<OutOfRangeCase> {};

// Memory and palette are all ones, so a single decoded texel would be nonzero. The output starts
// with three sevens to show that it is both resized and cleared.
TEST_P(TexturePastTheEnd, GivesAZeroImage) {
    const TextureInfo& info = GetParam().info;
    std::vector<std::uint8_t> vram(vram_bytes, 0xFF);
    std::array<std::uint32_t, palette_size> palette;
    palette.fill(0xFFFFFFFF);
    std::vector<std::uint32_t> pixels(3, 7);
    EXPECT_FALSE(decode_texture(info, vram.data(), vram.size(), palette.data(), pixels));
    EXPECT_EQ(pixels.size(), std::size_t(info.width) * info.height);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == 0; }));
}

constexpr std::uint32_t end = vram_bytes;

// Most rows miss by a byte or two: 8x8 at 16 bits needs 128 bytes and gets 126, pal8 gets 63 of
// 64, and the VQ indices get 15 of 16. The mipmapped row has room for 128 bytes, but its top level
// starts 48 bytes in. A 1x1 VQ texture still needs one index byte, though 1 / 4 rounds to 0. The
// 12x8 one fits easily and fails on its width alone.
INSTANTIATE_TEST_SUITE_P(
    Texture, TexturePastTheEnd,
    ::testing::Values(
        OutOfRangeCase{"SixteenBit", {.address = end - 8 * 8 * 2 + 2, .width = 8, .height = 8}},
        OutOfRangeCase{"SixteenBitMipLevel",
                       {.address = end - 8 * 8 * 2, .width = 8, .height = 8, .mipmapped = true}},
        OutOfRangeCase{"Pal8",
                       {.address = end - 63, .width = 8, .height = 8, .format = texture_pal8}},
        OutOfRangeCase{"Pal4",
                       {.address = end - 31, .width = 8, .height = 8, .format = texture_pal4}},
        OutOfRangeCase{"VqCodebook", {.address = end - 2047, .width = 8, .height = 8, .vq = true}},
        OutOfRangeCase{"VqIndices",
                       {.address = end - 2048 - 15, .width = 8, .height = 8, .vq = true}},
        OutOfRangeCase{"SmallestVqLevelNeedsItsIndexByte",
                       {.address = end - 2048, .width = 1, .height = 1, .vq = true}},
        OutOfRangeCase{"Reserved",
                       {.address = 0, .width = 8, .height = 8, .format = texture_reserved}},
        OutOfRangeCase{"TwiddledSizeNotAPowerOfTwo", {.address = 0, .width = 12, .height = 8}}),
    [](const auto& info) { return info.param.name; });

// The size comes from TextureInfo's default of 8x8: a failed decode still leaves a full-sized
// image.
TEST(Texture, PaletteTextureWithoutAPaletteFails) {
    std::vector<std::uint8_t> vram(4096, 1);
    std::vector<std::uint32_t> pixels;
    EXPECT_FALSE(
        decode_texture({.format = texture_pal8}, vram.data(), vram.size(), nullptr, pixels));
    EXPECT_EQ(pixels.size(), 64u);
}

// The area is 2^32 texels, which wraps to 0 in 32-bit arithmetic. Unlike the failures above, this
// one empties the output instead of sizing it to the texture.
TEST(Texture, ImpossibleSizesGiveNoImage) {
    std::vector<std::uint8_t> vram(4096, 1);
    std::vector<std::uint32_t> pixels(5);
    EXPECT_FALSE(decode_texture({.width = 0x10000, .height = 0x10000, .twiddled = false},
                                vram.data(), vram.size(), nullptr, pixels));
    EXPECT_TRUE(pixels.empty());
}

}  // namespace
}  // namespace korvid::render
