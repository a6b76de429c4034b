// Markup: attributes without values or quotes, entities, comments, and the recovery from
// mistakes: what was read stays, only the broken element goes, and one line names the problem.
#include "tests/ui/ui_fixture.h"

namespace lanterix::ui::test {
namespace {

// The children as text: tag[name=value]...{children}, text in double quotes.
std::string dump(const Element& e) {
    // Builds the string depth first, one pass over the children. Two nodes standing side by side
    // show as two quoted or tagged parts with a space between, so a test can tell split text from
    // joined text.
    std::string out;
    for (const auto& child : e.children()) {
        // The string is empty just before the first child, since a text child adds at least its
        // quotes. That keeps a leading space out of the result.
        if (!out.empty()) out += ' ';
        if (child->is_text()) {
            // Text goes in unescaped, so a quote inside it looks like a closing one. The expected
            // trees have to spell it the same way.
            out += '"' + child->text() + '"';
            continue;
        }
        out += child->tag();
        // An attribute without a value prints as [name=]. The expected trees list attributes in
        // order of name, not of writing: ID=Top CLASS='A b' comes out as [class=A b][id=Top].
        for (const auto& [name, value] : child->attributes()) out += "[" + name + "=" + value + "]";
        // An element without children gets no braces, so <div/> and <div></div> dump alike.
        if (child->child_count() > 0) out += "{" + dump(*child) + "}";
    }
    return out;
}

// One row of the table. The tree must match the whole dump of #page, while the problem has to be
// just a part of the message. Neither pointer may be null.
struct MarkupCase {
    const char* name;
    const char* markup;
    const char* tree;
    const char* problem;  // part of the one message; "" for markup without mistakes
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// its raw bytes.
void PrintTo(const MarkupCase& row, std::ostream* os) {
    *os << row.name;
}

class Markup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(Markup, BuildsTheTreeAndNamesTheMistakeInOneLine) {
    const MarkupCase& c = GetParam();
    Page page(200, 100);
    page.load("<rml><body><div id='page'/></body></rml>");
    // An empty log here means that a message seen later comes from set_inner_rml, not from loading
    // the page around it.
    ASSERT_TRUE(page.log.messages.empty());
    page.get("page")->set_inner_rml(c.markup);
    EXPECT_EQ(dump(*page.get("page")), c.tree);
    // An empty problem string marks a row that must log nothing.
    if (*c.problem) {
        // Several mistakes still give one message, which ends in a count of the others. The ASSERT
        // stops the test before messages[0] is read from an empty log.
        ASSERT_EQ(page.log.messages.size(), 1u);
        EXPECT_NE(page.log.messages[0].find(std::string("markup set in <div id=\"page\">: ") +
                                            "error at byte "),
                  std::string::npos)
            << page.log.messages[0];
        EXPECT_NE(page.log.messages[0].find(c.problem), std::string::npos) << page.log.messages[0];
    } else {
        // The streamed messages[0] is evaluated only when the expectation fails, and then the log
        // has an entry to show.
        EXPECT_TRUE(page.log.messages.empty()) << page.log.messages[0];
    }
}

// Byte offsets count from 0 at the start of the markup: <div id='a'> takes bytes 0 to 11, so the
// <span> after it is at byte 12. The problem named is the first one recorded, not the one with the
// lowest offset: <div>a<div>b names the inner div at byte 6 and merely counts the other. The
// lambda's result becomes part of the test name, so row names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Markup,
    ::testing::Values(
        MarkupCase{
            "attributes_with_and_without_values_and_quotes",
            "<option value=\"left\" selected>Left</option><div a b=1 c='2' d=three e = \"4\">x"
            "</div>",
            "option[selected=][value=left]{\"Left\"} div[a=][b=1][c=2][d=three][e=4]{\"x\"}", ""},
        MarkupCase{"names_are_lower_case_values_are_not", "<DIV ID=Top CLASS='A b'></Div>",
                   "div[class=A b][id=Top]", ""},
        MarkupCase{"void_elements_take_no_content",
                   "<p>a<br>b<input disabled><img src=x.png/><br/></br>c</p>",
                   "p{\"a\" br \"b\" input[disabled=] img[src=x.png] br \"c\"}", ""},
        MarkupCase{"entities_in_text_and_attributes",
                   "<div title=\"a &amp; b &lt;c&gt; &quot;d&quot;\">&amp;&lt;&gt;&quot;&apos;"
                   "&#160;&#233;&#x21A7;&#X41;</div>",
                   "div[title=a & b <c> \"d\"]{\"&<>\"'\u00a0\u00e9\u21a7A\"}", ""},
        MarkupCase{"line_ends_in_text_and_blanks_in_attributes",
                   "<div class=\"a\r\nb\tc\">\r\n x\ty \r</div>",
                   "div[class=a b c]{\"\n x\ty \n\"}", ""},
        MarkupCase{
            "comments_cdata_and_declarations_are_not_content",
            "<?xml version=\"1.0\"?><!DOCTYPE rml>a<!-- <b>no</b> & -->b<![CDATA[<i>&amp;]]>",
            "\"a\" \"b\" \"<i>&amp;\"", ""},
        MarkupCase{"stray_ampersand_stays_as_text", "<div>Tom & Jerry</div><div id='b'>after</div>",
                   "div{\"Tom & Jerry\"} div[id=b]{\"after\"}",
                   "byte 9: '&' that starts no entity (write &amp;)"},
        MarkupCase{"stray_less_than_stays_as_text", "<div>1 < 2</div><div id='b'>after</div>",
                   "div{\"1 < 2\"} div[id=b]{\"after\"}",
                   "byte 7: '<' that starts no tag (write &lt;)"},
        MarkupCase{"unknown_entity_stays_as_written", "<b>&nbsp;x</b><i>y</i>",
                   "b{\"&nbsp;x\"} i{\"y\"}", "byte 3: unknown entity '&nbsp;'"},
        MarkupCase{"bad_character_reference_stays_as_written", "<b>&#xd800;&#0;x</b>",
                   "b{\"&#xd800;&#0;x\"}",
                   "byte 3: bad character reference '&#xd800;' (and 1 more problem)"},
        MarkupCase{"element_left_open_closes_with_its_parent",
                   "<div id='a'><span>x</div><div id='b'>y</div>",
                   "div[id=a]{span{\"x\"}} div[id=b]{\"y\"}", "byte 12: <span> is not closed"},
        MarkupCase{"elements_left_open_at_the_end_keep_their_content", "<div>a<div>b",
                   "div{\"a\" div{\"b\"}}", "byte 6: <div> is not closed (and 1 more problem)"},
        MarkupCase{"end_tag_that_closes_nothing_is_ignored",
                   "<div id='a'>x</span>y</div></div><div id='b'/>",
                   "div[id=a]{\"x\" \"y\"} div[id=b]",
                   "byte 13: end tag </span> closes nothing (and 1 more problem)"},
        MarkupCase{"unclosed_quote_drops_only_that_element",
                   "<div id='a'>x</div><div class=\"b>y</div><div id='c'>z</div>",
                   "div[id=a]{\"x\"} div[id=c]{\"z\"}",
                   "byte 19: attribute 'class' of <div> has no closing quote; the element is "
                   "left out"},
        MarkupCase{"start_tag_without_its_end_drops_that_element_and_its_content",
                   "<div id='a'>x</div><div id=b <span>y</span></div><div id='c'>z</div>",
                   "div[id=a]{\"x\"} div[id=c]{\"z\"}",
                   "byte 19: start tag <div> has no '>'; the element is left out"},
        MarkupCase{"broken_tag_at_the_end", "<div id='a'>x</div><div id=\"b", "div[id=a]{\"x\"}",
                   "byte 19: attribute 'id' of <div> has no closing quote"},
        MarkupCase{"unclosed_comment_hides_the_rest", "a<!-- b<div/>", "\"a\"",
                   "byte 1: comment is not closed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Markup, DocumentsKeepEverythingAroundAMistake) {
    Page page(200, 100);
    // The rml string is kept in a variable so that the expected offset can be searched for in it
    // instead of counted by hand.
    std::string rml =
        "<rml><head><title>T &amp; U</title><style>/* a < b & c */ #z { height: 7px; }"
        "</style></head><body class=\"base\" data-x>"
        "<div id='a'>x<span>y</div><div id='z' style='display: block'/></body></rml>";
    page.load(rml);
    ASSERT_EQ(page.log.messages.size(), 1u);
    // A document's message starts with its name in brackets, unlike the one for inner markup. The
    // offset is that of the start tag left open, not of the </div> that ends it.
    EXPECT_EQ(page.log.messages[0], "[test]: markup error at byte " +
                                        std::to_string(rml.find("<span>")) +
                                        ": <span> is not closed");
    EXPECT_EQ(page.document->title(), "T & U");
    // The class and attributes written on <body> are read from the document element itself.
    EXPECT_TRUE(page.document->is_class_set("base"));
    EXPECT_TRUE(page.document->has_attribute("data-x"));
    EXPECT_EQ(dump(*page.get("a")), "\"x\" span{\"y\"}");
    // The style text is read raw, so its "<" and "&" are no mistakes.
    EXPECT_EQ(page.rect("z").height, 7);
}

// A settings panel as the menus build it, with three missed escapes in its rows.
std::string panel_with_mistakes() {
    // Label and options are pasted in as they are, which is how the missed escapes reach the
    // markup. The empty span after the label adds nothing to the text of .oname.
    auto row = [](const std::string& key, const std::string& label, const std::string& opts) {
        return "<div id=\"r-" + key + "\" class=\"orow\"><div class=\"oname\">" + label +
               "<span class=\"pend\"></span></div><div class=\"oopts\">" + opts + "</div></div>";
    };
    auto opt = [](const std::string& key, const std::string& value, const std::string& label) {
        return "<div id=\"o-" + key + "-" + value + "\" class=\"opt focusable\" act=\"set:" + key +
               "=" + value + "\">" + label + "</div>";
    };
    return "<div id=\"shade\"></div><div id=\"panel\"><div id=\"ptabs\">"
           "<div id=\"tab-general\" class=\"ptab focusable active\" act=\"tab:0\">General</div>"
           "<div class=\"pspacer\"></div><div id=\"p-close\" class=\"pclose focusable\" "
           "act=\"close\">\u00d7</div></div><div id=\"pbody\"><div id=\"prows\">" +
           row("music", "Sound & music", opt("music", "on", "On") + opt("music", "off", "Off")) +
           row("pad", "Pad", opt("pad", "none", "<none>") + opt("pad", "auto", "Auto")) +
           row("fps", "Frame rate", opt("fps", "auto", "<b>Auto") + opt("fps", "60", "60")) +
           "</div><div id=\"pdesc\"><div id=\"pdesc-title\"></div></div></div>"
           "<div id=\"pfoot\"><div id=\"pending\"></div><div id=\"btn-apply\" "
           "class=\"button focusable\" act=\"apply\">Apply</div></div></div>";
}

TEST(Markup, APanelWithMissedEscapesKeepsEveryRowAndItsFooter) {
    Page page(640, 360);
    page.load("<rml><body><div id='page'/></body></rml>");
    std::string markup = panel_with_mistakes();
    page.get("page")->set_inner_rml(markup);
    ASSERT_EQ(page.log.messages.size(), 1u);
    // The + 1 steps over the blank in front of the &. find counts bytes, as the message does, so
    // the × earlier in the markup, two bytes in UTF-8, does not upset the match.
    EXPECT_EQ(page.log.messages[0], "markup set in <div id=\"page\">: error at byte " +
                                        std::to_string(markup.find(" & ") + 1) +
                                        ": '&' that starts no entity (write &amp;) (and 2 more "
                                        "problems)");
    // An element left open past the end of its row would take the next rows as its children, and
    // their parent would no longer be #prows.
    for (const char* id : {"r-music", "r-pad", "r-fps"})
        EXPECT_EQ(page.get(id)->parent(), page.get("prows")) << id;
    EXPECT_EQ(page.get("btn-apply")->parent(), page.get("pfoot"));
    EXPECT_EQ(page.get("pfoot")->parent(), page.get("panel"));
    std::vector<std::string> focusable;
    for (Element* e : page.document->query_selector_all(".focusable")) focusable.push_back(e->id());
    // The ids are expected in document order, so a lost, doubled or moved option shows up here.
    EXPECT_EQ(focusable, (std::vector<std::string>{"tab-general", "p-close", "o-music-on",
                                                   "o-music-off", "o-pad-none", "o-pad-auto",
                                                   "o-fps-auto", "o-fps-60", "btn-apply"}));
    EXPECT_EQ(page.get("r-music")->query_selector(".oname")->inner_text(), "Sound & music");
    // The unclosed bold ends with its option.
    EXPECT_EQ(page.get("o-fps-auto")->inner_text(), "Auto");
    EXPECT_EQ(page.get("o-fps-60")->inner_text(), "60");
}

TEST(Markup, EndTagsInInnerMarkupCannotCloseItsElement) {
    Page page(200, 100);
    page.load("<rml><body><div id='page'/><div id='after'/></body></rml>");
    // The </div> has the same tag name as #page, which is open in the document but not in this
    // markup.
    page.get("page")->set_inner_rml("a</div>b");
    // The ignored end tag still divides the text into two nodes.
    EXPECT_EQ(dump(*page.get("page")), "\"a\" \"b\"");
    EXPECT_EQ(page.get("after")->parent(), page.document);
    ASSERT_EQ(page.log.messages.size(), 1u);
    EXPECT_NE(page.log.messages[0].find("end tag </div> closes nothing"), std::string::npos);
}

TEST(Markup, MessagesShowUnprintableBytesEscaped) {
    Page page(200, 100);
    page.load("<rml><body><div id='page'/></body></rml>");
    // The literal is split because a hex escape takes in every hex digit that follows: "\x01b"
    // would be the single character 0x1b. The quote is left open so that the message has to name
    // the attribute.
    page.get("page")->set_inner_rml(
        "<div a\x01"
        "b=\"x");
    ASSERT_EQ(page.log.messages.size(), 1u);
    // The doubled backslash stands for one real backslash, so the message must spell the byte as
    // the four characters \x01, followed by the b.
    EXPECT_NE(page.log.messages[0].find("attribute 'a\\x01b' of <div> has no closing quote"),
              std::string::npos)
        << page.log.messages[0];
}

}  // namespace
}  // namespace lanterix::ui::test
