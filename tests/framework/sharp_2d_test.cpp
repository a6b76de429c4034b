/*
 * Checks the pass that turns texture filtering off for flat rectangles drawn at exactly one texel
 * per pixel. Each case builds a scene, turns it into a display list, runs Sharp2dPass on it in
 * place and compares the tsp words and the returned count with what was there before. The table
 * varies one property at a time from a sprite or quad that qualifies, so a failing row points to
 * the condition concerned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/sharp_2d/sharp_2d.h"
#include "tests/framework/display_lists.h"
#include "tests/support/gtest/row_names.h"

namespace {

using lanterix::test::DisplayList;
using lanterix::test::Scene;
using lanterix::test::TaBuilder;

// Bilinear filtering on a 64x32 texture (U size 3, V size 2).
constexpr std::uint32_t kTsp = 0x2000 | 3 << 3 | 2;
// Bits 31 and 25 are clear here; the mip_mapped and stride_texture rows each add one of them.
constexpr std::uint32_t kTcw = 0x00001000;

// The 16x16 sprite at (100, 50) showing texels 0-15 of both axes.
Scene texel_sprite(float x0 = 100, float y0 = 50, float size = 16, std::uint32_t tsp = kTsp,
                   std::uint32_t tcw = kTcw) {
    // Dividing the size by the texture's 64 and 32 texels keeps the scale at one texel per pixel
    // for whatever size is passed: 16 gives u 0.25 and v 0.5.
    return Scene().sprite(x0, y0, x0 + size, y0 + size, 10, tcw, tsp,
                          {0, 0, size / 64.0f, size / 32.0f});
}

TaBuilder::Polygon textured_polygon(std::uint32_t tsp = kTsp, std::uint32_t tcw = kTcw) {
    TaBuilder::Polygon p;
    p.textured = true;
    p.tsp = tsp;
    p.tcw = tcw;
    return p;
}

// The shared default depth keeps a shape flat unless a row asks otherwise, as differing_depths
// does with 11 for one corner.
TaBuilder::Vertex at(float x, float y, float u, float v, float z = 10) {
    TaBuilder::Vertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.z = z;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// A quad strip over (x0, y0)-(x1, y1) with texture corners (u0, v0)-(u1, v1).
Scene quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
           TaBuilder::Polygon p = textured_polygon()) {
    // Strip order: top left, top right, bottom left, bottom right, so the two triangles share a
    // diagonal.
    return Scene().polygon(p, {at(x0, y0, u0, v0), at(x1, y0, u1, v0), at(x0, y1, u0, v1),
                               at(x1, y1, u1, v1)});
}

struct Case {
    const char* name;
    Scene scene;
    bool switched;
};

void PrintTo(const Case& row, std::ostream* os) {
    *os << row.name;
}

class Sharp2d : public testing::TestWithParam<Case> {};

TEST_P(Sharp2d, PointSamplesOnlyOneTexelPerPixel) {
    DisplayList list = GetParam().scene.list();
    // The pass edits the list in place, so the strips are copied first to have the old tsp to
    // compare with.
    const std::vector<korvid::render::Strip> before = list.lists[2];
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(lanterix::Sharp2dPass(list), GetParam().switched ? 1u : 0u);
    // Only the two filter bits may go; the rest of the word, such as the texture size, has to
    // survive.
    const std::uint32_t expected = GetParam().switched ? before[0].tsp & ~0x6000u : before[0].tsp;
    EXPECT_EQ(list.lists[2][0].tsp, expected);
}

// The second volume repeats the first one's words, so the flag is the only difference from the
// quad that qualifies.
TaBuilder::Polygon two_volumes() {
    TaBuilder::Polygon p = textured_polygon();
    p.two_volumes = true;
    p.tsp1 = kTsp;
    p.tcw1 = kTcw;
    return p;
}

// Scale alone is not enough. offset_by_half_a_texel covers 16 texels in 16 pixels but starts
// mid-texel, and half_a_pixel_wide keeps the ratio but ends off the pixel grid. Mirrored and
// flipped quads step by minus one texel per pixel and still qualify. two_texels_per_pixel spans
// 0.5 * 64 = 32 texels across 16 pixels.
INSTANTIATE_TEST_SUITE_P(
    Table, Sharp2d,
    testing::Values(
        Case{"sprite_on_whole_pixels", texel_sprite(), true},
        Case{"sprite_half_a_pixel_right", texel_sprite(100.5f), false},
        Case{"one_by_one", texel_sprite(3, 4, 1), true},
        Case{"quad_on_whole_pixels", quad(100, 50, 116, 66, 0, 0, 0.25f, 0.5f), true},
        Case{"mirrored", quad(100, 50, 116, 66, 0.25f, 0, 0, 0.5f), true},
        Case{"flipped", quad(100, 50, 116, 66, 0, 0.5f, 0.25f, 0), true},
        Case{"offset_by_whole_texels", quad(10, 20, 26, 36, 0.5f, 0.25f, 0.75f, 0.75f), true},
        Case{"offset_by_half_a_texel",
             quad(10, 20, 26, 36, 0.5f / 64, 0, 16.5f / 64, 0.5f), false},
        Case{"two_texels_per_pixel", quad(100, 50, 116, 66, 0, 0, 0.5f, 0.5f), false},
        Case{"half_a_pixel_wide", quad(100, 50, 100.5f, 66, 0, 0, 0.5f / 64, 0.5f), false},
        Case{"rotated",
             Scene().polygon(textured_polygon(), {at(100, 50, 0, 0), at(116, 52, 0.25f, 0),
                                                  at(98, 66, 0, 0.5f), at(114, 68, 0.25f, 0.5f)}),
             false},
        Case{"differing_depths",
             Scene().polygon(textured_polygon(),
                             {at(100, 50, 0, 0), at(116, 50, 0.25f, 0), at(100, 66, 0, 0.5f),
                              at(116, 66, 0.25f, 0.5f, 11)}),
             false},
        Case{"three_vertices",
             Scene().polygon(textured_polygon(),
                             {at(100, 50, 0, 0), at(116, 50, 0.25f, 0), at(100, 66, 0, 0.5f)}),
             false},
        Case{"five_vertices",
             Scene().polygon(textured_polygon(),
                             {at(100, 50, 0, 0), at(116, 50, 0.25f, 0), at(100, 66, 0, 0.5f),
                              at(116, 66, 0.25f, 0.5f), at(100, 66, 0, 0.5f)}),
             false},
        Case{"mip_mapped", texel_sprite(100, 50, 16, kTsp, kTcw | 1u << 31), false},
        Case{"stride_texture", texel_sprite(100, 50, 16, kTsp, kTcw | 1u << 25), false},
        Case{"trilinear", texel_sprite(100, 50, 16, (kTsp & ~0x6000u) | 0x4000), false},
        Case{"already_point_sampled", texel_sprite(100, 50, 16, kTsp & ~0x6000u), false},
        Case{"untextured", quad(100, 50, 116, 66, 0, 0, 0.25f, 0.5f, [] {
                 // Position, coordinates and texture words stay those of a qualifying quad; only
                 // the textured flag is cleared.
                 TaBuilder::Polygon p = textured_polygon();
                 p.textured = false;
                 return p;
             }()),
             false},
        Case{"two_volumes", quad(100, 50, 116, 66, 0, 0, 0.25f, 0.5f, two_volumes()), false}),
    korvid::test::RowName());

TEST(Sharp2dPass, CountsEveryListAndLeavesOtherWordsAlone) {
    Scene scene = texel_sprite();
    // 32 pixels square over 0.5 * 64 = 32 by 1.0 * 32 = 32 texels, so this one counts as well and
    // the total is 2.
    scene.sprite(200, 100, 232, 132, 10, kTcw, kTsp, {0, 0, 0.5f, 1.0f});
    scene.sprite(300, 100, 340, 132, 10, kTcw, kTsp, {0, 0, 0.5f, 1.0f});  // 40 px, 32 texels
    DisplayList list = scene.list();
    EXPECT_EQ(lanterix::Sharp2dPass(list), 2u);
    EXPECT_EQ(list.lists[2][0].tsp, kTsp & ~0x6000u);
    EXPECT_EQ(list.lists[2][2].tsp, kTsp);
    EXPECT_EQ(list.lists[2][0].tcw, kTcw);
    // The reference is a list freshly built from the same scene, since this one has been through
    // the pass.
    EXPECT_EQ(list.lists[2][0].isp, scene.list().lists[2][0].isp);
}

}  // namespace
