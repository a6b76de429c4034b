// Damaged markup, style sheets, fonts and images: one clear message each, and the rest of the
// page still draws.
#include "tests/ui/ui_fixture.h"

namespace lanterix::ui::test {
namespace {

struct BadCase {
    const char* name;
    const char* style;    // sheet text in <style>
    const char* body;     // markup after the marker element
    const char* message;  // part of the one message expected
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name when a row
// fails; without it the row would show as raw bytes.
void PrintTo(const BadCase& row, std::ostream* os) {
    *os << row.name;
}

// The rows run as the suite Damage/BadInput, so the plain tests below can use the name BadInput
// too.
class BadInput : public ::testing::TestWithParam<BadCase> {};

// The marker #ok is a red square at 10,10; whatever else is wrong, it draws.
TEST_P(BadInput, OneMessageAndThePageStillDraws) {
    // The body rule asks for Inter, so the face has to be loaded first; a row with text could
    // otherwise log a missing font and break the count of one.
    load_inter();
    const BadCase& c = GetParam();
    Page page(100, 100);
    std::string rml =
        std::string("<rml><head><link type='text/rcss' href='") +
        (std::string(c.name) == "missing_sheet" ? "nowhere.rcss" : "") +
        "'/><style>#ok { display: block; position: absolute; left: 10px; top: 10px; width: 20px;"
        " height: 20px; background-color: #ff0000; } body { font-family: Inter; }" +
        c.style + "</style></head><body><div id='ok'/>" + c.body + "</body></rml>";
    // Only missing_sheet keeps its link element. It is cut out of the other rows' markup so that
    // it cannot add a message of its own.
    if (std::string(c.name) != "missing_sheet") {
        size_t link = rml.find("<link");
        rml.erase(link, rml.find("/>", link) + 2 - link);
    }
    // The markup comes from the string; the path only gives relative names a folder, hence
    // /nonexistent/folder/ in the image and sheet messages.
    page.load(rml, "/nonexistent/folder/page.rml");
    page.draw();
    ASSERT_EQ(page.log.messages.size(), 1u)
        << (page.log.messages.empty() ? "" : page.log.messages[0]);
    EXPECT_NE(page.log.messages[0].find(c.message), std::string::npos) << page.log.messages[0];
    // Red reads back as 0xff0000ff: alpha is the top byte and red the lowest.
    EXPECT_EQ(page.pixel(15, 15), 0xff0000ffu);
    EXPECT_EQ(page.pixel(95, 95), 0u);
}

// The name column becomes the test name, so it must be unique and hold only letters, digits and
// underscores. The test body compares against missing_sheet, so that name must change in both
// places.
INSTANTIATE_TEST_SUITE_P(
    Damage, BadInput,
    ::testing::Values(
        BadCase{"malformed_markup", "", "<div>open <span>not closed</div>", "markup error at byte"},
        BadCase{"attribute_without_closing_quote", "", "<div class='x>text</div>",
                "attribute 'class' of <div> has no closing quote"},
        BadCase{"unknown_property", "div { colr: #ff0000; }", "",
                "line 1: unknown property 'colr'"},
        BadCase{"bad_value", "div { width: wide; }", "", "bad value 'wide' for 'width'"},
        BadCase{"unterminated_rule", "#x { color: #00ff00;", "", "unterminated rule '#x'"},
        BadCase{"bad_selector", "div > p { color: #00ff00; }", "", "unsupported combinator '>'"},
        BadCase{"missing_font", "#t { font-family: NoSuchFamilyA; }", "<div id='t'>text</div>",
                "no font face for family 'NoSuchFamilyA'"},
        BadCase{"missing_image", "", "<img src='missing.png'/>",
                "cannot load image /nonexistent/folder/missing.png"},
        BadCase{"missing_sheet", "", "",
                "cannot open style sheet /nonexistent/folder/nowhere.rcss"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadInput, MarkupNestedTooDeeplyIsCutWithOneMessage) {
    std::string deep;
    // Opening and closing tags balance, so the depth is the only thing to complain about, and
    // thousands of levels past the limit must still give a single message.
    for (int i = 0; i < 5000; ++i) deep += "<div>";
    deep += "x";
    for (int i = 0; i < 5000; ++i) deep += "</div>";
    Page page(100, 100);
    page.load("<rml><body><div id='ok'/>" + deep + "</body></rml>");
    page.draw();
    ASSERT_EQ(page.log.messages.size(), 1u);
    EXPECT_NE(page.log.messages[0].find("markup nested deeper than 200 levels"), std::string::npos);
    EXPECT_NE(page.get("ok"), nullptr);
}

TEST(BadInput, UnusableInlinePropertiesAreReportedAndIgnored) {
    Page page(100, 100);
    page.load("<rml><body><div id='t' style='left: 5px; width: nope'/></body></rml>");
    Element* t = page.get("t");
    // The inline style was already reported during the load, so this second complaint must come
    // after it in the log.
    t->set_property("colour", "#fff");
    ASSERT_EQ(page.log.messages.size(), 2u);
    EXPECT_NE(page.log.messages[0].find("bad value 'nope' for 'width'"), std::string::npos);
    EXPECT_NE(page.log.messages[1].find("unknown property 'colour'"), std::string::npos);
    // The good declaration survives although a bad one follows it in the same style attribute.
    EXPECT_EQ(t->computed_style().left.value, 5);
}

TEST(BadInput, MarkupSetOnAnElementKeepsWhatItCouldRead) {
    Page page(100, 100);
    page.load("<rml><body><div id='page'/></body></rml>");
    // The fragment has an unknown entity and tags left open, yet one message is expected, and it
    // names the element being filled because a fragment has no file of its own.
    page.get("page")->set_inner_rml("<div id='a'>fine</div><div id='b'>broken &unknown; <b>");
    ASSERT_EQ(page.log.messages.size(), 1u);
    EXPECT_NE(page.log.messages[0].find("markup set in <div id=\"page\">"), std::string::npos);
    EXPECT_NE(page.get("a"), nullptr);
}

}  // namespace
}  // namespace lanterix::ui::test
