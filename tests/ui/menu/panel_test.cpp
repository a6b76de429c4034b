// The settings panel's skeleton (tab strip, body, footer with hints, marker and Apply), the
// quit dialog, and the description pane that follows the focus and the pointer. The tabs' own
// rows are left out of the comparisons: they belong to the tabs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "png/png.h"
#include "tests/ui/menu/menu_fixture.h"

namespace lanterix::frontend::test {
namespace {

// An element as the panel's notation gives it: tag div, then id, class and act when present.
std::string div(const std::string& id, const std::string& cls, const std::string& act,
                const std::string& content) {
    // Attributes come out in one fixed order and an empty one is left out altogether, so
    // div("pending", "", "", "") gives `<div id="pending"></div>`. Nothing is escaped here: the
    // callers pass text that is already markup, which lets them nest one call's result as the
    // content of the next.
    std::string out = "<div";
    if (!id.empty()) out += " id=\"" + id + "\"";
    if (!cls.empty()) out += " class=\"" + cls + "\"";
    if (!act.empty()) out += " act=\"" + act + "\"";
    return out + ">" + content + "</div>";
}

std::string span(const std::string& cls, const std::string& text) {
    return "<span class=\"" + cls + "\">" + text + "</span>";
}

// The panel with the rows between "prows" and "pdesc" taken out.
std::string without_rows(const std::string& panel) {
    // The cut keeps the opening tag of "prows" and resumes at its closing tag, so a panel with
    // rows comes back as `<div id="prows"></div><div id="pdesc">`, which is what expected_panel()
    // builds for an empty row list. A panel without either landmark is returned whole, so the
    // comparison then fails with the full markup in its message.
    const std::string open = "<div id=\"prows\">";
    const size_t from = panel.find(open);
    // When the first search failed, `from` is npos and this search finds nothing either, so both
    // results can be checked together afterwards.
    const size_t to = panel.find("</div><div id=\"pdesc\">", from);
    if (from == std::string::npos || to == std::string::npos) return panel;
    return panel.substr(0, from + open.size()) + panel.substr(to);
}

// What differs between the panels compared; each setter returns the changed copy.
struct Expected {
    // Tabs are counted from the front of the label list in expected_panel(), which holds five, so
    // this must not go above 5.
    int tabs = 5;
    int active = 0;
    // Empty means that the body has no class attribute at all, not an empty one.
    std::string body_class;
    bool pad = false;
    std::string pending;
    bool apply = true;
    // Has an effect only while `apply` is true, because the class sits on the Apply button.
    bool attention = false;

