// Layout: small documents whose boxes are worked out by hand.
#include "tests/ui/ui_fixture.h"

namespace lanterix::ui::test {
namespace {

std::string page_with(const std::string& style, const std::string& body) {
    return "<rml><head><style>body { font-family: Inter; font-size: 20px; line-height: 30px; } div "
           "{ display: block; }" +
           style + "</style></head><body>" + body + "</body></rml>";
}

struct Metrics {
    float above, below;
};

// The room a line of the given height leaves above and below the baseline of a font.
Metrics strut_of(const FontInstance& font, float line_height) {
    float above = font.ascent() + (line_height - (font.ascent() + font.descent())) / 2;
    return {above, line_height - above};
}

TEST(Layout, BlocksStackWithTheirMarginsAndTheParentsFrame) {
    Page page(400, 300);
    page.load(page_with(
        "#a { height: 20px; margin: 10px; } #b { height: 30px; margin-top: 5px; }"
        "#c { padding: 4px; border: 2px #ffffff; margin: 0 50px; } #d { height: 8px; }"
        "#e { min-height: 12px; } #f { height: 100px; max-height: 40px; }",
        "<div id='a'/><div id='b'/><div id='c'><div id='d'/></div><div id='e'/><div id='f'/>"));
    // Vertical margins add up: they do not collapse.
    EXPECT_EQ(page.rect("a"), (RectF{10, 10, 380, 20}));
    EXPECT_EQ(page.rect("b"), (RectF{0, 45, 400, 30}));
    EXPECT_EQ(page.rect("c"), (RectF{50, 75, 300, 20}));
    EXPECT_EQ(page.rect("d"), (RectF{56, 81, 288, 8}));
    EXPECT_EQ(page.rect("e"), (RectF{0, 95, 400, 12}));
    EXPECT_EQ(page.rect("f"), (RectF{0, 107, 400, 40}));
}

TEST(Layout, TextWrapsAtSpacesIntoLinesOfTheLineHeight) {
    load_inter();
    FontInstance* font = font_instance("Inter", 400, 20);
    ASSERT_NE(font, nullptr);
    float two_words = font->text_width("aaa bbb");
    // Room for two words but not three.
    int width = int(std::ceil(two_words)) + 2;
    Page page(400, 300);
    page.load(page_with("#t { width: " + std::to_string(width) + "px; }",
                        "<div id='t'>aaa  bbb\n ccc</div>"));
    EXPECT_EQ(page.rect("t"), (RectF{0, 0, float(width), 60}));
    Element* text = page.get("t")->child(0);
    ASSERT_EQ(text->box().runs.size(), 2u);
    EXPECT_EQ(text->box().runs[0].text, "aaa bbb");  // runs of spaces collapse to one
    EXPECT_EQ(text->box().runs[1].text, "ccc");
    EXPECT_EQ(text->box().runs[1].baseline - text->box().runs[0].baseline, 30);
    EXPECT_EQ(text->box().runs[1].x, 0);

    // nowrap keeps the three words on one line; <br/> forces a break.
    Page nowrap(400, 300);
    nowrap.load(page_with("#t { width: " + std::to_string(width) + "px; white-space: nowrap; }",
                          "<div id='t'>aaa bbb ccc</div><div id='u'>a<br/>b</div>"));
    EXPECT_EQ(nowrap.rect("t").height, 30);
    EXPECT_EQ(nowrap.rect("u").height, 60);
}

TEST(Layout, LayingOutAgainReplacesTheTextOfInlineElements) {
    Page page(400, 300);
    page.load(page_with("", "<div id='t'>a <span id='s'>b <b>c</b></span></div>"));
    for (int i = 0; i < 3; ++i) {
        page.document->set_class("again", i % 2 == 0);
        page.context->update();
    }
    Element* bold = page.get("s")->child(1);
    ASSERT_EQ(bold->tag(), "b");
    ASSERT_EQ(bold->child(0)->box().runs.size(), 1u);
    EXPECT_EQ(bold->child(0)->box().runs[0].text, "c");
    EXPECT_EQ(page.get("s")->box().fragments.size(), 1u);
}

TEST(Layout, InlineBlocksLineUpAndWrapAsAWhole) {
    Page page(400, 300);
    page.load(page_with(
        ".b { display: inline-block; width: 100px; height: 40px; margin-right: 10px; }",
        "<div id='row'><div class='b' id='b0'/><div class='b' id='b1'/><div class='b' id='b2'/>"
        "<div class='b' id='b3'/></div>"));
    EXPECT_EQ(page.rect("b0"), (RectF{0, 0, 100, 40}));
    EXPECT_EQ(page.rect("b1"), (RectF{110, 0, 100, 40}));
    EXPECT_EQ(page.rect("b2"), (RectF{220, 0, 100, 40}));
    EXPECT_EQ(page.rect("b3"), (RectF{0, 40, 100, 40}));
    EXPECT_EQ(page.rect("row").height, 80);
}

TEST(Layout, InlineBlocksWithBlanksBetweenWrapAndDropTheBlankAtTheBreak) {
    load_inter();
    FontInstance* font = font_instance("Inter", 400, 20);
    ASSERT_NE(font, nullptr);
    float blank = font->glyph(U' ').advance;
    Metrics strut = strut_of(*font, 30);
    // Three boxes and their blanks fit, a fourth does not.
    int width = int(std::ceil(300 + 2 * blank)) + 1;
    Page page(400, 300);
    page.load(
        page_with("#row { width: " + std::to_string(width) +
                      "px; } .b { display: inline-block; width: 100px; height: 40px; }",
                  "<div id='row'><div class='b' id='b0'/> <div class='b' id='b1'/>\n<div class='b' "
                  "id='b2'/> <div class='b' id='b3'/></div>"));
    // The boxes stand on the baseline and the line with blanks keeps the text's room below it;
    // the second line holds the box alone.
    float line = 40 + strut.below;
    EXPECT_EQ(page.rect("b0"), (RectF{0, 0, 100, 40}));
    EXPECT_EQ(page.rect("b1"), (RectF{100 + blank, 0, 100, 40}));
    EXPECT_EQ(page.rect("b2"), (RectF{200 + 2 * blank, 0, 100, 40}));
    EXPECT_EQ(page.rect("b3"), (RectF{0, line, 100, 40}));
    EXPECT_EQ(page.rect("row").height, line + 40);

    // Without wrapping the fourth stays on the line and runs past the row's edge.
    Page nowrap(400, 300);
    nowrap.load(page_with("#row { width: " + std::to_string(width) +
                              "px; white-space: nowrap; } .b { display: inline-block; width: "
                              "100px; height: 40px; }",
                          "<div id='row'><div class='b'/> <div class='b'/> <div class='b'/> <div "
                          "class='b' id='b3'/></div>"));
    EXPECT_EQ(nowrap.rect("b3"), (RectF{300 + 3 * blank, 0, 100, 40}));
}

TEST(Layout, MaxHeightScrollsOnlyWhatDoesNotFit) {
    Page page(400, 300, 1.5f);
    page.load(
        page_with("#short, #long { max-height: 100dp; overflow-y: auto; } .item { height: "
                  "40px; } scrollbarvertical { width: 10px; }",
                  "<div id='short'><div class='item'/><div class='item'/></div>"
                  "<div id='long'><div class='item'/><div class='item'/><div class='item'/>"
                  "<div class='item'/></div>"));
    EXPECT_EQ(page.rect("short").height, 80);
    EXPECT_FALSE(page.get("short")->box().scrollbar);
    EXPECT_EQ(page.rect("long"), (RectF{0, 80, 400, 150}));
    EXPECT_TRUE(page.get("long")->box().scrollbar);
    EXPECT_EQ(page.get("long")->scroll_height(), 160);
}

TEST(Layout, ScrollIntoViewAfterTheMarkupIsReplaced) {
    Page page(400, 300);
    page.load(
        page_with("#list { max-height: 100px; overflow-y: auto; } .item { height: 30px; }"
                  "scrollbarvertical { width: 10px; }",
                  "<div id='page'><div id='list'/></div>"));
    auto items = [](int from, int count = 10) {
        std::string rml;
        for (int i = 0; i < count; ++i)
            rml += "<div class='item' id='i" + std::to_string(from + i) + "'/>";
        return rml;
    };
    // The rows of the list are replaced; the list keeps its scroll position as far as it can.
    page.get("list")->set_inner_rml(items(0));
    page.get("i7")->scroll_into_view();
    EXPECT_EQ(page.get("list")->scroll_top(), 8 * 30 - 100);
    EXPECT_EQ(page.rect("i7").y, 100 - 30);
    page.get("list")->set_inner_rml(items(0));
    EXPECT_EQ(page.rect("i7").y, 100 - 30);
    page.get("list")->set_inner_rml(items(0, 5));
    page.context->update();
    EXPECT_EQ(page.get("list")->scroll_top(), 5 * 30 - 100);
    // The whole page is rebuilt: a new list starts at the top and scrolls at once.
    page.get("page")->set_inner_rml("<div id='list'>" + items(20) + "</div>");
    EXPECT_EQ(page.get("list")->scroll_top(), 0);
    page.get("i29")->scroll_into_view();
    EXPECT_EQ(page.get("list")->scroll_top(), 300 - 100);
    EXPECT_EQ(page.rect("i29").y, 70);
}

struct AlignCase {
    const char* name;
    const char* align;
    float share;  // of the room left on each line
};

void PrintTo(const AlignCase& row, std::ostream* os) {
    *os << row.name;
}

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignment, EachLineTakesItsShareOfTheRoomLeft) {
    const AlignCase& c = GetParam();
    load_inter();
    FontInstance* font = font_instance("Inter", 400, 20);
    ASSERT_NE(font, nullptr);
    float first = font->text_width("aaa bbb"), second = font->text_width("cc");
    float long_word = font->text_width("wwwwwwwwwwwwwwwwwwww");
    // Room for "aaa bbb" but not for "cc" after it; the long word is wider than the line.
    int width = int(std::ceil(first)) + 2;
    float w = float(width);
    Page page(400, 300);
    page.load(page_with("#t, #u { width: " + std::to_string(width) +
                            "px; text-align: " + std::string(c.align) + "; }",
                        "<div id='t'>aaa bbb <span id='s'>cc</span></div>"
                        "<div id='u'><div id='v'>wwwwwwwwwwwwwwwwwwww</div></div>"));
    Element* text = page.get("t")->child(0);
    ASSERT_EQ(text->box().runs.size(), 1u);
    EXPECT_EQ(text->box().runs[0].text, "aaa bbb");
    EXPECT_EQ(text->box().runs[0].x, (w - first) * c.share);
    // The span on the second line moves with its line; #v inherits the alignment.
    EXPECT_EQ(page.rect("s").x, (w - second) * c.share);
    EXPECT_EQ(page.get("s")->child(0)->box().runs.at(0).x, (w - second) * c.share);
    ASSERT_GT(long_word, w);
    EXPECT_EQ(page.get("v")->child(0)->box().runs.at(0).x, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, TextAlignment,
                         ::testing::Values(AlignCase{"left", "left", 0},
                                           AlignCase{"center", "center", 0.5f},
                                           AlignCase{"right", "right", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AbsoluteCase {
    const char* name;
    int context_height;
};

void PrintTo(const AbsoluteCase& row, std::ostream* os) {
    *os << row.name;
}

class Absolute : public ::testing::TestWithParam<AbsoluteCase> {};

TEST_P(Absolute, OffsetsInDpScaleWithTheWindowHeight) {
    int h = GetParam().context_height;
    float r = float(h) / 720.0f;
    Page page(1280 * h / 720, h, r);
    page.load(
        page_with("#a { position: absolute; left: 12dp; top: 10dp; width: 100dp; height: 50dp; }"
                  "#b { position: absolute; right: 12dp; bottom: 12dp; width: 40dp; height: 20dp; }"
                  "#c { position: absolute; left: -10px; top: auto; width: 20px; height: 20px; }"
                  "#d { position: absolute; left: 4px; top: 6px; right: 4px; bottom: 6px; }",
                  "<div id='a'><div id='d'/></div><div id='b'/><div id='c'/>"));
    float w = float(1280 * h / 720);
    EXPECT_EQ(page.rect("a"), (RectF{12 * r, 10 * r, 100 * r, 50 * r}));
    EXPECT_EQ(page.rect("b"), (RectF{w - 52 * r, float(h) - 32 * r, 40 * r, 20 * r}));
    // Without top or bottom the element stays where the flow had it: after #a and #b, which
    // take no room, at the top.
    EXPECT_EQ(page.rect("c"), (RectF{-10, 0, 20, 20}));
    // Inside a positioned parent, both pairs of offsets set the size.
    EXPECT_EQ(page.rect("d"), (RectF{12 * r + 4, 10 * r + 6, 100 * r - 8, 50 * r - 12}));
}

INSTANTIATE_TEST_SUITE_P(Heights, Absolute,
                         ::testing::Values(AbsoluteCase{"h720", 720}, AbsoluteCase{"h1080", 1080}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Layout, FlexRowCentresItsItems) {
    Page page(400, 300);
    page.load(
        page_with("#row { display: flex; align-items: center; height: 40px; padding: 0 5px; }"
                  "#i { display: block; width: 50px; height: 10px; }"
                  "#j { width: 60px; height: 30px; margin-left: 4px; }"
                  "#k { display: block; width: 20px; height: 40px; }",
                  "<div id='row'> <div id='i'/> <span id='j'/> <div id='k'/> </div>"));
    EXPECT_EQ(page.rect("row"), (RectF{0, 0, 400, 40}));
    EXPECT_EQ(page.rect("i"), (RectF{5, 15, 50, 10}));
    EXPECT_EQ(page.rect("j"), (RectF{59, 5, 60, 30}));
    EXPECT_EQ(page.rect("k"), (RectF{119, 0, 20, 40}));
}

TEST(Layout, ScrollingListAndScrollIntoView) {
    Page page(400, 300);
    std::string items;
    for (int i = 0; i < 10; ++i) items += "<div class='item' id='i" + std::to_string(i) + "'/>";
    page.load(
        page_with("#list { max-height: 100px; overflow-y: auto; margin-top: 20px; }"
                  ".item { height: 30px; }"
                  "scrollbarvertical { width: 10px; margin-left: 4px; }"
                  "sliderbar { min-height: 24px; }",
                  "<div id='list'>" + items + "</div>"));
    Element* list = page.get("list");
    EXPECT_EQ(page.rect("list"), (RectF{0, 20, 400, 100}));
    // The bar takes its width and margin from the items' width.
    EXPECT_EQ(page.rect("i0"), (RectF{0, 20, 386, 30}));
    EXPECT_EQ(list->client_width(), 390);
    EXPECT_EQ(list->scroll_height(), 300);
    EXPECT_EQ(list->box().bar.height, 100.0f * 100 / 300);

    page.get("i5")->scroll_into_view();  // below the view: its bottom comes to the bottom edge
    EXPECT_EQ(list->scroll_top(), 80);
    EXPECT_EQ(page.rect("i5").y, 20 + 150 - 80);
    page.get("i4")->scroll_into_view();  // already visible: nothing moves
    EXPECT_EQ(list->scroll_top(), 80);
    page.get("i1")->scroll_into_view();  // above the view: its top comes to the top edge
    EXPECT_EQ(list->scroll_top(), 30);
    EXPECT_EQ(page.rect("i1").y, 20);
}

TEST(Layout, GeometryOfInlineElementsAndFrames) {
    Page page(400, 300);
    page.load(
        page_with("#box { position: absolute; left: 10px; top: 20px; width: 100px; height: 50px;"
                  " border: 3px #ffffff; padding: 5px; }",
                  "<div id='box'/>"));
    Element* box = page.get("box");
    EXPECT_EQ(box->absolute_left(), 10);
    EXPECT_EQ(box->absolute_top(), 20);
    EXPECT_EQ(box->client_left(), 3);
    EXPECT_EQ(box->client_width(), 110);
    EXPECT_EQ(box->box_size().x, 116);
    EXPECT_EQ(box->box_size().y, 66);
}

}  // namespace
}  // namespace lanterix::ui::test
