// The flex row: growing items, auto margins and justify-content share out the room the items
// leave, so a tab strip's last items sit at the right edge at any width.
#include "tests/ui/ui_fixture.h"

namespace lanterix::ui::test {
namespace {

std::string page_with(const std::string& style, const std::string& body) {
    return "<rml><head><style>body { font-family: Inter; font-size: 20px; line-height: 30px; }" +
           style + "</style></head><body>" + body + "</body></rml>";
}

// The settings panel's tab strip as the menus write it.
const char* kTabStrip =
    "<div id=\"ptabs\"><div id=\"tab-general\" class=\"ptab focusable active\" act=\"tab:0\">"
    "General</div><div id=\"tab-controls\" class=\"ptab focusable\" act=\"tab:1\">Controls</div>"
    "<div id=\"tab-graphics\" class=\"ptab focusable\" act=\"tab:2\">Graphics</div>"
    "<div id=\"tab-sound\" class=\"ptab focusable\" act=\"tab:3\">Sound</div>"
    "<div class=\"pspacer\"></div><div id=\"p-quit\" class=\"pquit focusable\" "
    "act=\"ask-quit\">Quit Game</div><div id=\"p-close\" class=\"pclose focusable\" "
    "act=\"close\">\u00d7</div></div>";

// Items 30 px high centred in a strip of 40 sit at (40 - 30) / 2 = 5, the y the test expects. A
// tab takes 90 + 4 = 94 px with its margin. How the room before the quit item is taken is left to
// each case's style.
const char* kTabStyle =
    "#ptabs { display: flex; align-items: center; height: 40px; padding: 0 6px; }"
    ".ptab { display: block; width: 90px; height: 30px; margin-right: 4px; }"
    ".pquit { display: block; width: 100px; height: 30px; }"
    ".pclose { display: block; width: 30px; height: 30px; margin-left: 8px; }";

// The name becomes part of the test's name, so it must be unique in the suite and hold only
// letters, digits and underscores.
struct StripCase {
    const char* name;
    const char* style;  // how the room before "Quit Game" is taken
    int width;
};

void PrintTo(const StripCase& row, std::ostream* os) {
    *os << row.name;
}

class TabStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(TabStrip, QuitAndCloseSitAtTheRightEdge) {
    const StripCase& c = GetParam();
    Page page(c.width, 200);
    // The case's rules are added after the shared ones, so a second #ptabs rule adds to the first
    // and leaves its padding and height in force.
    page.load(page_with(std::string(kTabStyle) + c.style, kTabStrip));
    // The streamed part is evaluated only when the check fails, so messages[0] is not read from an
    // empty list.
    EXPECT_TRUE(page.log.messages.empty()) << page.log.messages[0];
    float w = float(c.width);
    EXPECT_EQ(page.rect("tab-general"), (RectF{6, 5, 90, 30}));
    EXPECT_EQ(page.rect("tab-sound"), (RectF{6 + 3 * 94, 5, 90, 30}));
    // These two are counted from the right edge: at 640 the close item starts at 640 - 6 - 30 =
    // 604 and the quit item at 604 - 8 - 100 = 496.
    EXPECT_EQ(page.rect("p-close"), (RectF{w - 6 - 30, 5, 30, 30}));
    EXPECT_EQ(page.rect("p-quit"), (RectF{w - 6 - 30 - 8 - 100, 5, 100, 30}));
}

// At 640 the padding leaves 628 px and the items take 4 * 94 + 100 + 38 = 514. The other 114 px go
// to the spacer or the auto margin, and both put the quit item at 6 + 376 + 114 = 496. In the last
// case the spacer takes the whole room, so flex-end has nothing to move, and a lone factor of 2
// gives the same as 1.
INSTANTIATE_TEST_SUITE_P(
    Widths, TabStrip,
    ::testing::Values(StripCase{"spacer_grows_640", ".pspacer { flex-grow: 1; }", 640},
                      StripCase{"spacer_grows_1280", ".pspacer { flex-grow: 1; }", 1280},
                      StripCase{"auto_margin_640", ".pquit { margin-left: auto; }", 640},
                      StripCase{"auto_margin_1920", ".pquit { margin-left: auto; }", 1920},
                      StripCase{"justify_end_and_spacer_grows_800",
                                "#ptabs { justify-content: flex-end; } .pspacer { flex-grow: 2; }",
                                800}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Flex, GrowingItemsShareTheRoomByTheirFactors) {
    Page page(400, 200);
    page.load(page_with(
        "#row { display: flex; width: 300px; }"
        "#a { display: block; width: 20px; height: 10px; }"
        "#g1 { display: block; flex-grow: 1; height: 10px; padding: 0 5px; border: 1px #ffffff; }"
        "#g3 { display: block; flex-grow: 3; height: 10px; }"
        "#t { text-align: right; }",
        "<div id='row'><div id='a'/><div id='g1'/><div id='g3'><div id='t'>x</div></div></div>"));
    // Left over: 300 - 20 - 12 (the frame of g1) - the width of "x" in g3.
    load_inter();
    // The font must match the one page_with sets on the body, Inter at 20 px, or the measured
    // width is not the width laid out.
    float x_width = font_instance("Inter", 400, 20)->text_width("x");
    // Were "x" 8 px wide, the room would be 260: g1 is 12 + 65 = 77 wide, g3 starts at 97 and is 8
    // + 195 = 203 wide, which ends at 300. The items' own widths come off first and the rest is
    // shared 1 to 3.
    float room = 300 - 20 - 12 - x_width;
    EXPECT_EQ(page.rect("a"), (RectF{0, 0, 20, 10}));
    EXPECT_EQ(page.rect("g1"), (RectF{20, 0, 12 + room / 4, 12}));
    EXPECT_EQ(page.rect("g3"), (RectF{32 + room / 4, 0, x_width + room * 3 / 4, 10}));
    // The grown item's content is laid out in its new width.
    EXPECT_EQ(page.get("t")->child(0)->box().runs.at(0).x, 300 - x_width);
}

struct JustifyCase {
    const char* name;
    const char* style;
    float a, b, c;  // left edges of the three items
};

void PrintTo(const JustifyCase& row, std::ostream* os) {
    *os << row.name;
}

class Justify : public ::testing::TestWithParam<JustifyCase> {};

// Three items of 40, 60 and 20 px in a row of 300 px: 180 px are left.
TEST_P(Justify, PlacesTheItemsInTheRoomLeft) {
    const JustifyCase& c = GetParam();
    Page page(400, 200);
    // The case's rules come last, so a second width for #b replaces the 60 px at equal
    // specificity. The spaces between the divs must take no room, or the default case would not
    // start at 0, 40 and 100.
    page.load(
        page_with("#row { display: flex; width: 300px; height: 20px; } #row div { display: "
                  "block; height: 20px; } #a { width: 40px; } #b { width: 60px; } #c { "
                  "width: 20px; }" +
                      std::string(c.style),
                  "<div id='row'><div id='a'/> <div id='b'/> <div id='c'/></div>"));
    EXPECT_TRUE(page.log.messages.empty()) << page.log.messages[0];
    EXPECT_EQ(page.rect("a").x, c.a);
    EXPECT_EQ(page.rect("b").x, c.b);
    EXPECT_EQ(page.rect("c").x, c.c);
}

// Centring 180 px starts at 90; space-between makes two gaps of 90, so b is at 130 and c at 130 +
// 60 + 90 = 280. Three auto margins get 60 each: b at 100, c at 100 + 60 + 120 = 280. With b at
// 290 the items need 350, and the missing 50 px give -25 when centred, while space-between keeps
// its gaps at zero.
INSTANTIATE_TEST_SUITE_P(
    Modes, Justify,
    ::testing::Values(
        JustifyCase{"default_is_flex_start", "", 0, 40, 100},
        JustifyCase{"flex_start", "#row { justify-content: flex-start; }", 0, 40, 100},
        JustifyCase{"flex_end", "#row { justify-content: flex-end; }", 180, 220, 280},
        JustifyCase{"center", "#row { justify-content: center; }", 90, 130, 190},
        JustifyCase{"space_between", "#row { justify-content: space-between; }", 0, 130, 280},
        // Auto margins take the room before justify-content sees it.
        JustifyCase{"auto_margins_share_the_room",
                    "#row { justify-content: center; } #b { margin: 0 auto; } #c { margin-left: "
                    "auto; }",
                    0, 100, 280},
        JustifyCase{"too_wide_for_space_between_starts_at_the_left",
                    "#row { justify-content: space-between; } #b { width: 290px; }", 0, 40, 330},
        JustifyCase{"too_wide_centred_overflows_both_sides",
                    "#row { justify-content: center; } #b { width: 290px; }", -25, 15, 305}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Flex, UnusableValuesAreReported) {
    Page page(400, 200);
    page.load(
        page_with("#row { flex-grow: -1; justify-content: space-around; }", "<div id='row'/>"));
    ASSERT_EQ(page.log.messages.size(), 2u);
    EXPECT_NE(page.log.messages[0].find("bad value '-1' for 'flex-grow'"), std::string::npos);
    EXPECT_NE(page.log.messages[1].find("bad value 'space-around' for 'justify-content'"),
              std::string::npos);
}

}  // namespace
}  // namespace lanterix::ui::test
