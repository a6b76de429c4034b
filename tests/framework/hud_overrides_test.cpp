/*
 * Tests the text form of HUD overrides: reading lines, writing them back, and the names of the
 * anchors. The table feeds short texts through parse_text(), which writes a scratch file and
 * parses it, and checks the result, the error text and the first override. The file tests cover
 * what a single line can't show: where parsing stops, a missing file, rounding on output, and
 * writes that fail halfway. Each test has its own scratch directory, so files don't carry over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/hud/hud_overrides.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"

namespace {

namespace fs = std::filesystem;
using lanterix::hud::HudOverride;
using korvid::test::ScratchDir;

// The tail of the parser's error message. The tests put the path and the line number in front of
// it, so a change to the wording in the parser has to be made here as well.
const char kExpected[] = ": expected rect=x0,y0,x1,y1 anchor=... [tcw=...] [full=1]";

// The file name is fixed because the error checks rebuild the same path from the directory. The
// list is returned even when parsing fails, so callers can see which entries were kept.
std::vector<HudOverride> parse_text(const ScratchDir& dir, const std::string& text, bool& ok,
                                    std::string& error) {
    const fs::path path = dir.path() / "hud_overrides.ini";
    korvid::test::write_text(path, text);
    std::vector<HudOverride> list;
    ok = lanterix::hud::parse_overrides(list, path, &error);
    return list;
}

// A bad line and a line without an override both give zero entries; good tells them apart. Only
// the first override is compared, so one row can't check the content of a second.
struct Line {
    const char* name;
    const char* text;
    bool good;              // the file reads to its end
    std::size_t entries;    // overrides it adds
    HudOverride first;      // the first override, when there is one
};

HudOverride make(lanterix::hud::Rect rect, std::uint8_t anchor, std::vector<std::uint32_t> tcw = {},
                 bool full = false) {
    HudOverride o;
    o.rect = rect;
    o.anchor = anchor;
    o.tcw = std::move(tcw);
    o.full = full;
    return o;
}

void PrintTo(const Line& row, std::ostream* os) {
    *os << row.name;
}

class HudOverridesLine : public testing::TestWithParam<Line> {};

TEST_P(HudOverridesLine, Reads) {
    const Line& l = GetParam();
    ScratchDir dir;
    bool ok = false;
    std::string error;
    const std::vector<HudOverride> list = parse_text(dir, l.text, ok, error);
    EXPECT_EQ(ok, l.good) << error;
    if (!l.good) {
        // The bad rows hold a single line, so the reported number is 1; numbering starts at one.
        EXPECT_EQ(error, (dir.path() / "hud_overrides.ini").string() + ":1" + kExpected);
    }
    ASSERT_EQ(list.size(), l.entries);
    // Rows with no entries end here, before list[0] is read.
    if (list.empty()) return;
    EXPECT_EQ(list[0].rect, l.first.rect);
    EXPECT_EQ(list[0].anchor, l.first.anchor);
    EXPECT_EQ(list[0].tcw, l.first.tcw);
    EXPECT_EQ(list[0].full, l.first.full);
}

using lanterix::hud::anchor_auto;
using lanterix::hud::anchor_center;
using lanterix::hud::anchor_left;
using lanterix::hud::anchor_right;
using lanterix::hud::anchor_stretch;

// Repeated keys differ: a later rect or anchor replaces the earlier one, while tcw words add up.
// In tcw=8 tcw=010,0x8,junk the 010 is read as octal 8 and dropped as a duplicate, as is 0x8, and
// junk becomes 0, which leaves {8, 0}. The words 0xFFFFFFFF and 0x38000000 both become 0 and merge
// into one. A final full=yes leaves the flag off without making the line bad. A line with only tcw
// is skipped quietly, but a rect without an anchor is an error, and anchor names are
// case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Table, HudOverridesLine,
    testing::Values(
        Line{"rect_and_anchor", "rect=10,20,30,40 anchor=left\n", true, 1,
             make({10, 20, 30, 40}, anchor_left)},
        Line{"any_order_and_repeated_words", "anchor=right rect=1,2,3,4 tcw=0x1a,,0x1A\n", true,
             1, make({1, 2, 3, 4}, anchor_right, {0x1a})},
        Line{"several_tcw_tokens", "rect=0,0,1,1 anchor=stretch tcw=8 tcw=010,0x8,junk\n",
             true, 1, make({0, 0, 1, 1}, anchor_stretch, {8, 0})},
        Line{"placeholder_words_are_zero", "rect=0,0,1,1 anchor=auto tcw=0xFFFFFFFF,0x38000000\n",
             true, 1, make({0, 0, 1, 1}, anchor_auto, {0})},
        Line{"full", "rect=0,0,1,1 anchor=center full=1\n", true, 1,
             make({0, 0, 1, 1}, anchor_center, {}, true)},
        Line{"full_true_then_yes", "rect=0,0,1,1 anchor=auto full=true full=yes\n", true, 1,
             make({0, 0, 1, 1}, anchor_auto)},
        Line{"later_words_replace", "rect=0,0,1,1 anchor=left rect=5,6,7,8.5 anchor=right\n",
             true, 1, make({5, 6, 7, 8.5f}, anchor_right)},
        Line{"comment_after_the_entry", "rect=1,2,3,4 anchor=left # rect=9,9,9,9\r\n", true, 1,
             make({1, 2, 3, 4}, anchor_left)},
        Line{"only_texture_words", "tcw=0x5\n", true, 0, {}},
        Line{"blank_and_comment", "   \n# rect=1,2,3,4 anchor=left\n", true, 0, {}},
        Line{"three_numbers", "rect=1,2,3 anchor=left\n", false, 0, {}},
        Line{"anchor_case", "rect=1,2,3,4 anchor=Left\n", false, 0, {}},
        Line{"token_without_equals", "rect=1,2,3,4 anchor=left full\n", false, 0, {}},
        Line{"unknown_key", "rect=1,2,3,4 anchor=left size=2\n", false, 0, {}},
        Line{"rect_without_anchor", "rect=1,2,3,4\n", false, 0, {}}),
    korvid::test::RowName());

TEST(HudOverridesFile, BadLineKeepsTheEntriesBeforeIt) {
    ScratchDir dir;
    std::string text = "# port overrides\n";
    for (int i = 0; i < 5; ++i) text += "rect=0,0," + std::to_string(i) + ",1 anchor=left\n";
    text += "rect=1,2,3 anchor=left\nrect=0,0,1,1 anchor=right\n";
    bool ok = true;
    std::string error;
    const std::vector<HudOverride> list = parse_text(dir, text, ok, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(error, (dir.path() / "hud_overrides.ini").string() + ":7" + kExpected);
}

TEST(HudOverridesFile, MissingFileAddsNothing) {
    ScratchDir dir;
    std::vector<HudOverride> list{make({1, 1, 2, 2}, anchor_left)};
    std::string error;
    // A missing file counts as success. The list starts with one entry to show that parsing adds
    // to it and does not clear it first.
    EXPECT_TRUE(lanterix::hud::parse_overrides(list, dir.path() / "none.ini", &error));
    EXPECT_EQ(list.size(), 1u);
}

TEST(HudOverridesFile, WritesRoundedRectanglesAndReadsThemBack) {
    ScratchDir dir;
    // The test never creates the player directory, so write_overrides has to do it.
    const fs::path path = dir.path() / "player" / "hud_overrides.ini";
    const std::vector<HudOverride> list{
        make({10.4f, 20.6f, 30, 40}, anchor_auto),
        make({0, 0, 640, 48}, anchor_stretch, {0x1a, 0}, true),
    };
    std::string error;
    ASSERT_TRUE(lanterix::hud::write_overrides(list, path, &error)) << error;
    // The whole file is compared, header included. Coordinates are rounded to the nearest whole
    // number, 10.4 to 10 and 20.6 to 21, so fractions don't survive a round trip. The tcw and full
    // parts appear only when they are set, and a word of 0 is written out, not left off.
    EXPECT_EQ(korvid::test::read_text(path),
              "# lanterix HUD overrides (docs/HUD.md): rect in the console's 640x480 coordinates\n"
              "# before correction, anchor left|center|right|stretch|auto, tcw = texture words of\n"
              "# the element's pieces (none: any). Later lines win.\n"
              "rect=10,21,30,40 anchor=auto\n"
              "rect=0,0,640,48 anchor=stretch tcw=0x0000001a,0x00000000 full=1\n");
    std::vector<HudOverride> back;
    ASSERT_TRUE(lanterix::hud::parse_overrides(back, path, &error));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].tcw, list[1].tcw);
    EXPECT_TRUE(back[1].full);
}

TEST(HudOverridesFile, FailedWriteKeepsTheOldFile) {
    ScratchDir dir;
    const fs::path path = dir.path() / "hud_overrides.ini";
    korvid::test::write_text(path, "rect=1,2,3,4 anchor=left\n");
    // Two thousand entries take far more than the 1024 bytes allowed below, so the write fails
    // partway through and not at the start.
    std::vector<HudOverride> big(2000, make({1, 2, 3, 4}, anchor_right, {1, 2, 3}));
    std::string error;
    {
        // The inner block ends the simulated full disk before the next step, so the second failure
        // has a cause of its own.
        korvid::test::DiskFullAfter full(1024);
        EXPECT_FALSE(lanterix::hud::write_overrides(big, path, &error));
    }
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    // A directory now holds the name of the temporary file, so it can't be opened for writing. The
    // old content must survive both failures, which works because new text goes to the .tmp file
    // first and not straight into the target.
    fs::create_directory(dir.path() / "hud_overrides.ini.tmp");
    EXPECT_FALSE(lanterix::hud::write_overrides(big, path, &error));
    EXPECT_NE(error.find("hud_overrides.ini.tmp"), std::string::npos) << error;
    EXPECT_EQ(korvid::test::read_text(path), "rect=1,2,3,4 anchor=left\n");
}

TEST(HudAnchors, NamesAndCodes) {
    // The position in this array is the anchor's numeric code, from auto at 0 to stretch at 4.
    const char* names[] = {"auto", "left", "center", "right", "stretch"};
    for (std::uint8_t code = 0; code < 5; ++code) {
        EXPECT_STREQ(lanterix::hud::anchor_name(code), names[code]);
        // 99 is not an anchor code, so a parse that reports success without storing a value would
        // be caught.
        std::uint8_t parsed = 99;
        EXPECT_TRUE(lanterix::hud::parse_anchor(names[code], parsed));
        EXPECT_EQ(parsed, code);
    }
    // A code past the last one falls back to the name auto. In the other direction there is no
    // fallback: an unknown or empty name fails and leaves the caller's value, here 7, as it was.
    EXPECT_STREQ(lanterix::hud::anchor_name(5), "auto");
    std::uint8_t parsed = 7;
    EXPECT_FALSE(lanterix::hud::parse_anchor("none", parsed));
    EXPECT_FALSE(lanterix::hud::parse_anchor("", parsed));
    EXPECT_EQ(parsed, 7);
}

}  // namespace
