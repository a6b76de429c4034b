/*
 * Feeds 32-byte blocks to the core and checks how its tracker reads them as a stream of
 * parameters. The first word of a block names the parameter, and a polygon header's flags decide
 * whether the header or the vertices after it take one block or two. The tests follow the tracker
 * through its state number, the open list, the counters of each list and the interrupt raised at
 * an end of list. Since the second half of a 64-byte parameter looks like any other block, several
 * tests put a misleading control word there.
 */
#include <string>

#include "tests/console/pvr/pvr_fixture.h"
#include "tests/support/gtest/row_names.h"

namespace korvid::pvr::test {
namespace {

struct EndCase {
    std::uint32_t list;
    unsigned irq;
};

// "translucent_irq_9": the list type and the interrupt its end raises.
std::string case_name(const EndCase& c) {
    // Indexed by the list type's number, so the names must stay in that order. A number past the
    // table falls back to "list" instead of reading beyond it.
    static const char* const lists[] = {"opaque", "opaque_modifier", "translucent",
                                        "translucent_modifier", "punch_through"};
    return std::string(c.list < 5 ? lists[c.list] : "list") + "_irq_" + std::to_string(c.irq);
}

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << case_name(c);
}

class EndOfListTest : public PvrTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndOfListTest, RaisesTheListsInterruptAndCountsTheEnd) {
    const EndCase& c = GetParam();
    block(pcw(polygon, c.list));
    // The word's field says 0, opaque. For the other lists a tracker that trusted the field would
    // raise interrupt 7 and count the end in the wrong place.
    block(pcw(end_of_list, 0));  // the open list wins over the word's field
    EXPECT_EQ(raised(), 1u << c.irq);
    EXPECT_EQ(core.list_stats[c.list].ends, 1u);
    EXPECT_EQ(core.list_type, list_none);
    EXPECT_EQ(core.ta_state, 0u);

    // Cleared by hand, because the bit from the first end would otherwise still be set and hide a
    // missing second interrupt.
    holly.istnrm = 0;
    block(pcw(end_of_list, c.list));  // no list open: the word's own field
    EXPECT_EQ(raised(), 1u << c.irq);
    EXPECT_EQ(core.list_stats[c.list].ends, 2u);
}

INSTANTIATE_TEST_SUITE_P(ListTypes, EndOfListTest,
                         ::testing::Values(EndCase{list_opaque, 7}, EndCase{list_opaque_mod, 8},
                                           EndCase{list_translucent, 9},
                                           EndCase{list_translucent_mod, 10},
                                           EndCase{list_punch_through, 21}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return case_name(info.param);
                         });

TEST_F(PvrTest, EndOfListWithAnInvalidFieldRaisesNothing) {
    // Five list types exist, 0 to 4, while the field has three bits, so 5 to 7 must neither raise
    // an interrupt nor touch a counter.
    for (std::uint32_t field = 5; field < 8; ++field) block(pcw(end_of_list, field));
    EXPECT_EQ(raised(), 0u);
    for (const Core::ListStats& s : core.list_stats) EXPECT_EQ(s.ends, 0u);
}

struct HeaderCase {
    const char* what;
    std::uint32_t flags;  // bits 0-7 of the polygon's control word
    std::uint32_t state;  // tracker state after the header
};

void PrintTo(const HeaderCase& row, std::ostream* os) {
    *os << row.what;
}

class PolygonHeaderTest : public PvrTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(PolygonHeaderTest, SelectsHeaderAndVertexSizes) {
    // Two examples: 0x2C is offset, texture and colour type 2, which needs a 64-byte header and
    // gives state 4. Without the offset bit, 0x28, the header fits one block and the state is 1.
    // In states 4 and 5 the next block is the header's second half.
    const HeaderCase& c = GetParam();
    block(pcw(polygon, list_translucent, c.flags));
    EXPECT_EQ(core.ta_state, c.state) << c.what;
    EXPECT_EQ(core.list_type, list_translucent);
    EXPECT_EQ(core.list_stats[list_translucent].polygons, 1u);
}

// Bit 2 offset, bit 3 texture, bits 4-5 colour type, bit 6 two volumes.
INSTANTIATE_TEST_SUITE_P(Headers, PolygonHeaderTest,
                         ::testing::Values(HeaderCase{"packed colour", 0x00, 1},
                                           HeaderCase{"textured packed", 0x08, 1},
                                           HeaderCase{"textured float colour", 0x18, 2},
                                           HeaderCase{"textured two volumes", 0x48, 2},
                                           HeaderCase{"intensity with offset, textured", 0x2C, 4},
                                           HeaderCase{"intensity without offset", 0x28, 1},
                                           HeaderCase{"intensity with offset, untextured", 0x24, 1},
                                           HeaderCase{"two volumes, intensity", 0x60, 4},
                                           HeaderCase{"two volumes, intensity, textured", 0x68, 5}),
                         korvid::test::RowName());

