/*
 * Tests FrameInterpolator, which matches the strips of two display lists and builds a list halfway
 * between them. Small helpers build lists whose strips are told apart by an id and have
 * predictable vertices. Pairing tests call pair_strips directly and compare index pairs and
 * counters. Blending tests go through run(), which calls interpolate on a new interpolator and
 * returns the counters, the blended list and the drawn flag. They cover camera cuts, implausible
 * jumps, the choice of median and vertices that cannot be used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/interpolation/frame_interpolator.h"

namespace korvid::render {
namespace {

// Appends a strip whose global words carry `id` and whose vertices start at (x, y).
void add_strip(DisplayList& list, std::uint32_t id, float x = 100, float y = 100,
               std::uint32_t type = list_opaque, std::uint32_t count = 3) {
    Strip s;
    // Read before the vertices are appended, so it is the index of the strip's own first vertex.
    s.first = static_cast<std::uint32_t>(list.vertices.size());
    s.count = count;
    s.tsp = id;
    list.lists[type].push_back(s);
    for (std::uint32_t j = 0; j < count; ++j) {
        // Vertices step by (10, 5) in position and 0.1 in z, so the expected results below can be
        // worked out by hand.
        list.vertices.push_back({.x = x + 10.0f * j,
                                 .y = y + 5.0f * j,
                                 .z = 0.5f + 0.1f * j,
                                 .u = 0.25f,
                                 .v = 0.75f,
                                 .base = id,
                                 .offset = 0});
    }
}

DisplayList strips(std::initializer_list<std::uint32_t> ids) {
    DisplayList list;
    for (std::uint32_t id : ids) add_strip(list, id);
    return list;
}

std::vector<std::uint32_t> range(std::uint32_t from, std::uint32_t count) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < count; ++i) ids.push_back(from + i);
    return ids;
}

// Joins runs of ids into one list, letting single ids be mixed with range(): {{1}, range(100, 8),
// {2}} gives ten strips.
DisplayList strips(const std::vector<std::vector<std::uint32_t>>& runs) {
    DisplayList list;
    for (const auto& run : runs) {
        for (std::uint32_t id : run) add_strip(list, id);
    }
    return list;
}

// One row of the pairing table. `pairs` holds strip indices within the opaque list, not ids, in
// the order pair_strips must report them.
struct PairingCase {
    std::string name;
    DisplayList previous, current;
    std::uint32_t look_ahead;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // (previous, current)
};

void PrintTo(const PairingCase& row, std::ostream* os) {
    *os << row.name;
}

class StripPairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P(StripPairing, MatchesByGlobalWords) {
    const PairingCase& c = GetParam();
    FrameInterpolator interpolator;
    std::vector<StripPair> pairs;
    InterpolationStats stats;
    interpolator.pair_strips(c.previous, c.current, c.look_ahead, pairs, stats);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
    for (const StripPair& p : pairs) {
        // The rows fill only the opaque list, so the list type is checked here and left out of the
        // table.
        EXPECT_EQ(p.list, list_opaque);
        got.emplace_back(p.previous, p.current);
    }
    EXPECT_EQ(got, c.pairs);
    EXPECT_EQ(stats.pairs, c.pairs.size());
    EXPECT_EQ(stats.previous_strips, c.previous.lists[list_opaque].size());
    EXPECT_EQ(stats.current_strips, c.current.lists[list_opaque].size());
    // strips() gives each strip three vertices, so the vertex counters must be three times the
    // strip counters.
    EXPECT_EQ(stats.current_vertices, 3 * c.current.lists[list_opaque].size());
    EXPECT_EQ(stats.paired_vertices, 3 * c.pairs.size());
}

// The look-ahead of 8 is inclusive: with eight extra strips the next match is at index 9, eight
// past index 1, and is found. With nine it is out of reach, both sides advance, and the shorter
// list runs out before strip 2 is matched. Ten unmatched strips on both sides still recover,
// because advancing together brings the equal strips level at index 11. With no look-ahead, one
// inserted strip keeps everything after it out of step.
INSTANTIATE_TEST_SUITE_P(
    Interpolation, StripPairing,
    ::testing::Values(
        PairingCase{"Identical", strips({1, 2, 3}), strips({1, 2, 3}), 8, {{0, 0}, {1, 1}, {2, 2}}},
        PairingCase{"InsertedAtTheFront",
                    strips({1, 2, 3}),
                    strips({9, 1, 2, 3}),
                    8,
                    {{0, 1}, {1, 2}, {2, 3}}},
        PairingCase{"RemovedInTheMiddle",
                    strips({1, 9, 2, 3}),
                    strips({1, 2, 3}),
                    8,
                    {{0, 0}, {2, 1}, {3, 2}}},
        PairingCase{"EightInsertedAreStillFound",
                    strips({{1}, range(100, 8), {2}}),
                    strips({1, 2}),
                    8,
                    {{0, 0}, {9, 1}}},
        PairingCase{"NineInsertedAreBeyondTheLookAhead",
                    strips({1, 2}),
                    strips({{1}, range(100, 9), {2}}),
                    8,
                    {{0, 0}}},
        PairingCase{"TenUnmatchedInARowAdvanceBothSides",
                    strips({{1}, range(10, 10), {2, 3}}),
                    strips({{1}, range(30, 10), {2, 3}}),
                    8,
                    {{0, 0}, {11, 11}, {12, 12}}},
        PairingCase{"NoLookAhead", strips({1, 2}), strips({9, 1, 2}), 0, {}},
        PairingCase{"NothingInCommon", strips({1, 2}), strips({3, 4}), 8, {}},
        PairingCase{"EmptyPrevious", DisplayList{}, strips({1}), 8, {}}),
    [](const auto& info) { return info.param.name; });

TEST(Interpolation, PairsOnlyWithinOneListTypeAndNeedsEqualCounts) {
    DisplayList previous, current;
    add_strip(previous, 1, 0, 0, list_translucent);
    // Same id but four vertices against three, so this strip must stay unpaired.
    add_strip(previous, 2, 0, 0, list_opaque, 4);
    add_strip(current, 1, 0, 0, list_punch_through);
    add_strip(current, 2, 0, 0, list_opaque, 3);
    add_strip(current, 3, 0, 0, list_translucent);
    // The only valid partner for the first strip. It sits second in its list, so the pair is (0,
    // 1), while the same id in the punch-through list is ignored.
    add_strip(current, 1, 0, 0, list_translucent);
    current.lists[list_translucent][1].clip_x0 = 64;  // clip fields do not take part
    FrameInterpolator interpolator;
    std::vector<StripPair> pairs;
    InterpolationStats stats;
    interpolator.pair_strips(previous, current, 8, pairs, stats);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].list, list_translucent);
    EXPECT_EQ(pairs[0].previous, 0u);
    EXPECT_EQ(pairs[0].current, 1u);
    // Strip counters add up over all list types, including strips that found no partner.
    EXPECT_EQ(stats.previous_strips, 2u);
    EXPECT_EQ(stats.current_strips, 4u);
}

// Moves every strip's vertices by its own (dx, dy).
DisplayList moved(const DisplayList& list, const std::vector<std::pair<float, float>>& by) {
    DisplayList out = list;
    const auto& opaque = out.lists[list_opaque];
    // Only opaque strips are moved, and `by` needs one entry for each of them, as it is indexed
    // without a check.
    for (std::size_t s = 0; s < opaque.size(); ++s) {
        for (std::uint32_t j = 0; j < opaque[s].count; ++j) {
            out.vertices[opaque[s].first + j].x += by[s].first;
            out.vertices[opaque[s].first + j].y += by[s].second;
        }
    }
    return out;
}

struct Blend {
    InterpolationStats stats;
    DisplayList blended;
    bool drawn;
};

// Uses default parameters and drops the pairs, since callers judge the outcome by the counters and
// the blended vertices.
Blend run(const DisplayList& previous, const DisplayList& current) {
    FrameInterpolator interpolator;
    std::vector<StripPair> pairs;
    Blend b;
    b.stats.strips_blended = 99;  // the call starts from zero
    b.drawn = interpolator.interpolate(previous, current, InterpolationParams{}, pairs, b.blended,
                                       b.stats);
    return b;
}

TEST(Interpolation, IdenticalListsBlendToThemselves) {
    const DisplayList list = strips({1, 2, 3});
    const Blend b = run(list, list);
    EXPECT_TRUE(b.drawn);
    EXPECT_EQ(b.stats.median_shift, 0.0f);
    EXPECT_EQ(b.stats.strips_blended, 3u);
    EXPECT_EQ(b.stats.strips_not_blended, 0u);
    ASSERT_EQ(b.blended.vertices.size(), list.vertices.size());
    for (std::size_t i = 0; i < list.vertices.size(); ++i) {
        EXPECT_EQ(b.blended.vertices[i].x, list.vertices[i].x);
        EXPECT_EQ(b.blended.vertices[i].z, list.vertices[i].z);
    }
}

TEST(Interpolation, LargeMedianMovementIsACameraCut) {
    const DisplayList previous = strips({1, 2, 3});
    // Each strip moves by (30, 40), a distance of 50. With three equal movements the median is 50
    // as well.
    const DisplayList current = moved(previous, {{30, 40}, {30, 40}, {30, 40}});  // 50 pixels
    const Blend b = run(previous, current);
    EXPECT_FALSE(b.drawn);
    EXPECT_TRUE(b.stats.camera_cut);
    EXPECT_FLOAT_EQ(b.stats.median_shift, 50.0f);
    EXPECT_EQ(b.stats.strips_blended, 0u);
    // Even when the result is not to be drawn, the output list holds the current frame's vertices.
    EXPECT_EQ(b.blended.vertices[0].x, current.vertices[0].x);
}

TEST(Interpolation, ImplausibleJumpKeepsTheStripWhereItIs) {
    const DisplayList previous = strips({1, 2, 3});
    DisplayList current = moved(previous, {{10, 0}, {10, 0}, {10, 0}});
    // Index 4 belongs to the strip at index 1, vertices 3 to 5. One outlier leaves the median at
    // 10, so this is no camera cut.
    current.vertices[4].x += 60;  // strip 1's second vertex moves 70 in x
    current.vertices[0].z = 0.9f;
    const Blend b = run(previous, current);
    ASSERT_TRUE(b.drawn);
    EXPECT_FLOAT_EQ(b.stats.median_shift, 10.0f);
    EXPECT_EQ(b.stats.strips_blended, 2u);
    EXPECT_EQ(b.stats.strips_not_blended, 1u);
    // The other two strips land halfway, 5 of the 10 pixels, while texture coordinates and colours
    // come from the current frame.
    for (std::uint32_t i : {0u, 1u, 2u, 6u, 7u, 8u}) {
        EXPECT_FLOAT_EQ(b.blended.vertices[i].x, previous.vertices[i].x + 5) << i;
        EXPECT_EQ(b.blended.vertices[i].y, previous.vertices[i].y) << i;
        EXPECT_EQ(b.blended.vertices[i].u, current.vertices[i].u) << i;
        EXPECT_EQ(b.blended.vertices[i].base, current.vertices[i].base) << i;
    }
    EXPECT_FLOAT_EQ(b.blended.vertices[0].z, (0.9f + 0.5f) / 2);
    // One bad vertex rejects its whole strip: vertices 3 and 5 moved plausibly, yet they stay at
    // their current positions too, so the strip is not torn.
    for (std::uint32_t i : {3u, 4u, 5u}) EXPECT_EQ(b.blended.vertices[i].x, current.vertices[i].x);
}

TEST(Interpolation, MedianIsTheUpperMiddleMovement) {
    const DisplayList three = strips({1, 2, 3});
    // Sorted, the movements are 1, 5, 9, and index 3 / 2 = 1 picks 5. The four below sort to 1, 5,
    // 9, 13, and index 2 picks 9, with no averaging of the middle two.
    EXPECT_FLOAT_EQ(run(three, moved(three, {{1, 0}, {0, 9}, {5, 0}})).stats.median_shift, 5.0f);
    const DisplayList four = strips({1, 2, 3, 4});
    EXPECT_FLOAT_EQ(run(four, moved(four, {{13, 0}, {1, 0}, {0, 9}, {5, 0}})).stats.median_shift,
                    9.0f);
}

TEST(Interpolation, OffScreenAndNonFiniteVerticesAreLeftAlone) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    DisplayList previous;
    add_strip(previous, 1);            // vertices 0-2
    add_strip(previous, 2, -80, 100);  // 3-5, still off screen after the move
    add_strip(previous, 3, -90, 100);  // 6-8
    add_strip(previous, 4);            // 9-11
    add_strip(previous, 5);            // 12-14
    previous.vertices[9].x = nan;
    // Strips 2 and 3 move 50 pixels, yet their rightmost vertices only reach x = -10 and -20. The
    // NaN is copied along, so both frames contain it.
    DisplayList current = moved(previous, {{2, 0}, {50, 0}, {50, 0}, {2, 0}, {2, 0}});
    // Only the current frame has this infinity, and it is in z, so checking x and y of one frame
    // would not be enough.
    current.vertices[13].z = inf;

    const Blend b = run(previous, current);
    ASSERT_TRUE(b.drawn);  // counting the off-screen strips would make the median 50: a cut
    EXPECT_FLOAT_EQ(b.stats.median_shift, 2.0f);
    // The off-screen strips are left out of the median but still blended. The two that are not
    // blended are those with a NaN or an infinity.
    EXPECT_EQ(b.stats.strips_blended, 3u);
    EXPECT_EQ(b.stats.strips_not_blended, 2u);
    EXPECT_FLOAT_EQ(b.blended.vertices[0].x, previous.vertices[0].x + 1);
    EXPECT_FLOAT_EQ(b.blended.vertices[3].x, -80 + 25);
    EXPECT_TRUE(std::isnan(b.blended.vertices[9].x));
    // The finite vertices beside a bad one also keep their current positions, as the whole strip
    // is passed over.
    EXPECT_EQ(b.blended.vertices[10].x, current.vertices[10].x);
    EXPECT_EQ(b.blended.vertices[12].x, current.vertices[12].x);
    EXPECT_EQ(b.blended.vertices[13].z, inf);
}

TEST(Interpolation, StripsReachingPastTheVertexArrayAreNotBlended) {
    DisplayList previous = strips({1});
    DisplayList current = strips({1});
    // Both counts are raised alike so that the strips still pair. Each claims 50 vertices where
    // only 3 exist, so the range has to be checked before blending.
    previous.lists[list_opaque][0].count = 50;
    current.lists[list_opaque][0].count = 50;
    const Blend b = run(previous, current);
    // With no usable movement there is no median to signal a cut, so the frame is still drawn.
    EXPECT_TRUE(b.drawn);
    EXPECT_EQ(b.stats.strips_not_blended, 1u);
}

}  // namespace
}  // namespace korvid::render
