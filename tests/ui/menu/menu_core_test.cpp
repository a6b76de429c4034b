// The menu object: loading its document, its title, the controller list, the screens and the
// panel's opening and closing with the focus rules of a regeneration.
#include <gtest/gtest.h>

#include "tests/ui/menu/menu_fixture.h"

namespace lanterix::frontend::test {
namespace {

namespace fs = std::filesystem;

// The options take the descriptor's address, so a caller keeps the returned object in a variable
// that lives as long as the menu.
GameDescriptor descriptor_without_mods() {
    GameDescriptor d;
    d.title = "Described";
    d.mods = false;
    return d;
}

// The names listed here are the ones go_to_screen accepts, and current_screen reports the same
// spelling back.
TEST_F(MenuTest, ListsEveryScreen) {
    start();
    EXPECT_EQ(menu->screen_names(),
              (std::vector<std::string>{"launcher", "settings/general", "settings/controls",
                                        "settings/graphics", "settings/sound", "settings/mods"}));
    EXPECT_EQ(menu->current_screen(), "launcher");
    menu->go_to_screen("settings/sound");
    EXPECT_EQ(menu->current_screen(), "settings/sound");
}

// Tabs are numbered in the order of the screen list: general 0, controls 1, graphics 2, sound 3.
// This descriptor has no mods, so that tab is not offered.
TEST_F(MenuTest, GoToScreenOpensTabsByName) {
    const GameDescriptor d = descriptor_without_mods();
    start(MenuOptions().described_by(&d));
    menu->go_to_screen("settings/graphics");
    EXPECT_EQ(menu->tab(), 2);
    menu->go_to_screen("settings/");
    EXPECT_EQ(menu->tab(), 2) << "an empty tab id keeps the tab used last";
    menu->go_to_screen("settings/mods");
    EXPECT_EQ(menu->tab(), 2) << "a tab that is not offered keeps the tab used last";
    // Without a slash the name means the first tab, unlike "settings/" above, which keeps the last
    // one: the tab goes from 2 to 0 here.
    menu->go_to_screen("settings");
    EXPECT_EQ(menu->tab(), 0);
    EXPECT_TRUE(menu->panel_open());
    menu->go_to_screen("settingsX/sound");
    EXPECT_EQ(menu->tab(), 3) << "the text after the first slash names the tab";
    menu->go_to_screen("setting");
    EXPECT_FALSE(menu->panel_open()) << "seven bytes are not a settings screen";
}

TEST_F(MenuTest, GoToTheLauncherClosesThePanelAndFocusesStart) {
    start();
    menu->go_to_screen("settings/sound");
    menu->tick();
    menu->go_to_screen("launcher");
    // The menu's own state changes at once, but the document follows at the next tick. That is why
    // the focus, the panel element and the body class are checked after it.
    EXPECT_FALSE(menu->panel_open());
    menu->tick();
    EXPECT_EQ(focused(), "l-start");
    EXPECT_EQ(get("panel"), nullptr);
    EXPECT_FALSE(document->is_class_set("panel-open"));
}

// In a running game there is no launcher to go back to. The panel is open from the start, and the
// request leaves it on its current tab.
TEST_F(MenuTest, GoToTheLauncherInGameKeepsThePanel) {
    start(MenuOptions().in_game());
    EXPECT_TRUE(menu->panel_open());
    menu->go_to_screen("launcher");
    EXPECT_TRUE(menu->panel_open());
    EXPECT_EQ(menu->current_screen(), "settings/general");
}

TEST_F(MenuTest, GoToScreenClosesADialog) {
    start();
    menu->dispatch("ask-quit", nullptr);
    ASSERT_TRUE(menu->modal_open());
    menu->go_to_screen("launcher");
    EXPECT_FALSE(menu->modal_open());
}

// Opening the panel remembers the focused element, and the tick after closing gives the focus back
// by id, once the launcher has been generated again.
TEST_F(MenuTest, ClosingThePanelReturnsTheFocusToWhereItWas) {
    start();
    focus("l-settings");
    menu->open_panel("graphics");
    menu->tick();
    EXPECT_TRUE(document->is_class_set("panel-open"));
    menu->close_panel();
    menu->tick();
    EXPECT_EQ(focused(), "l-settings");
}

TEST_F(MenuTest, ClosingThePanelFocusesStartWhenNothingHadTheFocus) {
    start();
    // Takes the focus away before the panel opens, so there is nothing to remember and the start
    // item serves as the fallback.
    page.context->focus_element()->blur();
    menu->open_panel("general");
    menu->tick();
    menu->close_panel();
    menu->tick();
    EXPECT_EQ(focused(), "l-start");
}

// In game the menu does not close itself. It tells the host through the close callback, counted in
// calls.close, and its panel stays open for the next time it is shown.
TEST_F(MenuTest, ClosingInGameAsksTheHostAndKeepsThePanelOpen) {
    start(MenuOptions().in_game());
    menu->dispatch("ask-quit", nullptr);
    menu->close_panel();
    EXPECT_EQ(calls.close, 1);
    EXPECT_TRUE(menu->panel_open());
    EXPECT_FALSE(menu->modal_open()) << "closing the menu also closes the quit question";
}

// An empty tab id means "open again where it was". In game this also drops the bindings read
// earlier, and the next tick on the controls tab reads them anew, so changes made in between are
// picked up.
TEST_F(MenuTest, ReopeningInGameKeepsTheTabAndRereadsTheBindings) {
    start(MenuOptions().in_game());
    menu->open_panel("controls");
    menu->tick();
    EXPECT_TRUE(menu->bindings_loaded());
    menu->open_panel("");
    EXPECT_EQ(menu->tab(), 1);
    EXPECT_FALSE(menu->bindings_loaded());
    menu->tick();
    EXPECT_TRUE(menu->bindings_loaded());
}

// With the launcher's panel already open, open_panel just switches tabs, so the bindings stay
// loaded. Compare the in-game case above, where they are dropped.
TEST_F(MenuTest, SwitchingTabsInTheOpenLauncherPanelKeepsTheBindingsRead) {
    start();
    menu->open_panel("controls");
    menu->tick();
    ASSERT_TRUE(menu->bindings_loaded());
    menu->open_panel("general");
    EXPECT_TRUE(menu->bindings_loaded());
}

// The order is the descriptor's title, then the configuration's, then the fixed name "lanterix".
// The short-lived menus below load no document, since the title and the configuration are ready
// after construction.
TEST_F(MenuTest, TitleFallsBackFromDescriptorToConfigurationToName) {
    start();
    EXPECT_EQ(menu->title(), "lanterix");
    EXPECT_FALSE(menu->config_loaded());
    EXPECT_EQ(menu->config_error(),
              "the game's configuration file was not found next to the executable");

    const fs::path toml = dir.path() / "game.toml";
    korvid::test::write_text(toml,
                             "[game]\nid = \"x\"\ntitle = \"From Config\"\n[binary]\npath = "
                             "\"1ST_READ.BIN\"\nload_address = 0x8C010000\nlink_address = "
                             "0x8C010000\nentry = 0x8C010000\n");
    FrontendContext context;
    context.store = &store;
    context.config_path = toml;
    EXPECT_EQ(MenuUi(context, 0, {}).title(), "From Config");
    GameDescriptor empty_title;
    empty_title.title = "";
    context.descriptor = &empty_title;
    EXPECT_EQ(MenuUi(context, 0, {}).title(), "") << "an empty descriptor title still wins";
    // This title was never set, which is not the same as one set to empty: just the unset one lets
    // the configuration's title through.
    GameDescriptor no_title;
    context.descriptor = &no_title;
    EXPECT_EQ(MenuUi(context, 0, {}).title(), "From Config");

    // A path that cannot be opened gives its own error, beginning with "cannot open ", instead of
    // the message above about a configuration that was not found.
    context.config_path = dir.path() / "missing.toml";
    MenuUi missing(context, 0, {});
    EXPECT_FALSE(missing.config_loaded());
    EXPECT_EQ(missing.config_error().rfind("cannot open ", 0), 0u) << missing.config_error();
}

TEST_F(MenuTest, SettingsFolderIsTheSettingsFilesFolder) {
    start();
    EXPECT_EQ(menu->settings_dir(), dir.path());
}

TEST_F(MenuTest, InGameTheDocumentCarriesTheClassIngame) {
    start(MenuOptions().in_game());
    EXPECT_TRUE(document->is_class_set("ingame"));
    EXPECT_TRUE(document->is_class_set("panel-open"));
    EXPECT_TRUE(document->is_shown());
}

// refresh_controllers builds the list from the gamepad subsystem, which is not running here, so
// the name set by hand is replaced by an empty list.
TEST_F(MenuTest, ControllersAreNoneWithoutTheGamepadSubsystem) {
    start();
    menu->set_controller_names({"pad"});
    menu->refresh_controllers();
    EXPECT_TRUE(menu->controller_names().empty());
    EXPECT_TRUE(menu->dirty());
}

TEST_F(MenuTest, ShowAndHideTheDocument) {
    start();
    // Takes the change left over from starting, so that the two checks below can be put down to
    // show() alone.
    menu->take_changed();
    menu->show(false);
    EXPECT_FALSE(document->is_shown());
    EXPECT_TRUE(menu->take_changed());
    menu->show(true);
    EXPECT_TRUE(document->is_shown());
    EXPECT_TRUE(menu->take_changed());
}

TEST_F(MenuTest, ElementLooksUpIds) {
    start();
    EXPECT_EQ(menu->element("l-quit")->id(), "l-quit");
    EXPECT_EQ(menu->element("nothing"), nullptr);
}

// Loading with a missing or empty document, and the optional style sheet beside it.
class MenuLoad : public ::testing::Test {
protected:
    // Creates the frontend folder but no files in it, so each test decides which of launcher.rml
    // and port.rcss exist.
    MenuLoad() {
        store.load(dir.path() / "settings.ini");
        context.store = &store;
        context.program_dir = dir.path();
        fs::create_directories(frontend());
    }
    fs::path frontend() const { return dir.path() / "frontend"; }
    // For the failing cases: the menu lives just for this call, and the error is cleared first so
    // that an old message cannot pass for a new one.
    std::string load(std::string* error) {
        MenuUi menu(context, MenuUi::in_game_mode, {});
        error->clear();
        bool ok = menu.load(page.context.get(), error);
        return ok ? "loaded" : "failed";
    }
    korvid::test::ScratchDir dir{"menu"};
    // context holds the address of this store, so both stay members of the fixture and outlive the
    // menus that the tests create.
    SettingsStore store;
    FrontendContext context;
    ui::test::Page page{640, 360};
};

TEST_F(MenuLoad, AMissingDocumentCannotBeRead) {
    std::string error;
    EXPECT_EQ(load(&error), "failed");
    EXPECT_EQ(error, "cannot read " + (frontend() / "launcher.rml").string());
}

// An empty file counts as unreadable and gives the same message as a missing one.
TEST_F(MenuLoad, AnEmptyDocumentCannotBeRead) {
    korvid::test::write_text(frontend() / "launcher.rml", "");
    std::string error;
    EXPECT_EQ(load(&error), "failed");
    EXPECT_EQ(error, "cannot read " + (frontend() / "launcher.rml").string());
}

TEST_F(MenuLoad, ThePortStyleSheetIsLinkedWhenItExists) {
    korvid::test::write_text(frontend() / "launcher.rml",
                             "<rml><head><title>t</title></head><body><div id=\"page\"></div>"
                             "</body></rml>");
    std::string error;
    {
        MenuUi menu(context, MenuUi::in_game_mode, {});
        ASSERT_TRUE(menu.load(page.context.get(), &error)) << error;
        EXPECT_EQ(page.context->documents().back()->style_sheets().size(), 0u);
    }
    korvid::test::write_text(frontend() / "port.rcss", "#page { width: 123px; height: 7px; }");
    // The style sheet is looked for during load, so it takes a second menu to notice the new file.
    // The context's last document is then the one this menu loaded.
    MenuUi menu(context, MenuUi::in_game_mode, {});
    ASSERT_TRUE(menu.load(page.context.get(), &error)) << error;
    ui::Document* doc = page.context->documents().back().get();
    EXPECT_EQ(doc->style_sheets().size(), 1u);
    EXPECT_EQ(doc->source_url(), (frontend() / "launcher.rml").string());
    // The width from port.rcss shows that its rules are applied and not merely that the sheet is
    // listed.
    EXPECT_EQ(menu.element("page")->box_size().x, 123);
    // GoogleTest evaluates the streamed part when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(page.log.messages.empty()) << page.log.messages.front();
}

// The link goes into the head. A document without one still loads, but it gets no style sheet
// although port.rcss exists.
TEST_F(MenuLoad, NoHeadNoStyleSheet) {
    korvid::test::write_text(frontend() / "launcher.rml", "<div id=\"page\"></div>");
    korvid::test::write_text(frontend() / "port.rcss", "#page { width: 123px; }");
    std::string error;
    MenuUi menu(context, MenuUi::in_game_mode, {});
    ASSERT_TRUE(menu.load(page.context.get(), &error)) << error;
    EXPECT_EQ(page.context->documents().back()->style_sheets().size(), 0u);
}

// The generated markup goes into the element with the id "page". Without it the tick leaves the
// body alone, and it still clears the dirty flag, so the menu does not try again on every tick.
TEST_F(MenuLoad, ADocumentWithoutPageKeepsItsContent) {
    korvid::test::write_text(frontend() / "launcher.rml", "<div id=\"other\">kept</div>");
    std::string error;
    MenuUi menu(context, MenuUi::in_game_mode, {});
    ASSERT_TRUE(menu.load(page.context.get(), &error)) << error;
    menu.tick();
    EXPECT_EQ(menu.element("other")->inner_text(), "kept");
    EXPECT_FALSE(menu.dirty());
}

}  // namespace
}  // namespace lanterix::frontend::test
