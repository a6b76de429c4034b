// The row builders' markup byte for byte, piece by piece in the rows' fixed order, with the
// descriptions they record; the escaping and id helpers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/settings/settings_store.h"
#include "tests/support/gtest/row_names.h"
#include "ui/menu/markup.h"
#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {
namespace {

using Option = MenuUi::Option;

// A menu over a store that holds fit=crop and aspect=4:3; `pending` edits are recorded first.
struct Rows {
    // Declared before the menu, which is given a pointer to it: members are destroyed in reverse
    // order, so the menu goes first.
    SettingsStore store;
    std::unique_ptr<MenuUi> menu;
    Rows(int mode, const std::vector<std::pair<std::string, std::string>>& pending) {
        store.set("fit", "crop");
        store.set("aspect", "4:3");
        FrontendContext context;
        context.store = &store;
        menu = std::make_unique<MenuUi>(context, mode, MenuUi::Callbacks{});
        // Edits are laid over the store without changing it. A key counts as pending when its edit
        // differs from the saved value, as with aspect 16:9 over 4:3, and also when the store has
        // no such key, as with rumble.
        for (const auto& [key, value] : pending) menu->edits().set(key, value);
    }
};

struct RowCase {
    const char* name;
    int mode;
    std::vector<std::pair<std::string, std::string>> pending;
    // Runs against a menu that was just made for this row, so the descriptions found afterwards
    // come from this one call.
    std::function<std::string(MenuUi&)> build;
    std::string expected;
    // The description recorded under the row's id.
    std::string id;
    // Holds the title and text as they were passed in, unescaped, since the pane treats the text
    // as markup.
    MenuUi::Description description;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages in
// place of the object's bytes.
void PrintTo(const RowCase& row, std::ostream* out) {
    *out << row.name;
}

// Two labels contain characters that must be escaped in markup, while the values are plain words
// that go unchanged into ids and acts.
const std::vector<Option> kFits{
    {"crop", "Crop"}, {"letterbox", "Letterbox <4:3>"}, {"stretch", "Stretch \"full\""}};
// The colon separates the two uses of a value: the id turns it into an underscore, "o-aspect-4_3",
// while the act keeps it, "set:aspect=4:3".
const std::vector<Option> kAspects{{"4:3", "4:3"}, {"16:9", "16:9"}, {"21:9", "21:9"}};

// The "Next start" badge needs two things at once, game mode and a row that is not live, so the
// cases cover both modes with both values of the flag. A slider at 0 reads "Off" instead of "0 %",
// and its pending class comes last, after "focusable". A disabled button row loses its focusable
// class and has an empty act.
const RowCase kRowCases[] = {
    {"choice row selects the current value and escapes labels",
     MenuUi::launcher_mode,
     {},
     [](MenuUi& m) {
         // The store holds crop, yet letterbox is marked "sel": the selection follows the value
         // passed in, not the saved one. No edit was recorded, so the row is not pending either.
         // The label is escaped in the markup, while the recorded title keeps its bare "&".
         return m.choice_row("fit", "Fit & fill", kFits, "letterbox", "How <b>it</b> fits", false);
     },
     "<div id=\"r-fit\" class=\"orow\"><div class=\"oname\">Fit &amp; fill<span "
     "class=\"pend\"></span></div><div class=\"oopts\">"
     "<div id=\"o-fit-crop\" class=\"opt focusable\" act=\"set:fit=crop\">Crop</div>"
     "<div id=\"o-fit-letterbox\" class=\"opt sel focusable\" act=\"set:fit=letterbox\">"
     "Letterbox &lt;4:3&gt;</div>"
     "<div id=\"o-fit-stretch\" class=\"opt focusable\" act=\"set:fit=stretch\">"
     "Stretch &quot;full&quot;</div></div></div>",
     "r-fit",
     {"Fit & fill", "How <b>it</b> fits", false}},
    {"choice row in game: pending, badge, disabled choice, flags shorter than the list",
     MenuUi::in_game_mode,
     {{"aspect", "16:9"}},
     [](MenuUi& m) {
         // Two flags for three choices: the first is enabled, the second disabled, and the third,
         // beyond the end of the list, counts as enabled. The disabled choice is also the current
         // one, so it keeps "sel" but is not focusable and has an empty act.
         return m.choice_row("aspect", "Aspect", kAspects, "16:9", "Picture shape", false,
                             {true, false});
     },
     "<div id=\"r-aspect\" class=\"orow pending\"><div class=\"oname\">Aspect"
     "<span class=\"badge\">Next start</span><span class=\"pend\"></span></div>"
     "<div class=\"oopts\">"
     "<div id=\"o-aspect-4_3\" class=\"opt focusable\" act=\"set:aspect=4:3\">4:3</div>"
     "<div id=\"o-aspect-16_9\" class=\"opt sel off\" act=\"\">16:9</div>"
     "<div id=\"o-aspect-21_9\" class=\"opt focusable\" act=\"set:aspect=21:9\">21:9</div>"
     "</div></div>",
     "r-aspect",
     {"Aspect", "Picture shape", false}},
    {"choice row in game that is live has no badge",
     MenuUi::in_game_mode,
     {},
     [](MenuUi& m) {
         // An empty current value matches no choice, so nothing is marked as selected. The live
         // flag is what keeps the badge away here, as the mode is the one that would show it.
         return m.choice_row("fit", "Fit", {{"crop", "Crop"}}, "", "", true);
     },
     "<div id=\"r-fit\" class=\"orow\"><div class=\"oname\">Fit<span class=\"pend\"></span>"
     "</div><div class=\"oopts\"><div id=\"o-fit-crop\" class=\"opt focusable\" "
     "act=\"set:fit=crop\">Crop</div></div></div>",
     "r-fit",
     {"Fit", "", true}},
    {"choice row in the launcher never has the badge",
     MenuUi::launcher_mode,
     {},
     [](MenuUi& m) { return m.choice_row("fit", "Fit", {}, "", "", false); },
     "<div id=\"r-fit\" class=\"orow\"><div class=\"oname\">Fit<span class=\"pend\"></span>"
     "</div><div class=\"oopts\"></div></div>",
     "r-fit",
     {"Fit", "", false}},
    {"switch row on",
     MenuUi::launcher_mode,
     {},
     [](MenuUi& m) { return m.switch_row("vsync", "Sync", true, "Waits", true); },
     "<div id=\"r-vsync\" class=\"orow\"><div class=\"oname\">Sync"
     "<span class=\"pend\"></span></div><div class=\"oopts\">"
     "<div id=\"o-vsync-false\" class=\"opt focusable\" act=\"set:vsync=false\">Off</div>"
     "<div id=\"o-vsync-true\" class=\"opt sel focusable\" act=\"set:vsync=true\">On</div>"
     "</div></div>",
     "r-vsync",
     {"Sync", "Waits", true}},
    {"switch row off in game, not live",
     MenuUi::in_game_mode,
     {},
     [](MenuUi& m) { return m.switch_row("vsync", "Sync", false, "", false); },
     "<div id=\"r-vsync\" class=\"orow\"><div class=\"oname\">Sync<span class=\"badge\">Next "
     "start</span><span class=\"pend\"></span></div><div class=\"oopts\">"
     "<div id=\"o-vsync-false\" class=\"opt sel focusable\" act=\"set:vsync=false\">Off</div>"
     "<div id=\"o-vsync-true\" class=\"opt focusable\" act=\"set:vsync=true\">On</div>"
     "</div></div>",
     "r-vsync",
     {"Sync", "", false}},
    {"slider row at 50",
     MenuUi::launcher_mode,
     {},
     [](MenuUi& m) { return m.slider_row("volume", "Volume", 50, "Loudness", true); },
     "<div id=\"r-volume\" class=\"prow focusable\" act=\"slider:volume\"><div "
     "class=\"plabel\">Volume</div><div class=\"pvalue\"><div class=\"slider\" "
     "id=\"volume-slider\"><div class=\"track\"><div class=\"fill\" style=\"width: 50%;\">"
     "</div></div></div><span class=\"slider-val\">50 %</span></div><span class=\"pend\">"
     "</span></div>",
     "r-volume",
     {"Volume", "Loudness", true}},
    {"slider row at 0 in game, pending, not live",
     MenuUi::in_game_mode,
     {{"rumble", "0"}},
     [](MenuUi& m) { return m.slider_row("rumble", "Rumble <pad>", 0, "", false); },
     "<div id=\"r-rumble\" class=\"prow focusable pending\" act=\"slider:rumble\"><div "
     "class=\"plabel\">Rumble &lt;pad&gt;<span class=\"badge\">Next start</span></div>"
     "<div class=\"pvalue\"><div class=\"slider\" id=\"rumble-slider\"><div class=\"track\">"
     "<div class=\"fill\" style=\"width: 0%;\"></div></div></div><span class=\"slider-val\">"
     "Off</span></div><span class=\"pend\"></span></div>",
     "r-rumble",
     {"Rumble <pad>", "", false}},
    {"button row enabled with a button text",
     MenuUi::in_game_mode,
     {{"b-open", "x"}},
     [](MenuUi& m) {
         // An edit is recorded under this row's own id, and still the row has no pending class: a
         // button row does not look at the edits. It takes no live flag either, and its
         // description is recorded as live.
         return m.button_row("b-open", "open-mods", "Mods & more", "Open \"folder\"", "Opens",
                             true);
     },
     "<div id=\"b-open\" class=\"prow focusable\" act=\"open-mods\"><div class=\"plabel\">"
     "Mods &amp; more</div><div class=\"pvalue\"><span class=\"inline-button\">Open "
     "&quot;folder&quot;</span></div><span class=\"pend\"></span></div>",
     "b-open",
     {"Mods & more", "Opens", true}},
    {"button row disabled without a button text",
     MenuUi::launcher_mode,
     {},
     [](MenuUi& m) { return m.button_row("b-rebind", "rebind", "Rebind", "", "", false); },
     "<div id=\"b-rebind\" class=\"prow dim\" act=\"\"><div class=\"plabel\">Rebind</div>"
     "<span class=\"pend\"></span></div>",
     "b-rebind",
     {"Rebind", "", true}},
};

class RowMarkup : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowMarkup, IsTheConcatenationOfItsPieces) {
    const RowCase& row = GetParam();
    Rows rows(row.mode, row.pending);
    // The build has to come before the descriptions are read, because it is the call that records
    // them.
    EXPECT_EQ(row.build(*rows.menu), row.expected);
    const auto& descriptions = rows.menu->descriptions();
    // Exactly one entry means that the builder recorded nothing under a second id, which looking
    // up the expected id alone would not show.
    ASSERT_EQ(descriptions.size(), 1u);
    auto found = descriptions.find(row.id);
    // Stops the test here when the id is not found, since the lines below dereference the
    // iterator.
    ASSERT_NE(found, descriptions.end()) << row.id;
    EXPECT_EQ(found->second.title, row.description.title);
    EXPECT_EQ(found->second.text, row.description.text);
    EXPECT_EQ(found->second.live, row.description.live);
}

INSTANTIATE_TEST_SUITE_P(Builders, RowMarkup, ::testing::ValuesIn(kRowCases),
                         korvid::test::RowName{});

// A plain test beside the parameterised ones, which run under the prefix "Builders/". It needs two
// steps on one menu, which a table row with a single build call cannot express.
TEST(RowMarkup, ChoosingTheSavedValueAgainDropsThePendingClass) {
    Rows rows(MenuUi::launcher_mode, {});
    // The value differs from the saved crop, so the row must carry the pending class. Comparing
    // with npos for inequality means "the text was found".
    rows.menu->set_setting("fit", "letterbox");
    EXPECT_NE(rows.menu->choice_row("fit", "Fit", kFits, "letterbox", "", true)
                  .find("class=\"orow pending\""),
              std::string::npos);
    // Back to the saved value: the edit is dropped rather than kept as one that equals the store,
    // so has_pending() turns false with no apply.
    rows.menu->set_setting("fit", "crop");
    EXPECT_FALSE(rows.menu->edits().has_pending());
    // The closing quote right after "orow" is part of the search, so a row that still had "orow
    // pending" would not match.
    EXPECT_NE(rows.menu->choice_row("fit", "Fit", kFits, "crop", "", true)
                  .find("<div id=\"r-fit\" class=\"orow\">"),
              std::string::npos);
}

struct TextCase {
    const char* name;
    std::string in;
    // What escape() gives, for use as text or inside a quoted attribute. Four characters are
    // replaced: &, <, > and the double quote. An apostrophe stays, which is fine as the builders
    // quote attributes with double quotes.
    std::string escaped;
    std::string id;
};

void PrintTo(const TextCase& row, std::ostream* out) {
    *out << row.name;
}

class MarkupText : public ::testing::TestWithParam<TextCase> {};

TEST_P(MarkupText, EscapesAndMakesIds) {
    // Escaping is not idempotent: "&amp;" turns into "&amp;amp;". A text must therefore pass
    // through here once, at the point where it enters the markup.
    EXPECT_EQ(escape(GetParam().in), GetParam().escaped);
    EXPECT_EQ(id_part(GetParam().in), GetParam().id);
    // Replacement is byte for byte, so the length never changes in these cases. In "café ×" the
    // two accented or special characters take two bytes apiece, which with the space gives five
    // underscores. Different values can thus share an id: "4:3" and "4 3" both become "4_3".
    EXPECT_EQ(id_part(GetParam().in).size(), GetParam().in.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MarkupText,
    ::testing::Values(
        TextCase{"empty", "", "", ""},
        TextCase{"the four entities", "a&b<c>d\"e", "a&amp;b&lt;c&gt;d&quot;e", "a_b_c_d_e"},
        TextCase{"apostrophe and colon kept", "it's 16:9", "it's 16:9", "it_s_16_9"},
        TextCase{"utf-8 bytes kept", "caf\xC3\xA9 \xC3\x97", "caf\xC3\xA9 \xC3\x97", "caf_____"},
        TextCase{"letters and digits", "AZaz09", "AZaz09", "AZaz09"},
        TextCase{"an entity is escaped again", "&amp;", "&amp;amp;", "_amp_"}),
    korvid::test::RowName{});

TEST(MarkupText, OnValuesAreAllButOffNoneAndFalse) {
    // The three words are compared exactly, case included, so "Off" and "FALSE" below count as on.
    // So do "0" and the empty string, and a path such as "textures/pack" is on without being a
    // switch word.
    for (const char* off : {"off", "none", "false"}) EXPECT_FALSE(is_on_value(off)) << off;
    for (const char* on : {"", "Off", "on", "textures/pack", "0", "FALSE"})
        EXPECT_TRUE(is_on_value(on)) << on;
}

TEST(MarkupText, HintPieces) {
    // These helpers wrap their argument in a span with a fixed class, the same spans that make up
    // the panel's footer hints.
    EXPECT_EQ(hint_text("Select"), "<span class=\"hint-text\">Select</span>");
    EXPECT_EQ(glyph("\u21A7"), "<span class=\"glyph\">\u21A7</span>");
    EXPECT_EQ(keycap("Q"), "<span class=\"key\">Q</span>");
    // The key's text goes in as it is, without escaping, so a caller with text from elsewhere has
    // to call escape() first.
    EXPECT_EQ(keycap("<b>"), "<span class=\"key\"><b></span>");
}

}  // namespace
}  // namespace lanterix::frontend