    Expected four_tabs() const {
        return copy([](Expected& e) { e.tabs = 4; });
    }
    Expected on(int tab) const {
        return copy([&](Expected& e) { e.active = tab; });
    }
    Expected wide() const {
        return copy([](Expected& e) { e.body_class = "wide"; });
    }
    Expected pad_hints() const {
        return copy([](Expected& e) { e.pad = true; });
    }
    Expected marker(std::string text) const {
        return copy([&](Expected& e) { e.pending = text; });
    }
    Expected no_apply() const {
        return copy([](Expected& e) { e.apply = false; });
    }
    Expected attentive() const {
        return copy([](Expected& e) { e.attention = true; });
    }

private:
    // The setters are const and change a copy, so they chain: Expected().on(1).wide().no_apply()
    // collects three changes and leaves the default untouched. The lambdas may capture a setter's
    // parameter by reference because `change` runs before the setter returns.
    template <typename F>
    Expected copy(F change) const {
        Expected e = *this;
        change(e);
        return e;
    }
};

std::string expected_panel(const Expected& e) {
    static const char* ids[] = {"general", "controls", "graphics", "sound", "mods"};
    static const char* labels[] = {"General", "Controls", "Graphics", "Sound", "Mods"};
    std::string tabs;
    // The act carries the tab's index, not its name. Leaving Mods out takes away the last entry,
    // so "tab:3" is Sound with four tabs and with five.
    for (int i = 0; i < e.tabs; ++i) {
        tabs += div(std::string("tab-") + ids[i],
                    i == e.active ? "ptab focusable active" : "ptab focusable",
                    "tab:" + std::to_string(i), labels[i]);
    }
    tabs += div("", "pspacer", "", "") + div("p-quit", "pquit focusable", "ask-quit", "Quit Game") +
            div("p-close", "pclose focusable", "close", "\u00D7");
    const std::string desc = div("pdesc", "", "",
                                 div("pdesc-title", "", "", "") + div("pdesc-text", "", "", "") +
                                     div("pdesc-note", "", "", ""));
    // Both variants carry the same three hint texts in the same order. With a pad the tab hint is
    // two glyphs, while with the keyboard it is two "key" spans.
    const std::string hints =
        e.pad ? span("glyph", "\u21A7") + span("hint-text", "Select") + span("glyph", "\u21A6") +
                    span("hint-text", "Close") + span("glyph", "\u2198") + span("glyph", "\u2199") +
                    span("hint-text", "Tabs")
              : span("glyph", "\u242E") + span("hint-text", "Select") + span("glyph", "\u242F") +
                    span("hint-text", "Close") + span("key", "Q") + span("key", "E") +
                    span("hint-text", "Tabs");
    std::string foot = div("phints", "", "", hints) + div("pending", "", "", e.pending);
    // Without Apply the button is absent from the footer rather than disabled, while the hints and
    // the "pending" element stay in place.
    if (e.apply) {
        foot += div("btn-apply", e.attention ? "button focusable attention" : "button focusable",
                    "apply", "Apply");
    }
    return div("shade", "", "", "") +
           div("panel", "", "",
               div("ptabs", "", "", tabs) +
                   div("pbody", e.body_class, "", div("prows", "", "", "") + desc) +
                   div("pfoot", "", "", foot));
}

TEST_F(MenuTest, PanelOfFiveTabsWithNothingPending) {
    start();
    EXPECT_EQ(without_rows(menu->panel_markup()), expected_panel(Expected()));
}

TEST_F(MenuTest, PanelOfFourTabsWhenTheGameHasNoMods) {
    GameDescriptor d;
    d.mods = false;
    start(MenuOptions().described_by(&d));
    // Index 3 is the last tab once Mods is gone, so this checks the shortened strip and its active
    // mark at the upper end.
    menu->dispatch("tab:3", nullptr);
    EXPECT_EQ(without_rows(menu->panel_markup()), expected_panel(Expected().four_tabs().on(3)));
}

TEST_F(MenuTest, PanelMarksPendingSettingsAndTheApplyButton) {
    start();
    // One unapplied change shows in two places, the marker text and the "attention" class on
    // Apply, so both setters are needed in the expectation.
    menu->dispatch("set:fit=stretch", nullptr);
    EXPECT_EQ(without_rows(menu->panel_markup()),
              expected_panel(Expected().marker("\u25CF  Not applied yet").attentive()));
    // Going back to the first value leaves nothing pending: the marker and the attention class
    // both go, without an apply in between.
    menu->dispatch("set:fit=crop", nullptr);
    EXPECT_EQ(without_rows(menu->panel_markup()), expected_panel(Expected()));
}

TEST_F(MenuTest, PanelShowsTheToastInsteadOfTheMarker) {
    start();
    menu->dispatch("set:fit=stretch", nullptr);
    menu->dispatch("apply", nullptr);
    // This second change after the apply is what makes the test tell the two texts apart.
    // Something is pending again, so Apply asks for attention, yet the marker's place still holds
    // "Applied".
    menu->dispatch("set:fps=60", nullptr);
    EXPECT_EQ(without_rows(menu->panel_markup()),
              expected_panel(Expected().marker("Applied").attentive()));
}

TEST_F(MenuTest, PanelHintsFollowTheConnectedPads) {
    start();
    // A list with one name is enough to switch the hints, so no real gamepad has to be opened.
    menu->set_controller_names({"pad"});
    EXPECT_EQ(without_rows(menu->panel_markup()), expected_panel(Expected().pad_hints()));
}

TEST_F(MenuTest, ControlsTabHasNoApplyAndAWideBody) {
    start();
    menu->dispatch("tab:1", nullptr);
    EXPECT_EQ(without_rows(menu->panel_markup()),
              expected_panel(Expected().on(1).wide().no_apply()));
    EXPECT_TRUE(menu->bindings_loaded()) << "the Controls tab reads the bindings first";
}

TEST_F(MenuTest, PanelEmptiesTheDescriptionsBeforeItsRows) {
    start();
    // The row is built outside the panel just to leave an entry behind, recorded under "r-" plus
    // the key.
    menu->choice_row("test", "Test", {}, "", "", true);
    // Makes sure that the entry existed, as otherwise the last check would pass without anything
    // having been emptied.
    ASSERT_EQ(menu->descriptions().count("r-test"), 1u);
    menu->panel_markup();
    EXPECT_EQ(menu->descriptions().count("r-test"), 0u);
}

TEST_F(MenuTest, QuitDialogEscapesItsTitle) {
    GameDescriptor d;
    d.title = "A<b>&C";
    // The title goes in raw. The dialog's builder has to escape it, or `<b>` would become an
    // element inside the heading.
    start(MenuOptions().described_by(&d));
    menu->dispatch("ask-quit", nullptr);
    EXPECT_EQ(menu->modal_markup(),
              div("mshade", "", "", "") +
                  div("modal", "confirm", "",
                      div("", "mtitle", "", "Quit A&lt;b&gt;&amp;C?") +
                          div("", "mtext", "", "The launcher closes.") +
                          div("", "mbuttons", "",
                              div("modal-quit", "button danger focusable", "exit", "Quit") +
                                  div("modal-cancel", "button focusable", "modal-ok", "Cancel"))));
    // The tick brings the dialog into the document. Reading the title back from there shows that
    // the entities are parsed once and turn into the original characters, neither left escaped nor
    // taken as tags.
    menu->tick();
    ASSERT_NE(document->query_selector(".mtitle"), nullptr);
    EXPECT_EQ(document->query_selector(".mtitle")->inner_text(), "Quit A<b>&C?");
    EXPECT_EQ(document->query_selector(".hashes"), nullptr);
}

TEST_F(MenuTest, PageHoldsThePanelThenTheDialog) {
    start();
    menu->open_panel("general");
    menu->dispatch("ask-quit", nullptr);
    menu->tick();
    std::vector<std::string> ids;
    // The order of the children matters: the dialog and its shade come after the panel, so they
    // lie over it.
    for (const auto& child : get("page")->children()) ids.push_back(child->id());
    EXPECT_EQ(ids, (std::vector<std::string>{"shade", "panel", "mshade", "modal"}));
    // The streamed front() is evaluated only when the expectation fails, which means the list has
    // a message, so an empty list is never asked for its first element.
    EXPECT_TRUE(page.log.messages.empty()) << page.log.messages.front();
}

// Rows of the test's own in the panel, with their descriptions recorded.
class DescriptionPane : public MenuTest {
protected:
    void open(int mode) {
        start(MenuOptions().in_mode(mode).launcher(mode == MenuUi::launcher_mode));
        menu->open_panel("graphics");
        // The panel has to be in the document before set_rows() can replace its rows. The rows are
        // also built after it because building the panel's markup empties the descriptions, and
        // theirs would be lost.
        menu->tick();
        const std::vector<MenuUi::Option> fits{{"crop", "Crop"}, {"stretch", "Stretch"}};
        // The three rows differ in what the pane depends on: "fit" is not live, "vsync" is live,
        // and "plain" has no recorded description.
        set_rows(menu->choice_row("fit", "Fit & fill", fits, "crop",
                                  "Fills the <b>window</b>.<br/>Or not.", false) +
                 menu->switch_row("vsync", "Sync", true, "Waits for the display.", true) +
                 "<div id=\"plain\" class=\"focusable\">no description</div>");
    }
    std::string pane() {
        // An empty part still leaves its bar, so a pane without a note ends in "|".
        return inner_text("pdesc-title") + "|" + inner_text("pdesc-text") + "|" +
               inner_text("pdesc-note");
    }
};

TEST_F(DescriptionPane, FollowsTheFocusToTheRowOfAnOption) {
    open(MenuUi::in_game_mode);
    focus("o-fit-stretch");
    // The focus is on an option, but the text is recorded under its row, "r-fit". The note appears
    // because the row is not live and the menu runs in the game. The line break adds no character
    // to the inner text, hence "window.Or".
    EXPECT_EQ(pane(),
              "Fit & fill|Fills the window.Or not.|Takes effect the next time the game starts.");
    ui::Element* text = get("pdesc-text");
    // The five children are "Fills the ", the b element, ".", the br element and "Or not.", which
    // puts the tags at 1 and 3. The assertion stops the test before those indexes are used on a
    // shorter list.
    ASSERT_EQ(text->child_count(), 5u) << "the description is markup";
    EXPECT_EQ(text->child(1)->tag(), "b");
    EXPECT_EQ(text->child(3)->tag(), "br");

    get("pdesc-title")->set_inner_rml("mark");
    // The title was overwritten by hand just before. It survives because both options belong to
    // the same row, whereas a fresh description would have put "Fit & fill" back.
    focus("o-fit-crop");
    EXPECT_EQ(inner_text("pdesc-title"), "mark") << "the same row is not described again";

    focus("o-vsync-true");
    EXPECT_EQ(pane(), "Sync|Waits for the display.|");
    focus("plain");
    EXPECT_EQ(pane(), "Sync|Waits for the display.|") << "no description keeps the pane";
    EXPECT_EQ(menu->last_focus(), "plain");
}

TEST_F(DescriptionPane, TheLauncherNeverShowsTheNote) {
    open(MenuUi::launcher_mode);
    // The same row shows the note in game, so the empty last part here comes from the mode alone.
    focus("o-fit-crop");
    EXPECT_EQ(pane(), "Fit & fill|Fills the window.Or not.|");
}

TEST_F(DescriptionPane, FollowsThePointerWithoutMovingTheFocus) {
    open(MenuUi::in_game_mode);
    // Since "plain" has no description of its own, the text seen below can only have come from the
    // pointer.
    focus("plain");
    ui::Element* option = get("o-vsync-false");
    const ui::Vector2f at = option->absolute_offset();
    // Three pixels in from the corner puts the pointer inside the option rather than on its edge.
    page.context->process_mouse_move(int(at.x) + 3, int(at.y) + 3, 0);
    EXPECT_EQ(pane(), "Sync|Waits for the display.|");
    EXPECT_EQ(focused(), "plain");
}

// The panel with a tab's worth of rows, a description and the quit question over the launcher,
// drawn as the player sees it; MENU_PNG names a file to keep the picture in.
TEST_F(MenuTest, PanelDrawsOverTheLauncher) {
    start(MenuOptions().stored("fit = crop\nvolume = 70\nscale = 2\n"));
    menu->open_panel("graphics");
    // Leaves a change unapplied, so the picture also shows the panel with something pending.
    menu->dispatch("set:fit=stretch", nullptr);
    menu->tick();
    const std::vector<MenuUi::Option> fits{
        {"crop", "Crop"}, {"letterbox", "Letterbox"}, {"stretch", "Stretch"}};
    const std::vector<MenuUi::Option> scales{
        {"1", "1\u00D7"}, {"2", "2\u00D7"}, {"3", "3\u00D7"}, {"4", "4\u00D7"}};
    // The four flags of the scale row match its four choices, and the last one is drawn disabled.
    set_rows(menu->choice_row("fit", "Picture fit", fits, "stretch",
                              "How the picture fills the <b>window</b>.", true) +
             menu->choice_row("scale", "Internal resolution", scales, "2",
                              "Draws the scene at a multiple of 640\u00D7480.", false,
                              {true, true, true, false}) +
             menu->switch_row("vsync", "Wait for the display", true, "Less tearing.", true) +
             menu->slider_row("volume", "Volume", 70, "How loud the game plays.", true) +
             menu->button_row("b-folder", "open-textures", "Texture pack", "Open folder",
                              "Replacement textures.", true));
    focus("o-fit-stretch");
    EXPECT_EQ(inner_text("pdesc-title"), "Picture fit");

    page.draw();
    const std::string file =
        std::getenv("MENU_PNG") ? std::getenv("MENU_PNG") : dir.file("panel.png");
    // The size has to agree with the renderer's pixel buffer, which is handed over as a bare
    // pointer.
    EXPECT_TRUE(png_write_rgba(file, page.renderer.pixels().data(), 1280, 720));
    // The panel's own colour (#141b2b, opaque) below its last row.
    EXPECT_EQ(page.pixel(120, 560), 0xff2b1b14u);
    // The focused choice's colour (#3d7cff) in its padding.
    const ui::RectF chosen = page.rect("o-fit-stretch");
    // Two pixels in from the corner is still padding, so no glyph of the label can change the
    // colour.
    EXPECT_EQ(page.pixel(int(chosen.x) + 2, int(chosen.y) + 2), 0xffff7c3du);

    menu->dispatch("ask-quit", nullptr);
    menu->tick();
    page.draw();
    // Drops the last four characters, so "panel.png" becomes "panel-dialog.png". A name given in
    // MENU_PNG is expected to end in a four-character extension.
    const std::string dialog = file.substr(0, file.size() - 4) + "-dialog.png";
    EXPECT_TRUE(png_write_rgba(dialog, page.renderer.pixels().data(), 1280, 720));
    const ui::RectF cancel = page.rect("modal-cancel");
    // The dialog opens with the focus on Cancel, so confirming at once does not quit.
    EXPECT_EQ(page.pixel(int(cancel.x) + 2, int(cancel.y) + 2), 0xffff7c3du)
        << "the focused Cancel button";
    for (const std::string& m : page.log.messages) ADD_FAILURE() << m;
}

}  // namespace
}  // namespace lanterix::frontend::test
