// The cascade: selectors, specificity, source order, inline style, inheritance and the
// :hover and :focus states, read back as computed values.
#include "tests/ui/ui_fixture.h"

#include "ui/style/stylesheet.h"
#include "ui/style/values.h"

namespace lanterix::ui::test {
namespace {

// One row is a whole document and the colour its element "t" must end up with. The test pastes
// `sheet` and `body` into the markup, applies `state`, and compares the computed colour, so a new
// selector case needs a new row and no new code. A `state` other than "hover" or "focus" is
// treated like the empty one.
struct CascadeCase {
    const char* name;
    const char* sheet;
    const char* body;        // markup; the element checked has id "t"
    const char* state;       // "", "hover" or "focus"
    Colour expected_colour;  // computed `color` of #t
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CascadeCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const CascadeCase& row, std::ostream* os) {
    *os << row.name;
}

// Colours are compared as text so that a failure shows both in the notation of the sheets:
// Colour{0x11, 0x22, 0x33, 0x44} becomes "#11223344". With channels of 0 to 255 that is nine
// characters and a terminator, which fit the 16 bytes.
std::string colour_text(Colour c) {
    char text[16];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return text;
}

class Cascade : public ::testing::TestWithParam<CascadeCase> {};

TEST_P(Cascade, ComputedColour) {
    load_inter();
    const CascadeCase& c = GetParam();
    Page page(400, 300);
    std::string rml = std::string("<rml><head><style>") + c.sheet + "</style></head><body>" +
                      c.body + "</body></rml>";
    page.load(rml);
    Element* t = page.get("t");
    // An ASSERT and not an EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(t, nullptr);
    if (std::string(c.state) == "hover") {
        // The pointer goes to the middle of the element's box. The offset and size are read before
        // any update() here, so load() has to leave the page laid out.
        Vector2f at = t->absolute_offset(), size = t->box_size();
        page.context->process_mouse_move(int(at.x + size.x / 2), int(at.y + size.y / 2), 0);
    } else if (std::string(c.state) == "focus") {
        t->focus();
    }
    // The computed style is read only after an update, so that a hover or focus set just above has
    // been worked into it.
    page.context->update();
    EXPECT_EQ(colour_text(t->computed_style().colour), colour_text(c.expected_colour));
    // A sheet that logs a complaint fails the row even when the colour is right. gtest evaluates
    // the streamed part only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(page.log.messages.empty()) << page.log.messages.front();
}

// `green` is the full #00ff00, not the CSS colour of that name, which is #008000. `white` is what
// the rows expect when no rule reaches the element.
const Colour red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
    white{255, 255, 255, 255};

// In the specificity rows the weaker rule stands last, so source order alone would give the wrong
// colour. The equal-weight row writes class='b a' against the order of the sheet, so only the
// sheet's order can make .b win. In the compound row, div.a.b would outweigh div.a if a partial
// match counted, and the result would be red. The row names become test names, where gtest wants
// letters, digits and underscores and no duplicates.
INSTANTIATE_TEST_SUITE_P(
    Selectors, Cascade,
    ::testing::Values(
        CascadeCase{"type", "div { color: #ff0000; }", "<div id='t'>x</div>", "", red},
        CascadeCase{"class_beats_type", ".a { color: #00ff00; } div { color: #ff0000; }",
                    "<div id='t' class='a'>x</div>", "", green},
        CascadeCase{"id_beats_classes", "#t { color: #0000ff; } .a.b.c { color: #ff0000; }",
                    "<div id='t' class='a b c'>x</div>", "", blue},
        CascadeCase{"later_rule_wins_at_equal_weight",
                    ".a { color: #ff0000; } .b { color: #00ff00; }",
                    "<div id='t' class='b a'>x</div>", "", green},
        CascadeCase{"compound_needs_all_parts",
                    "div.a.b { color: #ff0000; } div.a { color: #00ff00; }",
                    "<div id='t' class='a'>x</div>", "", green},
        CascadeCase{"descendant", "#p span { color: #0000ff; }",
                    "<div id='p'><div><span id='t'>x</span></div></div>", "", blue},
        CascadeCase{"descendant_not_matching", "#q span { color: #0000ff; }",
                    "<div id='p'><span id='t'>x</span></div>", "", white},
        CascadeCase{"comma_group", "p, .x { color: #00ff00; }", "<span id='t' class='x'>x</span>",
                    "", green},
        CascadeCase{"inherited_from_parent", "#p { color: #0000ff; }",
                    "<div id='p'><span id='t'>x</span></div>", "", blue},
        CascadeCase{"own_rule_beats_inheritance", "#p { color: #0000ff; } span { color: #ff0000; }",
                    "<div id='p'><span id='t'>x</span></div>", "", red},
        CascadeCase{"inline_style_beats_id", "#t { color: #0000ff; }",
                    "<div id='t' style='color: #00ff00'>x</div>", "", green},
        CascadeCase{"hover", ".a { color: #ff0000; } .a:hover { color: #00ff00; }",
                    "<div id='t' class='a'>x</div>", "hover", green},
        CascadeCase{"hover_of_ancestor", "#p:hover span { color: #0000ff; }",
                    "<div id='p'><span id='t'>x</span></div>", "hover", blue},
        CascadeCase{"not_hovered", ".a:hover { color: #00ff00; }", "<div id='t' class='a'>x</div>",
                    "", white},
        CascadeCase{"focus", "div:focus { color: #0000ff; }", "<div id='t'>x</div>", "focus", blue},
        CascadeCase{"hex_with_alpha", "div { color: #11223344; }", "<div id='t'>x</div>", "",
                    Colour{0x11, 0x22, 0x33, 0x44}}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameterised rows are registered as Selectors/Cascade, so these plain tests form a suite of
// their own and do not use the fixture class. "TeAl" in the table checks that letter case does not
// matter.
TEST(Cascade, NamedColoursAreTheBasicSixteenOfCss) {
    // The names with their values as CSS defines them.
    const std::pair<const char*, const char*> names[] = {
        {"black", "#000000ff"},  {"silver", "#c0c0c0ff"},      {"gray", "#808080ff"},
        {"white", "#ffffffff"},  {"maroon", "#800000ff"},      {"red", "#ff0000ff"},
        {"purple", "#800080ff"}, {"fuchsia", "#ff00ffff"},     {"green", "#008000ff"},
        {"lime", "#00ff00ff"},   {"olive", "#808000ff"},       {"yellow", "#ffff00ff"},
        {"navy", "#000080ff"},   {"blue", "#0000ffff"},        {"teal", "#008080ff"},
        {"aqua", "#00ffffff"},   {"transparent", "#00000000"}, {"TeAl", "#008080ff"}};
    for (const auto& [name, hex] : names) {
        std::optional<Colour> c = parse_colour(name);
        // Stops before the dereference below if a name is not known.
        ASSERT_TRUE(c.has_value()) << name;
        EXPECT_EQ(colour_text(*c), hex) << name;
    }
    // Only the exact names count: the other spelling of gray is refused, and so is a longer word
    // that begins with a known name.
    EXPECT_FALSE(parse_colour("grey").has_value());
    EXPECT_FALSE(parse_colour("reddish").has_value());

    // The same names are then followed through a sheet to the drawn pixels. The 2px border takes
    // columns 0 and 1 and the content starts at 2, so (0, 10) lies in the left border and (10, 10)
    // in the background.
    Page page(40, 40);
    page.load(
        "<rml><head><style>#t { display: block; width: 20px; height: 20px; background-color: "
        "teal; border: 2px navy; }</style></head><body><div id='t'/></body></rml>");
    page.draw();
    EXPECT_EQ(page.pixel(10, 10), 0xff808000u);  // A B G R: #008080
    EXPECT_EQ(page.pixel(0, 10), 0xff800000u);   // #000080
}

// The document sets only the body's font, so the displays and weights checked here come from the
// built-in sheet. The h1 size of 30 is twice the body's 15px, while the paragraph simply inherits
// 15.
TEST(Cascade, BuiltInSheetForHeadingsParagraphsButtonsAndBold) {
    Page page(400, 300);
    page.load(
        "<rml><head><style>body { font-family: Inter; font-size: 15px; }</style></head><body>"
        "<h1 id='h'>Title</h1><p id='p'>text <b id='b'>bold</b> <strong id='s'>strong</strong>"
        "</p><button id='btn'>OK</button></body></rml>");
    const ComputedStyle& h = page.get("h")->computed_style();
    EXPECT_EQ(h.display, Display::block);
    EXPECT_EQ(h.font_weight, 700);
    EXPECT_EQ(h.font_size, 30);
    EXPECT_EQ(page.get("p")->computed_style().display, Display::block);
    EXPECT_EQ(page.get("p")->computed_style().font_size, 15);
    EXPECT_EQ(page.get("b")->computed_style().font_weight, 700);
    EXPECT_EQ(page.get("s")->computed_style().font_weight, 700);
    EXPECT_EQ(page.get("btn")->computed_style().display, Display::inline_block);
    EXPECT_TRUE(page.log.messages.empty()) << page.log.messages[0];
}

// Origin is weighed before specificity, so even `*` wins over a built-in type rule. The sizes are
// picked to tell the parents apart: 150% of the h1's 18px is 27, whereas 150% of the body's 10px
// would be 15.
TEST(Cascade, TheDocumentsRulesOverrideTheBuiltInSheet) {
    Page page(400, 300);
    page.load(
        "<rml><head><style>body { font-size: 10px; } * { font-weight: 400; } h1 { font-size: "
        "18px; } #x { font-size: 150%; } button { display: block; }</style></head><body>"
        "<h1 id='h'>Title <span id='x'>x</span></h1><b id='b'>not bold</b>"
        "<button id='btn'>OK</button></body></rml>");
    // A universal rule of the document beats the built-in "b" rule of higher specificity.
    EXPECT_EQ(page.get("b")->computed_style().font_weight, 400);
    // The built-in weight of 700 gives way to the universal rule here as well.
    EXPECT_EQ(page.get("h")->computed_style().font_weight, 400);
    EXPECT_EQ(page.get("h")->computed_style().font_size, 18);
    // A percentage of font-size is of the parent's size.
    EXPECT_EQ(page.get("x")->computed_style().font_size, 27);
    EXPECT_EQ(page.get("btn")->computed_style().display, Display::block);
}

// Toggling one class on the document must restyle, lay out again and change hit testing, since
// `.ingame #x` matches through an ancestor and not through the element itself.
TEST(Cascade, AClassOnTheDocumentHidesAnElement) {
    Page page(100, 100);
    page.load(
        "<rml><head><style>div { display: block; height: 20px; } #x { background-color: red; }"
        " .ingame #x { display: none; }</style></head><body><div id='x'/><div id='y'/></body>"
        "</rml>");
    page.draw();
    // Pixels read as A B G R, so opaque red has its ff in the lowest byte.
    EXPECT_EQ(page.pixel(5, 5), 0xff0000ffu);
    EXPECT_EQ(page.rect("y").y, 20);
    page.document->set_class("ingame", true);
    page.draw();
    // Zero means nothing was drawn: #y has moved up into this place but has no background.
    EXPECT_EQ(page.pixel(5, 5), 0u);
    EXPECT_EQ(page.rect("y").y, 0);
    // The hidden element must not catch the pointer either; the point now belongs to #y.
    EXPECT_EQ(page.context->element_at_point(5, 5), page.get("y"));
    // Taking the class away has to bring back both the pixels and the old position, so no trace of
    // the hidden state may remain.
    page.document->set_class("ingame", false);
    page.draw();
    EXPECT_EQ(page.pixel(5, 5), 0xff0000ffu);
    EXPECT_EQ(page.rect("y").y, 20);
}

// Both rules hang on the state of #p but style .lbl, so a change of state has to restyle the
// descendants and not only the element that is hovered or focused.
TEST(Cascade, StatesOfAncestorsStyleTheirDescendants) {
    Page page(200, 200);
    page.load(
        "<rml><head><style>div { display: block; height: 50px; } #p { tab-index: auto; }"
        " #p:hover .lbl { color: #00ff00; } #p:focus .lbl { font-weight: 700; }</style></head>"
        "<body><div id='p'><div class='lbl' id='t'>x</div></div><div id='q'/></body></rml>");
    Element* t = page.get("t");
    // Over the label, its row is hovered too.
    page.context->process_mouse_move(10, 10, 0);
    page.context->update();
    EXPECT_EQ(colour_text(t->computed_style().colour), "#00ff00ff");
    // #p is 50px high, so y = 60 falls in #q, and the label loses the colour it got from the
    // hover.
    page.context->process_mouse_move(10, 60, 0);
    page.context->update();
    EXPECT_EQ(colour_text(t->computed_style().colour), "#ffffffff");
    page.get("p")->focus(true);
    page.context->update();
    EXPECT_EQ(t->computed_style().font_weight, 700);
    page.get("p")->blur();
    page.context->update();
    EXPECT_EQ(t->computed_style().font_weight, 400);
}

// At a ratio of 1.5, 20dp computes to 30 and 4dp to 6, while 10px stays 10.
TEST(Cascade, LengthsInDpFollowTheRatio) {
    for (float ratio : {1.0f, 1.5f}) {
        Page page(400, 300, ratio);
        page.load(
            "<rml><head><style>div { font-size: 20dp; padding: 4dp 10px; margin-left: 50%; "
            "}</style></head>"
            "<body><div id='t'>x</div></body></rml>");
        const ComputedStyle& s = page.get("t")->computed_style();
        EXPECT_FLOAT_EQ(s.font_size, 20 * ratio);
        EXPECT_FLOAT_EQ(s.padding[0].value, 4 * ratio);
        // Sides are indexed top, right, bottom, left, so the second padding value is at 1 and
        // margin-left at 3. The margin is still a percentage in the computed style.
        EXPECT_EQ(s.padding[1].unit, Unit::px);
        EXPECT_FLOAT_EQ(s.padding[1].value, 10);
        EXPECT_EQ(s.margin[3].unit, Unit::percent);
    }
}

// Three margin values mean top, both sides, bottom, so left repeats the 2 of right. `border-left`
// comes after `border` and replaces only the left width; before it, the shorthand would reset it
// to 3.
TEST(Cascade, ShorthandsExpand) {
    Page page(400, 300);
    page.load(
        "<rml><head><style>div { margin: 1px 2px 3px; border: 3px #3a4560; border-left: 5px; "
        "}</style>"
        "</head><body><div id='t'>x</div></body></rml>");
    const ComputedStyle& s = page.get("t")->computed_style();
    EXPECT_EQ(s.margin[0].value, 1);
    EXPECT_EQ(s.margin[1].value, 2);
    EXPECT_EQ(s.margin[2].value, 3);
    EXPECT_EQ(s.margin[3].value, 2);
    EXPECT_EQ(s.border_width[0], 3);
    EXPECT_EQ(s.border_width[3], 5);
    EXPECT_EQ(colour_text(s.border_colour[2]), "#3a4560ff");
}

// Inline properties cover the sheet's values without destroying them. With the page's default
// ratio, -12dp computes to -12.
TEST(Cascade, InlinePropertiesSetAndRemoved) {
    Page page(400, 300);
    page.load(
        "<rml><head><style>#t { display: block; left: 3px; }</style></head><body><div "
        "id='t'/></body></rml>");
    Element* t = page.get("t");
    t->set_property("left", "-12dp");
    t->set_property("display", "none");
    page.context->update();
    EXPECT_EQ(t->computed_style().left.value, -12);
    EXPECT_EQ(t->computed_style().display, Display::none);
    // Removing an inline property uncovers the sheet's rule, hence 3 and block instead of initial
    // values.
    t->remove_property("left");
    t->remove_property("display");
    page.context->update();
    EXPECT_EQ(t->computed_style().left.value, 3);
    EXPECT_EQ(t->computed_style().display, Display::block);
}

}  // namespace
}  // namespace lanterix::ui::test
