/*
 * Checks how HudCorrection squeezes screen elements horizontally for wide pictures, using small
 * hand-made scenes of sprites and polygons. A scene is turned into a display list, run() corrects
 * that list in place, and the tests compare x extents with a fresh list from the same scene or
 * with squeezed(). The groups of tests follow the decisions in turn: which strips count as HUD,
 * which line they are squeezed about, which pieces move as one, and what the snapshot reports.
 * Depth 5 serves as far and depth 1000 as near, so a lone sprite at 5 is left alone unless an
 * override claims it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/hud/hud_correction.h"
#include "tests/framework/display_lists.h"
#include "tests/support/gtest/row_names.h"

namespace {

using lanterix::HudDescription;
using lanterix::hud::Box;
using lanterix::hud::HudCorrection;
using lanterix::hud::HudOverride;
using lanterix::hud::Snapshot;
using lanterix::test::DisplayList;
using lanterix::test::Scene;
using lanterix::test::x_extent;
namespace hud = lanterix::hud;

constexpr float kWide = 1.7777778f;  // 16:9: elements are squeezed to three quarters

// Only the enabled flag is set here and the rest stays at the defaults, which the trailing comment
// lists. The scenes are built around those limits: a width of 601 is just over 600, and two
// sprites at one depth just reach the minimum count. Changing a default therefore changes what
// many rows prove.
HudDescription description() {
    HudDescription d;
    d.enabled = true;
    return d;  // 2 at one depth, near 1000, 600 wide, sprites only, 0.6 of the screen
}

// Leaving tcw empty makes the override apply to pieces with any texture word; a filled list
// restricts it to pieces whose word is in the list.
HudOverride override_over(hud::Rect rect, std::uint8_t anchor, bool full = false,
                          std::vector<std::uint32_t> tcw = {}) {
    HudOverride o;
    o.rect = rect;
    o.anchor = anchor;
    o.full = full;
    o.tcw = std::move(tcw);
    return o;
}

// Holds what one correction leaves behind. The list has already been changed, so a test that needs
// the old positions must build a second list from the scene.
struct Pass {
    DisplayList list;
    std::uint64_t counter = 0;
    Snapshot snapshot;
};

// The defaults give the usual case: 16:9, edge anchoring on, correction on, no overrides. Tests
// then name only the arguments they vary, though the order means that passing overrides also
// spells out the three flags before them.
Pass run(const Scene& scene, float aspect = kWide, bool edges = true, bool correct = true,
        const std::vector<HudOverride>& overrides = {}, HudDescription d = description()) {
    Pass r;
    r.list = scene.list();
    // Constructing the object does all the work. The temporary is gone at the end of the
    // statement, and its results stay in the list, the snapshot and the counter passed in.
    HudCorrection(r.list, d, aspect, edges, correct, overrides, &r.snapshot, r.counter);
    return r;
}

// x after squeezing about the anchor line at 16:9.
float squeezed(float x, float line) { return (x - line) * 0.75f + line; }

// One scene with the outcome expected for each strip, in the order the scene adds them. A strip
// held by a stretch override is expected as false, just like one that was not taken for HUD,
// because neither moves.
struct Detection {
    const char* name;
    Scene scene;
    std::vector<HudOverride> overrides;
    std::vector<bool> corrected;  // per strip
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// failures instead of the raw bytes of the struct.
void PrintTo(const Detection& row, std::ostream* os) {
    *os << row.name;
}

class HudDetection : public testing::TestWithParam<Detection> {};

TEST_P(HudDetection, WhichPiecesAreSqueezed) {
    const Detection& c = GetParam();
    const DisplayList before = c.scene.list();
    Pass r = run(c.scene, kWide, true, true, c.overrides);
    // This has to be an ASSERT: the loop below uses the flag index as a strip index, so a row with
    // too many or too few flags must stop here.
    ASSERT_EQ(before.lists[2].size(), c.corrected.size());
    std::uint64_t expected_count = 0;
    for (std::size_t i = 0; i < c.corrected.size(); ++i) {
        // Movement is judged by x extent alone. Any strip with some width gets narrower at 0.75,
        // whichever line it is squeezed about, so equal extents mean that it was left alone.
        const bool moved = x_extent(r.list, i) != x_extent(before, i);
        EXPECT_EQ(moved, c.corrected[i]) << "strip " << i;
        expected_count += c.corrected[i];
    }
    // The counter must equal the number of moved strips, not of groups or boxes: two sprites at
    // one depth give 2.
    EXPECT_EQ(r.counter, expected_count);
}

// Sets only the colour type and keeps the builder's other defaults. Strips made from it are not
// sprites, so the sprites-only default rejects them unless an override covers them.
lanterix::test::TaBuilder::Polygon flat_polygon() {
    lanterix::test::TaBuilder::Polygon p;
    p.colour_type = korvid::render::pcw::colour_packed;
    return p;
}

// The centres are (40, 30) and (420, 310), so an override over 0..100 on both axes takes the first
// sprite and misses the second. The shared depth is what makes both of them HUD, even when z is
// far.
Scene two_sprites_at(float z) {
    return Scene().sprite(20, 20, 60, 40, z).sprite(400, 300, 440, 320, z);
}

// Rows mostly come in pairs that differ in one condition. The backdrop halves share a depth but
// fill the whole screen together, above the 0.6 limit. An override lifts the sprites-only rule,
// but the 600 width limit gives way only when it is also full, and a polygon whose corners have
// depths 1000 and 1001 stays put even under one. The override 120,110,120,110 has no area, yet it
// takes the sprite centred exactly there, so the centre is what is tested and the edges are
// inclusive. When two overrides cover a piece, the later one decides.
INSTANTIATE_TEST_SUITE_P(
    Table, HudDetection,
    testing::Values(
        Detection{"lone_sprite_far_away", Scene().sprite(100, 100, 140, 120, 5), {}, {false}},
        Detection{"lone_sprite_near", Scene().sprite(100, 100, 140, 120, 1000), {}, {true}},
        Detection{"two_sprites_at_one_depth", two_sprites_at(5), {}, {true, true}},
        Detection{"backdrop_covering_the_screen",
                  Scene().sprite(0, 0, 320, 480, 5).sprite(320, 0, 640, 480, 5),
                  {},
                  {false, false}},
        Detection{"sprite_601_wide", Scene().sprite(0, 10, 601, 20, 1000), {}, {false}},
        Detection{"sprite_601_wide_with_a_full_override",
                  Scene().sprite(0, 10, 601, 20, 1000),
                  {override_over({0, 0, 640, 40}, hud::anchor_left, true)},
                  {true}},
        Detection{"sprite_601_wide_with_an_override_not_full",
                  Scene().sprite(0, 10, 601, 20, 1000),
                  {override_over({0, 0, 640, 40}, hud::anchor_left)},
                  {false}},
        Detection{"flat_polygon_alone",
                  Scene().polygon(flat_polygon(), {{10, 10, 1000}, {50, 10, 1000},
                                                   {10, 30, 1000}, {50, 30, 1000}}),
                  {},
                  {false}},
        Detection{"flat_polygon_with_an_override",
                  Scene().polygon(flat_polygon(), {{10, 10, 1000}, {50, 10, 1000},
                                                   {10, 30, 1000}, {50, 30, 1000}}),
                  {override_over({0, 0, 100, 100}, hud::anchor_auto)},
                  {true}},
        Detection{"polygon_with_two_depths",
                  Scene().polygon(flat_polygon(), {{10, 10, 1000}, {50, 10, 1001},
                                                   {10, 30, 1000}, {50, 30, 1000}}),
                  {override_over({0, 0, 100, 100}, hud::anchor_left)},
                  {false}},
        Detection{"override_for_other_texture_words",
                  Scene().sprite(100, 100, 140, 120, 5, 0x100),
                  {override_over({0, 0, 200, 200}, hud::anchor_left, false, {0x200})},
                  {false}},
        Detection{"override_for_its_texture_word",
                  Scene().sprite(100, 100, 140, 120, 5, 0x100),
                  {override_over({0, 0, 200, 200}, hud::anchor_left, false, {0x200, 0x100})},
                  {true}},
        Detection{"override_bounds_hold_the_centre",
                  Scene().sprite(100, 100, 140, 120, 5),
                  {override_over({120, 110, 120, 110}, hud::anchor_left)},
                  {true}},
        Detection{"stretch_override",
                  two_sprites_at(5),
                  {override_over({0, 0, 100, 100}, hud::anchor_stretch)},
                  {false, true}},
        Detection{"latest_override_wins",
                  two_sprites_at(5),
                  {override_over({0, 0, 100, 100}, hud::anchor_left),
                   override_over({0, 0, 100, 100}, hud::anchor_stretch)},
                  {false, true}}),
    korvid::test::RowName());

TEST(HudCorrection, AtFourThirdsNothingMovesButEveryElementCounts) {
    const Scene scene = two_sprites_at(5);
    // At 4:3 the squeeze factor is 1, so corrected positions equal the old ones. The counter still
    // reaches 2, which shows that it counts the elements handled and not those whose x changed.
    Pass r = run(scene, 1.3333334f);
    EXPECT_EQ(r.counter, 2u);
    const DisplayList before = scene.list();
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(x_extent(r.list, i), x_extent(before, i));
}

TEST(HudCorrection, WithoutCorrectOnlyDescribes) {
    const Scene scene = two_sprites_at(5);
    // With correct off the counter stays at 0 but the snapshot is still filled, so boxes can be
    // inspected without touching the picture. Each box then has the same rect as its source.
    Pass r = run(scene, 1.3333334f, true, false);
    EXPECT_EQ(r.counter, 0u);
    ASSERT_EQ(r.snapshot.boxes.size(), 2u);
    EXPECT_EQ(r.snapshot.boxes[0].rect, r.snapshot.boxes[0].source);
    EXPECT_EQ(r.snapshot.boxes[0].source, (hud::Rect{20, 20, 60, 40}));
}

// A sprite's left and right edges, and the x of the line it should be squeezed about: 0, 320 or
// 640.
struct Anchoring {
    const char* name;
    float x0, x1;
    float line;
};

void PrintTo(const Anchoring& row, std::ostream* os) {
    *os << row.name;
}

class HudAnchorLine : public testing::TestWithParam<Anchoring> {};

// Each element alone at the near depth; its centre picks the edge or the middle.
TEST_P(HudAnchorLine, SqueezedAboutTheLineItsCentreFallsOn) {
    const Anchoring& a = GetParam();
    // The near depth makes a single sprite HUD by itself, so no neighbour can join it and shift
    // the centre that picks the line.
    Pass r = run(Scene().sprite(a.x0, 100, a.x1, 120, 1000));
    const auto [lo, hi] = x_extent(r.list, 0);
    EXPECT_FLOAT_EQ(lo, squeezed(a.x0, a.line));
    EXPECT_FLOAT_EQ(hi, squeezed(a.x1, a.line));
    ASSERT_EQ(r.snapshot.boxes.size(), 1u);
    // Exact float comparison works here because the rows hold the literals 0, 320 and 640 and
    // nothing is computed from them.
    const std::uint8_t expected = a.line == 0     ? hud::anchor_left
                                  : a.line == 640 ? hud::anchor_right
                                                  : hud::anchor_center;
    EXPECT_EQ(r.snapshot.boxes[0].anchor, expected);
}

// Bounds whose float centre is exactly `c`.
Anchoring centred(const char* name, float c, float line) {
    const float x0 = c - 10.0f;
    // Derived from x0 and not as c + 10, so that rounding in x0 cancels out when the two are
    // averaged. For c = 213 the edges are 203 and 223. The check below confirms it, since an error
    // in the last digit would put a boundary row on the wrong side.
    const float x1 = 2.0f * c - x0;
    EXPECT_EQ((x0 + x1) * 0.5f, c) << name;
    return {name, x0, x1, line};
}

// The screen is split at 640/3 and 1280/3, and both boundaries belong to the middle: a centre of
// 213 goes left, 213.33333 and 426.66666 stay in the middle, and 427 goes right.
INSTANTIATE_TEST_SUITE_P(
    Table, HudAnchorLine,
    testing::Values(Anchoring{"left", 10, 50, 0}, Anchoring{"right", 600, 630, 640},
                    Anchoring{"middle", 300, 340, 320},
                    centred("just_left_of_the_first_third", 213.0f, 0),
                    centred("at_the_first_third", 213.33333f, 320),
                    centred("at_the_second_third", 426.66666f, 320),
                    centred("just_right_of_the_second_third", 427.0f, 640)),
    korvid::test::RowName());

// Two pieces of one text row: alone the first would go left and the second to the middle.
Scene text_row() {
    // The centres are 205 and 237.5, on either side of the first third at 213.3. The gap is 5 and
    // the pieces are 10 high, so they are close enough to join.
    return Scene().sprite(200, 100, 210, 110, 5).sprite(215, 100, 260, 110, 5);
}

// The joined row spans 200 to 260 with its centre at 230, so both pieces use the line at 320: 200
// moves to 230 and 260 moves to 275. Anchored separately, the first piece would go to 150 and the
// text would tear apart.
TEST(HudGrouping, PiecesOfOneRowMoveTogether) {
    Pass r = run(text_row());
    EXPECT_FLOAT_EQ(x_extent(r.list, 0).first, squeezed(200, 320));
    EXPECT_FLOAT_EQ(x_extent(r.list, 1).second, squeezed(260, 320));
    ASSERT_EQ(r.snapshot.boxes.size(), 1u);
    EXPECT_EQ(r.snapshot.boxes[0].source, (hud::Rect{200, 100, 260, 110}));
    EXPECT_EQ(r.snapshot.strips.size(), 2u);
}

TEST(HudGrouping, PiecesOfDifferentOverridesStayApart) {
    // The override holds only the first piece's centre, (205, 105). Its anchor is auto, so it
    // changes nothing about the line by itself; it only keeps the two pieces from joining. Each
    // then follows its own centre, and 200 moves to 150 while 215 moves to 241.25.
    Pass r = run(text_row(), kWide, true, true, {override_over({200, 100, 210, 110}, hud::anchor_auto)});
    EXPECT_FLOAT_EQ(x_extent(r.list, 0).first, squeezed(200, 0));
    EXPECT_FLOAT_EQ(x_extent(r.list, 1).first, squeezed(215, 320));
    EXPECT_EQ(r.snapshot.boxes.size(), 2u);
}

TEST(HudGrouping, OverlappingRowsJoinWhenTheyAlmostTouch) {
    // A tall piece and a short one beside it (3 apart), then a third 1.5 heights further on:
    // the chain joins all three and anchors them by the whole group's centre.
    Pass r = run(Scene()
                    .sprite(150, 100, 170, 130, 5)
                    .sprite(173, 110, 190, 120, 5)
                    .sprite(204, 110, 300, 120, 5));
    // The gaps are 3 and 14, the latter just under 1.5 times the height of 10. The group spans 150
    // to 300 with its centre at 225, so even the first piece, centred at 160, is squeezed about
    // 320.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(x_extent(r.list, i).first,
                        squeezed(std::array<float, 3>{150, 173, 204}[i], 320))
            << i;
    }
    ASSERT_EQ(r.snapshot.boxes.size(), 1u);
    EXPECT_EQ(r.snapshot.boxes[0].source, (hud::Rect{150, 100, 300, 130}));
}

// Three pieces of one row, each 5 apart: the outer two are too far apart to join directly
// (gap 30 > 15), the middle one joins both but comes last in list order. Alone the left pair
// would anchor at the left edge; together the row is centred at 215 and anchors in the middle.
TEST(HudGrouping, AMiddlePieceListedLastJoinsItsRow) {
    Pass r = run(Scene()
                     .sprite(180, 100, 200, 110, 5)
                     .sprite(230, 100, 250, 110, 5)
                     .sprite(205, 100, 225, 110, 5));
    const float lefts[3] = {180, 230, 205};
    const float rights[3] = {200, 250, 225};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(x_extent(r.list, i).first, squeezed(lefts[i], 320)) << i;
        EXPECT_FLOAT_EQ(x_extent(r.list, i).second, squeezed(rights[i], 320)) << i;
    }
    // One box for the joined row, but three strips and a count of three: grouping merges boxes,
    // not the strips they are made of.
    ASSERT_EQ(r.snapshot.boxes.size(), 1u);
    EXPECT_EQ(r.snapshot.boxes[0].source, (hud::Rect{180, 100, 250, 110}));
    EXPECT_EQ(r.snapshot.boxes[0].anchor, hud::anchor_center);
    EXPECT_EQ(r.snapshot.strips.size(), 3u);
    EXPECT_EQ(r.counter, 3u);
}

TEST(HudGrouping, FarApartOnOneRowStayApart) {
    // The gap of 16 is just over the limit of 15 for pieces 10 high. Compare the 14 that still
    // joins above.
    Pass r = run(Scene().sprite(200, 100, 210, 110, 5).sprite(226, 100, 260, 110, 5));
    EXPECT_FLOAT_EQ(x_extent(r.list, 0).first, squeezed(200, 0));
    EXPECT_FLOAT_EQ(x_extent(r.list, 1).first, squeezed(226, 320));
}

TEST(HudLayoutCenter, EverythingAboutTheMiddleExceptStretch) {
    const Scene scene = Scene()
                            .sprite(10, 10, 50, 30, 5)
                            .sprite(600, 10, 630, 30, 5)
                            .sprite(10, 300, 50, 320, 5)
                            .sprite(100, 400, 140, 420, 5);
    const std::vector<HudOverride> overrides{
        override_over({0, 0, 100, 100}, hud::anchor_left),
        override_over({550, 0, 640, 100}, hud::anchor_right),
        override_over({0, 350, 200, 480}, hud::anchor_stretch),
    };
    // Passing false for edges sends everything to the line at 320, including pieces whose
    // overrides ask for left or right. Stretch still wins: the sprite at 100 keeps its place and
    // is not counted, which leaves 3.
    Pass r = run(scene, kWide, false, true, overrides);
    EXPECT_FLOAT_EQ(x_extent(r.list, 0).first, squeezed(10, 320));
    EXPECT_FLOAT_EQ(x_extent(r.list, 1).first, squeezed(600, 320));
    EXPECT_FLOAT_EQ(x_extent(r.list, 2).first, squeezed(10, 320));
    EXPECT_FLOAT_EQ(x_extent(r.list, 3).first, 100);
    EXPECT_EQ(r.counter, 3u);
    EXPECT_FALSE(r.snapshot.edges);
}

// The order of the boxes is part of what is checked: pieces outside the HUD first, then the
// squeezed groups, then the stretch boxes. The tiny sprite of 1 by 1 gets no box at all.
TEST(HudSnapshot, PiecesThenGroupsThenStretchBoxes) {
    const Scene scene = Scene()
                            .sprite(300, 200, 340, 240, 5)           // a lone piece, not HUD
                            .sprite(10, 10, 30, 20, 1000, 0x10)      // a HUD group of two
                            .sprite(32, 10, 60, 20, 1000, 0x10)
                            .sprite(400, 400, 420, 410, 1000, 0x20)  // under a stretch override
                            .sprite(430, 400, 460, 410, 1000, 0x30)
                            .sprite(0, 0, 1, 1, 7);                  // too small to show
    const std::vector<HudOverride> overrides{
        override_over({390, 390, 470, 420}, hud::anchor_stretch)};
    Pass r = run(scene, kWide, true, true, overrides);

    ASSERT_EQ(r.snapshot.boxes.size(), 3u);
    const Box& piece = r.snapshot.boxes[0];
    EXPECT_FALSE(piece.in_hud);
    // A piece outside the HUD is not moved, so it is reported with the stretch anchor too. Only
    // in_hud tells it apart from a real stretch element.
    EXPECT_EQ(piece.anchor, hud::anchor_stretch);
    EXPECT_EQ(piece.rect, (hud::Rect{300, 200, 340, 240}));
    EXPECT_EQ(piece.override_index, -1);
    EXPECT_EQ(piece.tcw, std::vector<std::uint32_t>{0});

    const Box& group = r.snapshot.boxes[1];
    EXPECT_TRUE(group.in_hud);
    EXPECT_EQ(group.anchor, hud::anchor_left);
    EXPECT_EQ(group.source, (hud::Rect{10, 10, 60, 20}));
    // Squeezed about 0, so 10 becomes 7.5 and 60 becomes 45; y does not change. Both pieces carry
    // the word 0x10 and it is listed once.
    EXPECT_EQ(group.rect, (hud::Rect{7.5f, 10, 45, 20}));
    EXPECT_EQ(group.tcw, std::vector<std::uint32_t>{0x10});
    EXPECT_EQ(group.override_index, -1);

    const Box& stretch = r.snapshot.boxes[2];
    EXPECT_TRUE(stretch.in_hud);
    EXPECT_EQ(stretch.anchor, hud::anchor_stretch);
    EXPECT_EQ(stretch.rect, (hud::Rect{400, 400, 460, 410}));
    EXPECT_EQ(stretch.source, stretch.rect);
    // An index into the overrides passed in; -1 above means that none applied. The two stretched
    // pieces share one box, which keeps both of their texture words.
    EXPECT_EQ(stretch.override_index, 0);
    EXPECT_EQ(stretch.tcw, (std::vector<std::uint32_t>{0x20, 0x30}));

    // Only the strips of the squeezed group are listed. The lone piece and the two stretched ones
    // have boxes but no strips, which also matches the count of 2.
    ASSERT_EQ(r.snapshot.strips.size(), 2u);
    EXPECT_EQ(r.snapshot.strips[1].source, (hud::Rect{32, 10, 60, 20}));
    EXPECT_EQ(r.snapshot.strips[1].rect, (hud::Rect{24, 10, 45, 20}));
    EXPECT_EQ(r.snapshot.strips[1].tcw, std::vector<std::uint32_t>{0x10});
    EXPECT_EQ(r.snapshot.aspect, kWide);
    EXPECT_EQ(r.counter, 2u);
}

TEST(HudCorrection, WithoutASnapshotTheSameVerticesMove) {
    const Scene scene = text_row();
    Pass with = run(scene);
    DisplayList list = scene.list();
    std::uint64_t counter = 0;
    // A null snapshot is allowed and must only skip the reporting. The vertices are compared
    // exactly, because both runs should do the same arithmetic.
    HudCorrection(list, description(), kWide, true, true, {}, nullptr, counter);
    EXPECT_EQ(counter, with.counter);
    for (std::size_t i = 0; i < list.vertices.size(); ++i) {
        EXPECT_EQ(list.vertices[i].x, with.list.vertices[i].x);
    }
}

}  // namespace
