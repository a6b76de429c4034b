// Documents: markup into elements, attributes and classes, queries, sheets and paths relative
// to the document, showing and hiding.
#include "tests/ui/ui_fixture.h"

#include "tests/support/files/scratch.h"

namespace lanterix::ui::test {
namespace {

// The queries below depend on this order of ids: l-start, l-quit, l-change, p1, p2. The five share
// the class focusable, but only the first two lie inside #launcher and only p2 is a span.
const char* kMenu = R"(<rml><head><title>Menu</title><style>div { display: block; }</style></head>
<body class="base">
<div id="launcher"><div id="lmenu">
  <div id="l-start" class="litem focusable" act="start">Start &amp; go</div>
  <div id="l-quit" class="litem focusable" act="exit">Quit &lt;now&gt; &quot;x&quot;&#160;y</div>
</div></div>
<div id="l-change" class="focusable" act="load">Change</div>
<div id="panel"><div class="focusable" id="p1"/><span class="focusable hint" id="p2"/></div>
</body></rml>)";

// Turns elements into their ids, in the order given, so that a failed comparison prints readable
// names instead of pointers.
std::vector<std::string> ids(const std::vector<Element*>& elements) {
    std::vector<std::string> out;
    for (Element* e : elements) out.push_back(e->id());
    return out;
}

TEST(Documents, MarkupBecomesElementsWithAttributesAndText) {
    Page page(640, 360);
    page.load(kMenu);
    EXPECT_EQ(page.document->title(), "Menu");
    EXPECT_TRUE(page.document->is_class_set("base"));
    Element* quit = page.get("l-quit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->tag(), "div");
    EXPECT_EQ(quit->attribute_or("act", ""), "exit");
    EXPECT_EQ(quit->attribute("missing"), nullptr);
    EXPECT_EQ(quit->parent()->id(), "lmenu");
    // Entities are decoded in text: the numeric reference 160 becomes a no-break space, which is
    // not folded into a plain one.
    EXPECT_EQ(quit->inner_text(), "Quit <now> \"x\"\u00a0y");
    EXPECT_EQ(page.get("l-start")->inner_text(), "Start & go");
    quit->set_attribute("data-li", "3");
    EXPECT_EQ(quit->attribute_or("data-li", ""), "3");
    quit->set_class("sel", true);
    quit->set_class("litem", false);
    EXPECT_TRUE(quit->is_class_set("sel"));
    EXPECT_FALSE(quit->is_class_set("litem"));
    // The class attribute follows the class set. It starts as "litem focusable", sel is added at
    // the end, and taking litem out leaves "focusable sel".
    EXPECT_EQ(quit->attribute_or("class", ""), "focusable sel");
}

struct QueryCase {
    const char* name;
    const char* selectors;
    std::vector<std::string> ids;
};

void PrintTo(const QueryCase& row, std::ostream* os) {
    *os << row.name;
}

class Queries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(Queries, MatchInDocumentOrder) {
    Page page(640, 360);
    page.load(kMenu);
    // The vectors are compared whole, so a wrong order, a duplicate or an extra match fails as
    // surely as a missing one.
    EXPECT_EQ(ids(page.document->query_selector_all(GetParam().selectors)), GetParam().ids);
}

// The group row names #l-change first but expects it last: matches are merged by their place in
// the document, not by their place in the selector list.
INSTANTIATE_TEST_SUITE_P(Selectors, Queries,
                         ::testing::Values(QueryCase{"class",
                                                     ".focusable",
                                                     {"l-start", "l-quit", "l-change", "p1", "p2"}},
                                           QueryCase{
                                               "descendant", "#panel .focusable", {"p1", "p2"}},
                                           QueryCase{"group_in_document_order",
                                                     "#l-change, #lmenu .focusable",
                                                     {"l-start", "l-quit", "l-change"}},
                                           QueryCase{"type_and_class", "span.hint", {"p2"}},
                                           QueryCase{"no_match", "#nothing .focusable", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Documents, ElementsByClassInsideASubtree) {
    Page page(640, 360);
    page.load(kMenu);
    // #l-change, #p1 and #p2 have the class as well, but lie outside #launcher and must not
    // appear.
    EXPECT_EQ(ids(page.get("launcher")->get_elements_by_class_name("focusable")),
              (std::vector<std::string>{"l-start", "l-quit"}));
    EXPECT_EQ(page.get("launcher")->query_selector(".litem")->id(), "l-start");
}

TEST(Documents, InnerMarkupReplacesTheChildren) {
    Page page(640, 360);
    page.load(kMenu);
    Element* panel = page.get("panel");
    // Only the children are replaced, so the panel pointer stays good for the calls below, while
    // the old #p1 can no longer be found by id.
    panel->set_inner_rml("text <b id='x'>bold</b><br/>more");
    EXPECT_EQ(page.get("p1"), nullptr);
    ASSERT_NE(page.get("x"), nullptr);
    page.context->update();
    // No rule in the menu's sheet mentions b, so the weight of 700 comes from the library's own
    // defaults.
    EXPECT_EQ(page.get("x")->computed_style().font_weight, 700);
    // The br adds no character to the text, which is why "bold" and "more" run together.
    EXPECT_EQ(panel->inner_text(), "text boldmore");
    panel->set_inner_rml("");
    EXPECT_EQ(panel->child_count(), 0u);
}

// The same point is checked in three states, shown, hidden and shown again, with a draw after each
// change so that the pixel belongs to the current state.
TEST(Documents, HiddenDocumentsAreNeitherDrawnNorHit) {
    Page page(100, 100);
    page.load(
        "<rml><body><div id='a' style='display: block; width: 50px; height: 50px; "
        "background-color: #00ff00'/></body></rml>");
    page.draw();
    EXPECT_EQ(page.pixel(10, 10), 0xff00ff00u);
    EXPECT_EQ(page.context->element_at_point(10, 10), page.get("a"));
    page.document->hide();
    page.draw();
    EXPECT_EQ(page.pixel(10, 10), 0u);
    // The mouse is never moved here: the hit test is asked directly, and a hidden document must
    // give null rather than its body.
    EXPECT_EQ(page.context->element_at_point(10, 10), nullptr);
    page.document->show();
    page.draw();
    EXPECT_EQ(page.pixel(10, 10), 0xff00ff00u);
}

struct PathCase {
    const char* name;
    const char* source;
    const char* relative;
    const char* resolved;
};

void PrintTo(const PathCase& row, std::ostream* os) {
    *os << row.name;
}

class Paths : public ::testing::TestWithParam<PathCase> {};

TEST_P(Paths, ResolveAgainstTheDocumentsLocation) {
    Page page(10, 10);
    // An empty document is enough, because only its source string takes part in resolving the
    // path.
    Document* d = page.context->load_document_from_memory("<rml/>", GetParam().source);
    EXPECT_EQ(d->resolve_path(GetParam().relative), GetParam().resolved);
}

// The part of the source up to its last slash goes in front of a relative name. An absolute name
// is kept as it is, a source without a slash adds nothing, and a drive written as C| comes back as
// C:.
INSTANTIATE_TEST_SUITE_P(
    Locations, Paths,
    ::testing::Values(PathCase{"beside", "/games/port/frontend/launcher.rml", "port.rcss",
                               "/games/port/frontend/port.rcss"},
                      PathCase{"subfolder", "/f/page.rml", "img/art.png", "/f/img/art.png"},
                      PathCase{"drive_letter", "C|/Games/frontend/launcher.rml", "art.png",
                               "C:/Games/frontend/art.png"},
                      PathCase{"absolute", "/f/page.rml", "/other/x.png", "/other/x.png"},
                      PathCase{"no_folder", "[from memory]", "x.png", "x.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Documents, LinkedSheetsLoadFromBesideTheDocument) {
    // Declared before the page, so the folder is removed only after the page has been destroyed.
    korvid::test::ScratchDir dir;
    // The div has no content, so a height of 33 can only come from this rule and proves that the
    // sheet was found and applied.
    korvid::test::write_text(dir.path() / "port.rcss", "#a { display: block; height: 33px; }");
    Page page(100, 100);
    // Only port.rcss is written to the folder. The launcher.rml path is passed as the document's
    // source, to tell it where the link's relative href starts.
    page.load(
        "<rml><head><link type='text/rcss' href='port.rcss'/></head><body><div "
        "id='a'/></body></rml>",
        dir.file("launcher.rml"));
    EXPECT_EQ(page.rect("a").height, 33);
    EXPECT_TRUE(page.log.messages.empty());
}

}  // namespace
}  // namespace lanterix::ui::test
