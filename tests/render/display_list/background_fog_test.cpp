/*
 * Checks how add_background turns the hardware's background plane into a four-vertex strip, and
 * how fog registers are decoded and looked up. The Background fixture builds registers and video
 * memory by hand: tag() says where the plane is and how its vertices are spaced, plane() writes
 * the control words and sets a write position, and words() continues from there, so plane() has to
 * run first. The fog tests work on a register array or a filled FogParams, the structure that
 * read_fog_registers fills and fog_factor interpolates.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "console/core/dc_memory.h"
#include "console/pvr/registers.h"
#include "render/display_list/display_list.h"
#include "render/display_list/fog.h"
#include "tests/support/render/ta_builder.h"

namespace korvid::render {
namespace {

using test::float_word;

// Video memory and registers holding one background plane, written through the 32-bit view.
class Background : public ::testing::Test {
protected:
    static constexpr std::uint32_t param_base = 0x100000;
    static constexpr std::uint32_t tag_words = 0x40;  // parameter 256 bytes past PARAM_BASE

    std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(mem::vram_size);
    std::array<std::uint32_t, pvr::reg::words> regs{};
    // Write position for words(), an address in the 32-bit view; meaningful once plane() has set
    // it.
    std::uint32_t next = 0;

    void SetUp() override {
        regs[pvr::reg::param_base / 4] = param_base;
        tag(0, 0, false);
    }
    void tag(std::uint32_t offset, std::uint32_t skip, bool shadow) {
        // The vertex offset starts at bit 0, the parameter address in words at bit 3, the skip at
        // bit 24 and the shadow flag at bit 27. Offset and skip must therefore stay below 8, or
        // they spill into the next field.
        regs[pvr::reg::isp_backgnd_t / 4] =
            offset | tag_words << 3 | skip << 24 | (shadow ? 1u << 27 : 0);
    }
    void put(std::uint32_t address, std::uint32_t value) {
        // The 32-bit view orders words differently from the byte array, so the address is
        // translated before the bytes go in, low byte first. Only the first byte is translated, so
        // addresses must be word-aligned.
        const std::uint32_t o = mem::vram32_offset(address);
        for (int i = 0; i < 4; ++i) vram[o + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // The ISP/TSP, TSP and TCW words, then the vertex words from the given word index on.
    void plane(std::uint32_t isp, std::uint32_t tsp, std::uint32_t tcw) {
        const std::uint32_t a = param_base + tag_words * 4;
        put(a, isp);
        put(a + 4, tsp);
        put(a + 8, tcw);
        next = a + 12;
    }
    void words(std::initializer_list<std::uint32_t> values) {
        for (std::uint32_t v : values) {
            put(next, v);
            next += 4;
        }
    }
    bool add(DisplayList& list) {
        return list.add_background(regs.data(), vram.data(), vram.size());
    }
};

TEST_F(Background, AllThreeWordsZeroMeansNoPlane) {
    DisplayList list;
    test::TaBuilder ta;
    // A strip is already in the list, so that a refused plane can be seen to leave strips and
    // vertices alone. The zeroed video memory supplies the three zero words.
    ta.polygon({}).strip({{}, {}, {}});
    list.parse(ta.words.data(), ta.words.size());
    EXPECT_FALSE(add(list));
    EXPECT_EQ(list.lists[list_opaque].size(), 1u);
    EXPECT_EQ(list.vertices.size(), 3u);
    EXPECT_FALSE(list.add_background(nullptr, vram.data(), vram.size()));
    EXPECT_FALSE(list.add_background(regs.data(), nullptr, vram.size()));
}

TEST_F(Background, UntexturedPlaneIsWidenedInFrontOfTheOpaqueList) {
    tag(0, 1, false);                   // x, y, z and a colour
    plane(0x00800000, 0x1234, 0x5678);  // Gouraud
    // The positions and depths written here must not survive: the corners are fixed and the depth
    // comes from ISP_BACKGND_D. Only the colours are carried over.
    for (std::uint32_t colour : {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}) {
        words({float_word(100), float_word(100), float_word(0.7f), colour});
    }
    DisplayList list;
    test::TaBuilder ta;
    ta.polygon({.tsp = 0x99}).strip({{}, {}, {}});
    list.parse(ta.words.data(), ta.words.size());

    ASSERT_TRUE(add(list));
    ASSERT_EQ(list.lists[list_opaque].size(), 2u);
    EXPECT_EQ(list.lists[list_opaque][1].tsp, 0x99u);
    const Strip& s = list.lists[list_opaque][0];
    // The strip goes to the front of the list, but its vertices are appended after the 3 parsed
    // ones, so the indices of existing strips stay valid.
    EXPECT_EQ(s.first, 3u);
    EXPECT_EQ(s.count, 4u);
    EXPECT_EQ(s.pcw, pcw::gouraud);
    // The plane's own word with the top three bits set to 7, the depth compare mode that always
    // passes.
    EXPECT_EQ(s.isp, 0xE0800000u);
    EXPECT_EQ(s.tsp, 0x1234u);
    EXPECT_EQ(s.tcw, 0x5678u);
    EXPECT_EQ(s.tsp1, 0xFFFFFFFFu);
    EXPECT_EQ(s.clip_x1, 1280);

    // The 640-pixel width grows by 256 on each side, and the fourth corner repeats the third
    // vertex's colour.
    const float x[4] = {-256, 896, -256, 896}, y[4] = {0, 0, 480, 480};
    const std::uint32_t colour[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000};
    for (int i = 0; i < 4; ++i) {
        const TaVertex& v = list.vertices[3 + i];
        EXPECT_EQ(v.x, x[i]) << i;
        EXPECT_EQ(v.y, y[i]) << i;
        EXPECT_EQ(v.z, 1e-11f) << i;  // ISP_BACKGND_D 0
        EXPECT_EQ(v.base, colour[i]) << i;
    }
}

TEST_F(Background, TexturedPlaneGrowsItsTextureCoordinates) {
    regs[pvr::reg::isp_backgnd_d / 4] = float_word(0.5f);
    tag(0, 3, false);
    plane(0x02000000, 0, 0);  // textured, float u and v
    // With skip 3 a vertex has 3 + 3 words. u rises by 1 over 640 pixels, so 256 more on each side
    // adds 256 / 640 = 0.4 and gives -0.4 to 1.4.
    words({float_word(0), float_word(0), 0, float_word(0), float_word(0), 0xFF000001});
    words({float_word(640), float_word(0), 0, float_word(1), float_word(0), 0xFF000002});
    words({float_word(0), float_word(480), 0, float_word(0), float_word(1), 0xFF000003});
    DisplayList list;
    ASSERT_TRUE(add(list));
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_EQ(list.lists[list_opaque].at(0).pcw, pcw::textured);

    struct Corner {
        float x, y, u, v;
        std::uint32_t base;
    };
    const Corner want[4] = {{-256, 0, -0.4f, 0, 0xFF000001},
                            {896, 0, 1.4f, 0, 0xFF000002},
                            {-256, 480, -0.4f, 1, 0xFF000003},
                            {896, 480, 1.4f, 1, 0xFF000003}};
    for (int i = 0; i < 4; ++i) {
        const TaVertex& v = list.vertices[i];
        EXPECT_EQ(v.x, want[i].x) << i;
        EXPECT_EQ(v.y, want[i].y) << i;
        EXPECT_FLOAT_EQ(v.u, want[i].u) << i;
        EXPECT_EQ(v.v, want[i].v) << i;
        EXPECT_EQ(v.base, want[i].base) << i;
        EXPECT_EQ(v.z, 0.5f - 0.000001f) << i;
    }
}

TEST_F(Background, CornerBelowBIsMovedBelowA) {
    tag(0, 2, false);
    plane(0x02400000, 0, 0);  // textured, 16-bit UV
    words({float_word(0), float_word(0), 0, test::uv16_word(0, 0), 0xFF000000});
    words({float_word(640), float_word(0), 0, test::uv16_word(1, 0), 0xFF000000});
    // The third vertex sits under the second here, not under the first. The strip needs it at the
    // lower left, so x becomes -256 and u follows the same slope down to -0.4.
    words({float_word(640), float_word(480), 0, test::uv16_word(1, 1), 0xFF000000});
    DisplayList list;
    ASSERT_TRUE(add(list));
    EXPECT_EQ(list.lists[list_opaque].at(0).pcw, pcw::textured | pcw::uv16);
    const TaVertex& c = list.vertices[2];
    EXPECT_EQ(c.x, -256.0f);
    EXPECT_FLOAT_EQ(c.u, -0.4f);
    EXPECT_EQ(c.v, 1.0f);
    EXPECT_EQ(list.vertices[3].x, 896.0f);
}

// Vertex spacing: the tag offset, the skip and the shadow's doubled skip.
struct SpacingCase {
    std::string name;
    std::uint32_t tag_offset, skip;
    bool shadow;
    std::uint32_t shad_scale;
    std::uint32_t spacing;  // bytes from one vertex to the next
};

// Google Test finds this by argument-dependent lookup and prints the row's name in place of its
// bytes.
void PrintTo(const SpacingCase& row, std::ostream* os) {
    *os << row.name;
}

class BackgroundSpacing : public Background, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(BackgroundSpacing, FindsEachVertex) {
    const SpacingCase& c = GetParam();
    // The spacing is (3 + skip) * 4 bytes: 20 for skip 2, 24 for skip 3. With the shadow flag and
    // 0x100 in the scale register both set, the skip counts twice: (3 + 2 * 2) * 4 = 28.
    tag(c.tag_offset, c.skip, c.shadow);
    regs[pvr::reg::fpu_shad_scale / 4] = c.shad_scale;
    plane(0x01000000, 0, 0);  // offset colour, untextured
    // The tag offset counts whole vertices, so offset 2 at 24 bytes starts 48 bytes past the
    // control words.
    next += c.tag_offset * c.spacing;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t start = next;
        words({float_word(1), float_word(2), 0, 0xFF000000 | i, 0x00000010 + i});
        // words() has advanced by the 20 bytes it wrote, so wider spacings need the position set
        // again.
        next = start + c.spacing;
    }
    DisplayList list;
    ASSERT_TRUE(add(list));
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.vertices[i].base, 0xFF000000 | i) << i;
        EXPECT_EQ(list.vertices[i].offset, 0x10 + i) << i;
    }
    // The shadow flag marks the strip as affected by modifier volumes, whether or not it doubled
    // the skip.
    EXPECT_EQ(list.lists[list_opaque][0].pcw,
              pcw::offset_colour | (c.shadow ? pcw::modvol_affected : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Background, BackgroundSpacing,
    ::testing::Values(SpacingCase{"Packed", 0, 2, false, 0, 20},
                      SpacingCase{"TagOffsetSkipsVertices", 2, 3, false, 0, 24},
                      SpacingCase{"ShadowWithoutScaleBit", 0, 2, true, 0, 20},
                      SpacingCase{"ShadowDoublesTheSkip", 1, 2, true, 0x100, 28}),
    [](const auto& info) { return info.param.name; });

TEST(BackgroundEdge, WordsPastTheEndOfVideoMemoryReadAsZero) {
    // Only the plane's three words fit; its vertices lie past the end.
    std::array<std::uint32_t, pvr::reg::words> regs{};
    std::vector<std::uint8_t> vram(16, 0);
    vram[0] = 1;  // ISP/TSP word at 32-bit address 0
    DisplayList list;
    ASSERT_TRUE(list.add_background(regs.data(), vram.data(), vram.size()));
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_EQ(list.vertices[0].base, 0u);
    EXPECT_EQ(list.vertices[0].x, -256.0f);

    // A NaN depth falls back to the same tiny value as a depth of 0, so it does not reach the
    // vertices.
    regs[pvr::reg::isp_backgnd_d / 4] = float_word(std::numeric_limits<float>::quiet_NaN());
    DisplayList nan_depth;
    ASSERT_TRUE(nan_depth.add_background(regs.data(), vram.data(), vram.size()));
    EXPECT_EQ(nan_depth.vertices[0].z, 1e-11f);
}

// FOG_DENSITY: mantissa bits 15-8 over 128, times 2 to the signed exponent in bits 7-0.
struct DensityCase {
    std::uint32_t reg;
    float density;
};

// "reg_0000FF01": the register value decoded.
std::string case_name(const DensityCase& c) {
    // Four characters, eight hex digits and the terminator take 13 of the 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "reg_%08X", c.reg);
    return text;
}

void PrintTo(const DensityCase& c, std::ostream* os) {
    *os << case_name(c);
}

class FogDensity : public ::testing::TestWithParam<DensityCase> {};

TEST_P(FogDensity, DecodesMantissaAndExponent) {
    std::array<std::uint32_t, pvr::reg::words> regs{};
    regs[pvr::reg::fog_density / 4] = GetParam().reg;
    FogParams fog;
    read_fog_registers(regs.data(), fog);
    EXPECT_EQ(fog.density, GetParam().density);
}

// 0xFF01 is 255 / 128 * 2 = 3.984375, and 0x40FE is 64 / 128 / 4 = 0.125. An exponent byte of 0x80
// is -128, which gives a denormal float that must not turn into zero.
INSTANTIATE_TEST_SUITE_P(
    Fog, FogDensity,
    ::testing::Values(DensityCase{0x0000FF01, 3.984375f}, DensityCase{0x00008000, 1.0f},
                      DensityCase{0x000040FE, 0.125f},
                      DensityCase{0x00008080, std::ldexp(1.0f, -128)}, DensityCase{0, 0.0f}),
    [](const ::testing::TestParamInfo<DensityCase>& info) { return case_name(info.param); });

TEST(Fog, RegistersFillColoursAndTable) {
    std::array<std::uint32_t, pvr::reg::words> regs{};
    regs[pvr::reg::fog_col_ram / 4] = 0x00112233;
    regs[pvr::reg::fog_col_vert / 4] = 0xAA445566;
    // Entry i holds i in bits 15-8 and 255 - i in bits 7-0; the set upper half has to be ignored.
    for (std::uint32_t i = 0; i < 128; ++i)
        regs[pvr::reg::fog_table / 4 + i] = 0xFFFF0000 | i << 8 | (255 - i);
    FogParams fog;
    fog.density = 7;
    read_fog_registers(regs.data(), fog);
    // Red and blue change places and alpha becomes FF, whatever the register's top byte held.
    EXPECT_EQ(fog.colour_table, 0xFF332211u);
    EXPECT_EQ(fog.colour_vertex, 0xFF665544u);
    EXPECT_EQ(fog.table_hi[5], 5);
    EXPECT_EQ(fog.table_lo[5], 250);
    EXPECT_EQ(fog.density, 0.0f);

    // Without registers the earlier contents must not linger: density returns to 1, the table
    // colour and entries to 0.
    read_fog_registers(nullptr, fog);
    EXPECT_EQ(fog.density, 1.0f);
    EXPECT_EQ(fog.colour_table, 0u);
    EXPECT_EQ(fog.table_hi[5], 0);
}

// fog_factor picks an entry by exponent and top mantissa bits and blends by the rest.
struct FactorCase {
    std::string name;
    float z;
    float density;
    std::uint32_t entry;
    float blend;  // 0 gives table_hi, 1 table_lo
};

void PrintTo(const FactorCase& row, std::ostream* os) {
    *os << row.name;
}

class FogFactor : public ::testing::TestWithParam<FactorCase> {};

TEST_P(FogFactor, InterpolatesTheTableEntry) {
    const FactorCase& c = GetParam();
    FogParams fog;
    fog.density = c.density;
    // The two tables run in opposite directions, so a wrong entry or swapped bytes show up in the
    // result.
    for (std::uint32_t i = 0; i < 128; ++i) {
        fog.table_hi[i] = static_cast<std::uint8_t>(i * 2);
        fog.table_lo[i] = static_cast<std::uint8_t>(255 - i);
    }
    const float hi = fog.table_hi[c.entry], lo = fog.table_lo[c.entry];
    EXPECT_NEAR(fog_factor(fog, c.z), (hi + (lo - hi) * c.blend) / 255.0f, 1e-4f);
}

// Depth times density is held between 1 and just under 256. The entry is 16 * exponent plus the
// top four mantissa bits, and the other 19 bits over 524288 are the blend. 1.5 gives entry 8,
// blend 0. 255 is 1.9921875 * 128, so the entry is 7 * 16 + 15 = 127 and the blend 0.875.
INSTANTIATE_TEST_SUITE_P(
    Fog, FogFactor,
    ::testing::Values(FactorCase{"OneAndAHalf", 1.5f, 1.0f, 8, 0.0f},
                      FactorCase{"DensityScalesDepth", 0.75f, 2.0f, 8, 0.0f},
                      FactorCase{"HalfWayInsideAnEntry", 1.03125f, 1.0f, 0, 0.5f},
                      FactorCase{"BelowOneUsesTheFirstEntry", 0.25f, 1.0f, 0, 0.0f},
                      FactorCase{"NotANumberUsesTheFirstEntry",
                                 std::numeric_limits<float>::quiet_NaN(), 1.0f, 0, 0.0f},
                      FactorCase{"AboveTheTopUsesTheLastEntry", 300.0f, 1.0f, 127,
                                 0x7FFF9 / 524288.0f},
                      FactorCase{"TwoHundredFiftyFive", 255.0f, 1.0f, 127, 0x70000 / 524288.0f}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvid::render
