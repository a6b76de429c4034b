/*
 * Checks how DisplayList::parse turns a stream of tile accelerator words into vertices, strips per
 * list type and modifier volume triangles. TaBuilder writes the stream, the parser takes it in
 * units of eight words, and the tests compare the resulting arrays. Order carries the meaning: a
 * global parameter sets the state for the vertices after it, an end-of-strip flag or a new global
 * parameter closes a strip, and an end of list lets the next global parameter choose another list.
 * Some tests keep one DisplayList over several calls to see what state remains, and the last ones
 * check texture ranges on hand-made vertices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "render/display_list/display_list.h"
#include "tests/support/render/ta_builder.h"

namespace korvid::render {
namespace {

using test::FloatColour;
using test::TaBuilder;

// The order is alpha, red, green, blue. Writing 128 / 255 makes each grey byte come out as 0x80.
constexpr FloatColour grey_face{1.0f, 128 / 255.0f, 128 / 255.0f, 128 / 255.0f};  // 0xFF808080
// 0.5 * 255 = 127.5 rounds up to 128, hence 0x80 in the alpha byte.
constexpr FloatColour half_face{0.5f, 1.0f, 0.0f, 0.0f};                          // 0x80FF0000

// Parses the whole stream in one call on a fresh list. Tests about state kept between calls use a
// DisplayList of their own.
DisplayList parse(const TaBuilder& ta) {
    DisplayList list;
    list.parse(ta.words.data(), ta.words.size());
    return list;
}

// Leaves end_of_strip unset, so such a vertex ends a strip only as the last one passed to strip().
// The rows use x as a running number.
TaBuilder::Vertex at(float x, float y = 0, float z = 1) {
    return {.x = x, .y = y, .z = z};
}

// Strip building: where the parser closes, keeps and drops strips.
struct StripCase {
    std::string name;
    std::function<void(TaBuilder&)> build;
    // Indexed by list type. A row may stop early; the lists after its last entry are then expected
    // to be empty.
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> lists;  // (first, count)
    // Includes the vertices of strips that were dropped or never closed, because those stay in the
    // array.
    std::size_t vertices;
};

void PrintTo(const StripCase& row, std::ostream* os) {
    *os << row.name;
}

class StripBuilding : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripBuilding, ClosesAndDropsStripsAsTheStreamSays) {
    const StripCase& c = GetParam();
    TaBuilder ta;
    c.build(ta);
    const DisplayList list = parse(ta);
    EXPECT_EQ(list.vertices.size(), c.vertices);
    for (std::uint32_t type = 0; type < list_type_count; ++type) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
        // Only index ranges are compared, so a row says where strips are cut and not what their
        // vertices contain.
        for (const Strip& s : list.lists[type]) got.emplace_back(s.first, s.count);
        const auto want = type < c.lists.size()
                              ? c.lists[type]
                              : std::vector<std::pair<std::uint32_t, std::uint32_t>>{};
        EXPECT_EQ(got, want) << "list " << type;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parser, StripBuilding,
    ::testing::Values(
        StripCase{"FiveVerticesEndingOnTheFifth",
                  [](TaBuilder& ta) {
                      ta.polygon({}).strip({at(0), at(1), at(2), at(3), at(4)}).end_of_list();
                  },
                  {{{0, 5}}},
                  5},
        StripCase{"TwoVerticesAreDroppedAndTheNextStripStartsAfterThem",
                  [](TaBuilder& ta) {
                      // A strip needs three vertices. The first two stay in the array without a
                      // strip, so the next one starts at index 2 and the total is 5.
                      ta.polygon({}).strip({at(0), at(1)}).strip({at(2), at(3), at(4)});
                      ta.end_of_list();
                  },
                  {{{2, 3}}},
                  5},
        StripCase{"NewGlobalParameterClosesAnOpenStrip",
                  [](TaBuilder& ta) {
                      // No vertex here ends the strip; the second polygon closes it, and with
                      // three vertices it is kept as (0, 3).
                      ta.polygon({}).vertex(at(0)).vertex(at(1)).vertex(at(2));
                      ta.polygon({}).strip({at(3), at(4), at(5)}).end_of_list();
                  },
                  {{{0, 3}, {3, 3}}},
                  6},
        StripCase{"ListTypeChangesOnlyAfterAnEndOfList",
                  [](TaBuilder& ta) {
                      ta.polygon({}).strip({at(0), at(1), at(2)});
                      // The opaque list is still open, so the translucent type is ignored and this
                      // strip lands in the opaque list as (3, 3). After the end of list the
                      // punch-through type does take effect, at index 4.
                      ta.polygon({.list = list_translucent}).strip({at(3), at(4), at(5)});
                      ta.end_of_list();
                      ta.polygon({.list = list_punch_through}).strip({at(6), at(7), at(8)});
                      ta.end_of_list();
                  },
                  {{{0, 3}, {3, 3}}, {}, {}, {}, {{6, 3}}},
                  9},
        StripCase{"VertexWithoutGlobalParameterIsDropped",
                  [](TaBuilder& ta) {
                      // No list is open yet, so these vertices are not even stored and the array
                      // stays empty.
                      ta.strip({at(0), at(1), at(2)});
                      ta.end_of_list();
                  },
                  {},
                  0},
        StripCase{"InvalidListTypeRejectsTheGlobalParameter",
                  [](TaBuilder& ta) {
                      // With its global parameter rejected, this strip has nothing to belong to
                      // and stores no vertices. The valid strip after it therefore starts at index
                      // 0.
                      ta.polygon({.list = 6}).strip({at(0), at(1), at(2)}).end_of_list();
                      ta.polygon({.list = list_translucent}).strip({at(0), at(1), at(2)});
                      ta.end_of_list();
                  },
                  {{}, {}, {{0, 3}}},
                  3},
        StripCase{"OpenStripAtTheEndOfTheStreamIsNotKept",
                  [](TaBuilder& ta) {
                      ta.polygon({}).strip({at(0), at(1), at(2)});
                      // Three vertices would be enough for a strip, but nothing closes it before
                      // the stream ends. They are stored, which makes 6 vertices, with only the
                      // first strip listed.
                      ta.vertex(at(3)).vertex(at(4)).vertex(at(5));
                  },
                  {{{0, 3}}},
                  6},
        StripCase{
            "ReservedTypesAndObjectListSetsAreIgnored",
            [](TaBuilder& ta) {
                // The ignored units come between the vertices of an open strip. All three vertices
                // must still end up in one strip, so skipping a unit must neither close the strip
                // nor lose the polygon state.
                ta.polygon({}).vertex(at(0)).object_list_set();
                ta.unit({3u << 29, 0, 0, 0, 0, 0, 0, 0}).unit({6u << 29, 0, 0, 0, 0, 0, 0, 0});
                ta.vertex(at(1)).vertex({.x = 2, .end_of_strip = true}).end_of_list();
            },
            {{{0, 3}}},
            3},
        StripCase{"TwelveWordsParseOneUnit",
                  [](TaBuilder& ta) {
                      ta.polygon({}).vertex(at(0));
                      // The polygon fills words 0 to 7 and the vertex is cut after four of its
                      // eight words. An incomplete unit is not parsed, so no vertex appears.
                      ta.words.resize(12);
                  },
                  {},
                  0}),
    [](const auto& info) { return info.param.name; });

// Vertex layouts and colour resolution, one row per kind of polygon.
struct LayoutCase {
    std::string name;
    TaBuilder::Polygon polygon;
    // Supplies the texture coordinates and colours; the test overwrites position and end_of_strip.
    TaBuilder::Vertex vertex;
    // Compared in u, v, base and offset only, as the position is the same in each row.
    TaVertex expected;
};

void PrintTo(const LayoutCase& row, std::ostream* os) {
    *os << row.name;
}

class VertexLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(VertexLayout, ResolvesPositionTextureAndColours) {
    const LayoutCase& c = GetParam();
    TaBuilder ta;
    ta.polygon(c.polygon);
    TaBuilder::Vertex v = c.vertex;
    v.x = 12.5f;
    v.y = 34.0f;
    v.z = 0.25f;
    v.end_of_strip = false;
    // Vertices take one or two units depending on the layout. The third is the one checked, so a
    // parser that took the wrong size for the first two would be out of step by then.
    ta.vertex(v).vertex(v);
    v.end_of_strip = true;
    ta.vertex(v).end_of_list();
    const DisplayList list = parse(ta);
    ASSERT_EQ(list.vertices.size(), 3u);
    ASSERT_EQ(list.lists[list_opaque].size(), 1u);
    const TaVertex& got = list.vertices[2];
    EXPECT_EQ(got.x, 12.5f);
    EXPECT_EQ(got.y, 34.0f);
    EXPECT_EQ(got.z, 0.25f);
    EXPECT_EQ(got.u, c.expected.u);
    EXPECT_EQ(got.v, c.expected.v);
    EXPECT_EQ(got.base, c.expected.base) << std::hex << got.base;
    EXPECT_EQ(got.offset, c.expected.offset) << std::hex << got.offset;
}

// An intensity scales the face colour but not its alpha: 0x80 at 0.5 gives 0x40, so 0xFF808080
// becomes 0xFF404040. An offset colour appears only where the layout carries one, which is why the
// untextured intensity row expects 0 despite its offset flag. For float colours, 2.0 is held at
// FF, -1.0 at 00, and 0.5 rounds up to 80.
INSTANTIATE_TEST_SUITE_P(
    Parser, VertexLayout,
    ::testing::Values(
        LayoutCase{"UntexturedPacked",
                   {.offset = true},
                   {.base = 0x80112233, .offset = 0x01020304},
                   {.base = 0x80112233, .offset = 0x01020304}},
        LayoutCase{"UntexturedPackedWithoutOffset",
                   {},
                   {.base = 0x80112233, .offset = 0x01020304},
                   {.base = 0x80112233, .offset = 0}},
        LayoutCase{"UntexturedFloatClampsEachChannel",
                   {.colour_type = pcw::colour_float},
                   {.base_float = {1.0f, 2.0f, -1.0f, 0.5f}},
                   {.base = 0xFFFF0080}},
        LayoutCase{"UntexturedIntensity",
                   {.colour_type = pcw::colour_intensity, .offset = true, .face_colour = grey_face},
                   {.intensity = 0.5f, .offset_intensity = 1.0f},
                   {.base = 0xFF404040, .offset = 0}},
        LayoutCase{"UntexturedTwoVolumesTakesVolumeZero",
                   {.offset = true, .two_volumes = true},
                   {.base = 0x11223344},
                   {.base = 0x11223344, .offset = 0}},
        LayoutCase{"TexturedPackedFloatUv",
                   {.textured = true, .offset = true},
                   {.u = 0.25f, .v = 0.75f, .base = 0xFFFFFFFF, .offset = 0x00101010},
                   {.u = 0.25f, .v = 0.75f, .base = 0xFFFFFFFF, .offset = 0x00101010}},
        LayoutCase{"Textured16BitUv",
                   {.textured = true, .uv16 = true},
                   {.u = 1.0f, .v = 0.5f, .base = 0xFF000000},
                   {.u = 1.0f, .v = 0.5f, .base = 0xFF000000}},
        LayoutCase{"TexturedFloatTakesTheSecondUnit",
                   {.colour_type = pcw::colour_float, .textured = true, .offset = true},
                   {.u = 0.5f, .v = 0.5f, .base_float = {1, 1, 0, 0}, .offset_float = {0, 0, 0, 1}},
                   {.u = 0.5f, .v = 0.5f, .base = 0xFFFF0000, .offset = 0x000000FF}},
        LayoutCase{"TexturedIntensityWithOffsetHasLongFaceColours",
                   {.colour_type = pcw::colour_intensity,
                    .textured = true,
                    .offset = true,
                    .face_colour = grey_face,
                    .face_offset = half_face},
                   {.u = 0.125f, .intensity = 0.5f, .offset_intensity = 1.0f},
                   {.u = 0.125f, .base = 0xFF404040, .offset = 0x80FF0000}},
        LayoutCase{"TexturedTwoVolumesReadsVolumeZero",
                   {.textured = true, .two_volumes = true, .tsp1 = 1, .tcw1 = 2},
                   {.u = 0.5f, .v = 0.25f, .base = 0x12345678},
                   {.u = 0.5f, .v = 0.25f, .base = 0x12345678}}),
    [](const auto& info) { return info.param.name; });

TEST(DisplayListParser, SixteenBitUvWordSplitsIntoTwoFloats) {
    TaBuilder ta;
    ta.polygon({.textured = true, .uv16 = true});
    for (int i = 0; i < 3; ++i) {
        // Written as raw words to fix the layout independently of the builder's own packing. Word
        // 4 holds the upper 16 bits of u in its high half and those of v in its low half, so
        // 0x3F80 and 0x0000 are read as 1.0 and 0.0.
        ta.unit(
            {7u << 29 | (i == 2 ? pcw::end_of_strip : 0), 0, 0, 0, 0x3F800000, 0, 0xFF000000, 0});
    }
    const DisplayList list = parse(ta);
    ASSERT_EQ(list.vertices.size(), 3u);
    EXPECT_EQ(list.vertices[0].u, 1.0f);
    EXPECT_EQ(list.vertices[0].v, 0.0f);
}

TEST(DisplayListParser, IntensityModeTwoReusesTheLastFaceColours) {
    TaBuilder ta;
    ta.polygon({.colour_type = pcw::colour_intensity,
                .textured = true,
                .offset = true,
                .face_colour = grey_face,
                .face_offset = half_face});
    ta.strip({{.intensity = 1.0f}, {.intensity = 1.0f}, {.intensity = 1.0f}});
    // This polygon brings no face colours, so grey_face and half_face from the one before must
    // still be in force.
    ta.polygon({.colour_type = pcw::colour_intensity_prev, .textured = true, .offset = true});
    ta.strip({{.intensity = 0.5f, .offset_intensity = 0.5f}, {}, {}});
    ta.end_of_list();
    const DisplayList list = parse(ta);
    ASSERT_EQ(list.vertices.size(), 6u);
    EXPECT_EQ(list.vertices[0].base, 0xFF808080u);
    EXPECT_EQ(list.vertices[3].base, 0xFF404040u);
    // half_face at intensity 0.5: red drops from FF to 80 while alpha keeps its 80.
    EXPECT_EQ(list.vertices[3].offset, 0x80800000u);
}

TEST(DisplayListParser, FloatColoursOutsideTheRangeClamp) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    TaBuilder ta;
    ta.polygon({.colour_type = pcw::colour_float});
    // NaN and anything below 0 become 00, anything above 1 becomes FF. The last vertex shows the
    // rounding: 0.999 gives 254.7 and so FF, 0.001 gives 00, 0.5 gives 80 and 0.25 gives 63.75 and
    // so 40.
    ta.strip({{.base_float = {nan, 1e30f, -1e30f, inf}},
              {.base_float = {-inf, 3e9f, nan, -0.0f}},
              {.base_float = {0.999f, 0.001f, 0.5f, 0.25f}}});
    const DisplayList list = parse(ta);
    ASSERT_EQ(list.vertices.size(), 3u);
    EXPECT_EQ(list.vertices[0].base, 0x00FF00FFu);
    EXPECT_EQ(list.vertices[1].base, 0x00FF0000u);
    EXPECT_EQ(list.vertices[2].base, 0xFF008040u);
}

TEST(DisplayListParser, SpriteCornersGoOutAsDCAB) {
    TaBuilder ta;
    ta.sprite_global({.textured = true,
                      .offset = true,
                      .isp = 0x10000000,
                      .base = 0xFF112233,
                      .offset_colour = 0x00445566});
    // The sprite gives D only x and y. Its depth comes from the plane through the other three
    // corners, here A + C - B = 1 + 3 - 2 = 2, and its texture coordinates likewise: (0, 0) + (1,
    // 1) - (1, 0) = (0, 1).
    ta.sprite({.a = {0, 0, 1},
               .b = {10, 0, 2},
               .c = {10, 10, 3},
               .d = {0, 10},
               .uv_a = {0, 0},
               .uv_b = {1, 0},
               .uv_c = {1, 1}});
    ta.end_of_list();
    const DisplayList list = parse(ta);
    ASSERT_EQ(list.vertices.size(), 4u);
    ASSERT_EQ(list.lists[list_opaque].size(), 1u);
    const Strip& strip = list.lists[list_opaque][0];
    EXPECT_EQ(strip.first, 0u);
    EXPECT_EQ(strip.count, 4u);
    // Bit 27 comes out set in addition to the bit given in the global parameter.
    EXPECT_EQ(strip.isp, 0x18000000u);

    struct Corner {
        float x, y, z, u, v;
    };
    // The sprite names its corners around the edge, while a strip has to zigzag. D, C, A, B makes
    // two triangles that share the edge from C to A.
    const Corner want[4] = {{0, 10, 2, 0, 1}, {10, 10, 3, 1, 1}, {0, 0, 1, 0, 0}, {10, 0, 2, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        const TaVertex& v = list.vertices[i];
        EXPECT_EQ(v.x, want[i].x) << i;
        EXPECT_EQ(v.y, want[i].y) << i;
        EXPECT_FLOAT_EQ(v.z, want[i].z) << i;
        EXPECT_FLOAT_EQ(v.u, want[i].u) << i;
        EXPECT_FLOAT_EQ(v.v, want[i].v) << i;
        EXPECT_EQ(v.base, 0xFF112233u) << i;
        EXPECT_EQ(v.offset, 0x00445566u) << i;
    }
}

TEST(DisplayListParser, UntexturedSpriteHasNoOffsetAndADegenerateOneKeepsADepth) {
    TaBuilder ta;
    ta.sprite_global({.base = 0xFF00FF00, .offset_colour = 0x12345678});
    // A, B and C coincide and span no plane, so the depth of D cannot be computed from them. It
    // takes A's 0.5 and stays finite; D is the first vertex that goes out.
    ta.sprite({.a = {5, 5, 0.5f}, .b = {5, 5, 0.7f}, .c = {5, 5, 0.9f}, .d = {7, 7}});
    const DisplayList list = parse(ta);
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_EQ(list.vertices[0].z, 0.5f);
    EXPECT_EQ(list.vertices[0].u, 0.0f);
    for (const TaVertex& v : list.vertices) {
        EXPECT_EQ(v.base, 0xFF00FF00u);
        // The global parameter has an offset colour but no offset flag, so the colour must not be
        // used.
        EXPECT_EQ(v.offset, 0u);
    }
}

TEST(DisplayListParser, UserClipAppliesToLaterGlobalParametersOnly) {
    TaBuilder ta;
    ta.polygon({.clip_mode = 2}).vertex(at(0)).vertex(at(1));
    // Arrives in the middle of a strip. That strip keeps the full area it got from its global
    // parameter and is not broken up by the command.
    ta.user_clip(1, 2, 3, 4);
    ta.vertex({.x = 2, .end_of_strip = true});
    ta.polygon({.clip_mode = 3}).strip({at(3), at(4), at(5)}).end_of_list();
    const DisplayList list = parse(ta);
    ASSERT_EQ(list.lists[list_opaque].size(), 2u);
    const Strip& before = list.lists[list_opaque][0];
    const Strip& after = list.lists[list_opaque][1];
    EXPECT_EQ(before.clip_mode, 2u);
    EXPECT_EQ(before.clip_x0, 0);
    EXPECT_EQ(before.clip_x1, 1280);
    EXPECT_EQ(before.clip_y1, 480);
    EXPECT_EQ(after.clip_mode, 3u);
    // Clip values count tiles of 32 pixels and include the last tile: x runs from 1 * 32 = 32 to
    // (3 + 1) * 32 = 128, y from 2 * 32 = 64 to (4 + 1) * 32 = 160.
    EXPECT_EQ(after.clip_x0, 32);
    EXPECT_EQ(after.clip_y0, 64);
    EXPECT_EQ(after.clip_x1, 128);
    EXPECT_EQ(after.clip_y1, 160);
}

TEST(DisplayListParser, GlobalWordsAndSecondVolumeAreKept) {
    TaBuilder ta;
    ta.polygon({.list = list_translucent,
                .textured = true,
                .two_volumes = true,
                .isp = 0xA0000000,
                .tsp = 0x11,
                .tcw = 0x22,
                .tsp1 = 0x33,
                .tcw1 = 0x44});
    ta.strip({at(0), at(1), at(2)});
    ta.polygon({.list = list_translucent, .tsp = 0x55});
    ta.strip({at(0), at(1), at(2)});
    const DisplayList list = parse(ta);
    ASSERT_EQ(list.lists[list_translucent].size(), 2u);
    const Strip& two = list.lists[list_translucent][0];
    EXPECT_EQ(two.isp, 0xA0000000u);
    EXPECT_EQ(two.tsp, 0x11u);
    EXPECT_EQ(two.tcw, 0x22u);
    EXPECT_EQ(two.tsp1, 0x33u);
    EXPECT_EQ(two.tcw1, 0x44u);
    const Strip& one = list.lists[list_translucent][1];
    EXPECT_EQ(one.tsp, 0x55u);
    // All ones mark a strip without a second volume. The values 0x33 and 0x44 of the polygon
    // before must not carry over.
    EXPECT_EQ(one.tsp1, 0xFFFFFFFFu);
    EXPECT_EQ(one.tcw1, 0xFFFFFFFFu);
}

TEST(DisplayListParser, ModifierVolumesNumberTheirTriangles) {
    TaBuilder ta;
    const TaBuilder::Triangle t{{0, 0, 1}, {10, 0, 2}, {0, 10, 3}};
    for (int volume = 0; volume < 3; ++volume) {
        ta.modvol_global(list_opaque_modvol, 0x20000000u * volume, volume == 1);
        // Two triangles per volume, the second flagged as its last. Triangles 0 and 1 therefore
        // share a number, 2 and 3 the next one, and so on, which is the i / 2 below.
        ta.modvol_triangle(t).modvol_triangle(t, true);
    }
    ta.end_of_list();
    ta.modvol_global(list_translucent_modvol, 0).modvol_triangle(t, true).end_of_list();
    const DisplayList list = parse(ta);
    ASSERT_EQ(list.modvols.size(), 7u);
    EXPECT_TRUE(list.vertices.empty());
    // Modifier volumes go to modvols alone and must add neither vertices nor strips.
    for (const auto& strips : list.lists) EXPECT_TRUE(strips.empty());
    for (int i = 0; i < 6; ++i) {
        const ModVolTriangle& m = list.modvols[i];
        // Compared with the first triangle's number, so the test does not depend on where the
        // numbering starts.
        EXPECT_EQ(m.volume, list.modvols[0].volume + i / 2) << i;
        EXPECT_EQ(m.isp, 0x20000000u * (i / 2)) << i;
        EXPECT_EQ(m.volume_flag, i / 2 == 1 ? 1 : 0) << i;
        EXPECT_EQ(m.translucent, 0) << i;
    }
    EXPECT_EQ(list.modvols[6].translucent, 1);
    const ModVolTriangle& m = list.modvols[0];
    EXPECT_EQ(m.x[0], 0);
    EXPECT_EQ(m.x[1], 10);
    EXPECT_EQ(m.x[2], 0);
    EXPECT_EQ(m.y[2], 10);
    EXPECT_EQ(m.z[0], 1);
    EXPECT_EQ(m.z[1], 2);
    EXPECT_EQ(m.z[2], 3);
}

TEST(DisplayListParser, ClearResetsTheParserButVolumeNumbersKeepGrowing) {
    TaBuilder ta;
    ta.modvol_global(list_opaque_modvol, 0).modvol_triangle({}, true).end_of_list();
    ta.polygon({.colour_type = pcw::colour_float, .textured = true}).vertex(at(0));
    // Cuts one unit of eight words. The parser has read the first half of the vertex and waits for
    // the rest, which is the state that clear() has to undo.
    ta.words.resize(ta.words.size() - 8);  // the vertex's second unit never comes
    DisplayList list;
    list.parse(ta.words.data(), ta.words.size());
    ASSERT_EQ(list.pending, DisplayList::pending_vertex);
    const std::uint32_t first_volume = list.modvols.at(0).volume;

    list.clear();
    EXPECT_EQ(list.pending, DisplayList::pending_none);
    EXPECT_EQ(list.current_list, no_list);
    EXPECT_TRUE(list.modvols.empty());
    // The same stream again. Had the pending half vertex survived clear(), the first unit here, a
    // modifier volume header, would be taken as its second half.
    list.parse(ta.words.data(), ta.words.size());
    EXPECT_EQ(list.modvols.at(0).volume, first_volume + 1);
}

TEST(DisplayListParser, SixtyFourByteParametersStraddleParseCalls) {
    TaBuilder ta;
    ta.polygon({.colour_type = pcw::colour_float, .textured = true});
    ta.strip({{.base_float = {1, 0, 1, 0}}, {}, {}});
    DisplayList list;
    const std::size_t split = 8 + 8 + 4;  // inside the first vertex's second unit
    // Passes 20 - 4 = 16 words: the polygon and the first unit of the first vertex. The next call
    // starts with that vertex's second unit, so the parser has to remember the half it already
    // has.
    list.parse(ta.words.data(), split - 4);
    list.parse(ta.words.data() + split - 4, ta.words.size() - (split - 4));
    ASSERT_EQ(list.vertices.size(), 3u);
    EXPECT_EQ(list.vertices[0].base, 0xFF00FF00u);
    EXPECT_EQ(list.lists[list_opaque].size(), 1u);
}

TEST(DisplayListParser, CopiesCarryGeometryAndKeepTheParserState) {
    TaBuilder ta;
    ta.polygon({}).strip({at(0), at(1), at(2)}).vertex(at(3));
    const DisplayList source = parse(ta);
    DisplayList copy;
    copy.current_list = list_punch_through;
    // Assignment brings over the 4 vertices and the finished strip. The target keeps its own
    // current list, and the source's open strip, which holds one vertex, is not taken over.
    copy = source;
    EXPECT_EQ(copy.vertices.size(), 4u);
    EXPECT_EQ(copy.lists[list_opaque].size(), 1u);
    EXPECT_EQ(copy.current_list, list_punch_through);
    EXPECT_EQ(copy.strip.count, 0u);
}

// strip_uv_out_of_range over one three-vertex strip whose last vertex takes the row's u, v.
struct UvCase {
    std::string name;
    float u, v;
    // The range may reach past the three vertices; whatever lies outside the array must not be
    // read.
    std::uint32_t first, count;
    bool out;
};

void PrintTo(const UvCase& row, std::ostream* os) {
    *os << row.name;
}

class UvRange : public ::testing::TestWithParam<UvCase> {};

TEST_P(UvRange, FlagsCoordinatesBeyondTheEdgeTexels) {
    const UvCase& c = GetParam();
    DisplayList list;
    list.vertices = {{.u = 0.5f, .v = 0.5f}, {.u = 1.0f, .v = 0.0f}, {.u = c.u, .v = c.v}};
    const Strip strip{.first = c.first, .count = c.count};
    EXPECT_EQ(strip_uv_out_of_range(list, strip), c.out);
}

// The margin is 1/64 = 0.015625 on both sides and the limit itself still counts as inside, so
// -0.02 and 1.02 are out. For the cut range, first 1 and count 100 leave vertices 1 and 2 to be
// checked. In the last row first + count would wrap in 32 bits to 0xFFFFFFFE, so the sum alone
// cannot serve as the end.
INSTANTIATE_TEST_SUITE_P(
    Parser, UvRange,
    ::testing::Values(UvCase{"Inside", 1.015625f, -0.015625f, 0, 3, false},
                      UvCase{"BelowInU", -0.02f, 0.5f, 0, 3, true},
                      UvCase{"AboveInV", 0.5f, 1.02f, 0, 3, true},
                      UvCase{"NotANumberCountsAsInside", std::numeric_limits<float>::quiet_NaN(),
                             0.5f, 0, 3, false},
                      UvCase{"CutAtTheEndOfTheVertexArray", 2.0f, 0.0f, 1, 100, true},
                      UvCase{"EmptyRange", 2.0f, 0.0f, 3, 5, false},
                      UvCase{"FirstBeyondTheArray", 2.0f, 0.0f, 0xFFFFFFFF, 0xFFFFFFFF, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvid::render