TEST_F(PvrTest, SecondHalvesOfSixtyFourByteParametersAreNeverParsed) {
    block(pcw(polygon, list_opaque, 0x68));  // 64-byte header and vertices
    // Parsed as a parameter, this word would close the list and raise bit 7. Instead it is
    // swallowed and the state goes from 5 to 2, open with 64-byte vertices. Each vertex then goes
    // from 2 to 6 and back.
    block(pcw(end_of_list, 0));              // header's second half
    EXPECT_EQ(core.ta_state, 2u);
    block(pcw(vertex, 0));
    EXPECT_EQ(core.ta_state, 6u);
    block(pcw(end_of_list, 0));  // vertex's second half
    EXPECT_EQ(core.ta_state, 2u);
    EXPECT_EQ(raised(), 0u);
    block(pcw(sprite, 0));
    block(pcw(vertex, 0));
    block(pcw(vertex, 0));  // second half of the sprite's vertex
    block(pcw(end_of_list, 0));

    const Core::ListStats& s = core.list_stats[list_opaque];
    EXPECT_EQ(s.polygons, 1u);
    EXPECT_EQ(s.sprites, 1u);
    EXPECT_EQ(s.vertices, 2u);
    // Polygon, vertex, sprite and vertex make four. Second halves and the end of list are not
    // counted here, though they are among the 8 blocks below.
    EXPECT_EQ(s.parameters, 4u);
    EXPECT_EQ(s.ends, 1u);
    EXPECT_EQ(raised(), 1u << 7);
    EXPECT_EQ(core.ta_blocks, 8u);
}

TEST_F(PvrTest, ModifierVolumesUseSixtyFourByteTriangles) {
    block(pcw(polygon, list_opaque_mod));
    EXPECT_EQ(core.ta_state, 3u);
    block(pcw(vertex, 0));
    EXPECT_EQ(core.ta_state, 7u);
    // State 7 waits for a second half, so the tracker returns to 3 and the modifier list stays
    // open. Reading it as a header would count a polygon.
    block(pcw(polygon, list_opaque));  // second half, not a new polygon
    EXPECT_EQ(core.ta_state, 3u);
    block(pcw(end_of_list, 0));
    const Core::ListStats& s = core.list_stats[list_opaque_mod];
    EXPECT_EQ(s.modifier_volumes, 1u);
    EXPECT_EQ(s.polygons, 0u);
    EXPECT_EQ(s.vertices, 1u);
    EXPECT_EQ(raised(), 1u << 8);
}

TEST_F(PvrTest, OtherParametersAndCountersOutsideLists) {
    block(pcw(vertex, 0));  // vertex with no polygon open
    block(pcw(3, 0));       // reserved types
    block(pcw(6, 0));
    block(pcw(1, 0));  // user tile clip with no list open counts nowhere
    // The lone vertex and the types 3 and 6 make three. The tile clip is a known type, so it is
    // not counted here, and with no list open it has no list counter either.
    EXPECT_EQ(core.other_params, 3u);
    for (const Core::ListStats& s : core.list_stats) EXPECT_EQ(s.parameters, 0u);

    block(pcw(polygon, list_punch_through));
    block(pcw(2, 0));  // object list set inside the open list
    block(pcw(vertex, 0));
    EXPECT_EQ(core.list_stats[list_punch_through].parameters, 3u);
    // The object list set counts as a parameter but leaves the polygon open. Otherwise the vertex
    // after it would have joined the other parameters.
    EXPECT_EQ(core.ta_state, 1u);
    EXPECT_EQ(core.other_params, 3u);
}

TEST_F(PvrTest, EndOfListCallbackCanBeReplaced) {
    std::vector<std::uint32_t> ends;
    // The raising of the interrupt sits behind this callback, so replacing it leaves the Holly
    // bits at zero.
    core.end_of_list = [&](std::uint32_t list) { ends.push_back(list); };
    block(pcw(end_of_list, list_translucent));
    block(pcw(sprite, list_punch_through));
    // The sprite opened the punch-through list, so that list is reported and not the opaque one
    // named in this word.
    block(pcw(end_of_list, list_opaque));
    EXPECT_EQ(ends, (std::vector<std::uint32_t>{list_translucent, list_punch_through}));
    EXPECT_EQ(raised(), 0u);
}

}  // namespace
}  // namespace korvid::pvr::test
