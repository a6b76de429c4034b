// Every act of the vocabulary through dispatch, Apply with the settings file it writes, going
// back from every state, the slider rule and file addresses.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/gtest/row_names.h"
#include "tests/ui/menu/menu_fixture.h"

namespace lanterix::frontend::test {
namespace {

namespace fs = std::filesystem;

// With mods off, Sound at index 3 becomes the last tab, and the title shows up in the in-game quit
// question. Rows hand over the address of this object, so it has to outlive them.
const GameDescriptor kNoMods = [] {
    GameDescriptor d;
    d.title = "Tovask";
    d.mods = false;
    return d;
}();

// One act from a prepared state, and what it leaves behind.
struct ActCase {
    const char* name;
    // The act name, then an optional argument after a colon: "panel:sound" is the act "panel" with
    // the argument "sound".
    std::string act;
    MenuOptions options;
    // May be null. It runs after start() and before the changed flag is cleared, so what it does
    // itself does not count towards sets_changed.
    std::function<void(MenuTest&)> before;
    // Called without a null test, so a row has to supply it. It runs after the flag has been
    // compared and is free to dispatch further acts or tick.
    std::function<void(MenuTest&)> check;
    // What take_changed() must return right after the act. It stands last with a default, so a row
    // names it only to say false; the rows that do so all dispatch with the quit question open.
    bool sets_changed = true;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ActCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const ActCase& row, std::ostream* out) {
    *out << row.name;
}

class Act : public MenuTest, public ::testing::WithParamInterface<ActCase> {};

TEST_P(Act, DoesWhatItSays) {
    const ActCase& row = GetParam();
    start(row.options);
    if (row.before) row.before(*this);
    // Throws away the flag left by start() and the row's preparation. Otherwise a row that opens
    // the quit question first could never expect false.
    menu->take_changed();
    menu->dispatch(row.act, nullptr);
    // Has to come before check: several checks dispatch again or tick, and reading the flag also
    // clears it.
    EXPECT_EQ(menu->take_changed(), row.sets_changed);
    row.check(*this);
    // One more tick lets the page take in the state the act left, so that trouble in the redraw
    // also reaches the log examined next.
    menu->tick();
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(page.log.messages.empty()) << page.log.messages.front();
}

// Ticks once so the page has caught up with the open panel before the act under test arrives.
void open_panel(MenuTest& t) {
    t.menu->open_panel("general");
    t.menu->tick();
}
// Leaves out the tick: the dialog counts as open as soon as dispatch returns, and that state alone
// decides which acts are ignored.
void ask_quit(MenuTest& t) {
    t.menu->dispatch("ask-quit", nullptr);
}

const MenuOptions kInGame = MenuOptions().in_game();

// Number rows follow from the range of the setting. Scale runs from 1 to 8 and wraps: 8 goes on to
// 1, 1 goes back to 8, and a stored 0 counts as 1, so next gives 2. Volume and rumble move in tens
// within 0 to 100: 70 becomes 80, and the largest int ends at 100 without overflowing. A slider
// act without a position steps up too, but from 100 it starts again at 0. Rows with default
// options begin from fit = crop and volume = 70.
const ActCase kActs[] = {
    {"load opens the file dialog once",
     "load",
     {},
     nullptr,
     [](MenuTest& t) {
         // The test body has already dispatched "load" once, so the second dispatch below meets a
         // choice still in progress and must leave the count at 1.
         EXPECT_EQ(t.calls.choose_disc, 1);
         EXPECT_TRUE(t.menu->choosing_disc());
         t.menu->dispatch("load", nullptr);
         EXPECT_EQ(t.calls.choose_disc, 1) << "no second dialog while one is open";
     }},
    {"load without a file dialog does nothing", "load", MenuOptions().file_dialog(false), nullptr,
     [](MenuTest& t) { EXPECT_FALSE(t.menu->choosing_disc()); }},
    {"load acts while a dialog is open",
     "load",
     {},
     ask_quit,
     [](MenuTest& t) { EXPECT_EQ(t.calls.choose_disc, 1); }},
    {"start without a checked disc does nothing",
     "start",
     {},
     nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.calls.start_game, 0); }},
    {"exit quits", "exit", {}, nullptr, [](MenuTest& t) { EXPECT_EQ(t.calls.quit, 1); }},
    {"exit quits from the quit question",
     "exit",
     {},
     ask_quit,
     [](MenuTest& t) { EXPECT_EQ(t.calls.quit, 1); },
     false},
    {"modal-ok closes the dialog",
     "modal-ok",
     {},
     ask_quit,
     [](MenuTest& t) { EXPECT_FALSE(t.menu->modal_open()); },
     false},
    {"panel opens the named tab",
     "panel:sound",
     {},
     nullptr,
     [](MenuTest& t) {
         EXPECT_TRUE(t.menu->panel_open());
         // Tab names map to positions: "sound" is 3, between the first tab at 0 and Mods at 4.
         EXPECT_EQ(t.menu->tab(), 3);
     }},
    {"close closes the launcher panel",
     "close",
     {},
     open_panel,
     [](MenuTest& t) { EXPECT_FALSE(t.menu->panel_open()); }},
    {"close in game asks the host", "close", kInGame, nullptr,
     [](MenuTest& t) {
         EXPECT_EQ(t.calls.close, 1);
         // In game the menu merely asks. Its own panel stays open until the host acts on the
         // request, unlike in the launcher, where the same act closes it directly.
         EXPECT_TRUE(t.menu->panel_open());
     }},
    {"ask-quit in the launcher",
     "ask-quit",
     {},
     nullptr,
     [](MenuTest& t) {
         // A failed ASSERT leaves this lambda, not the test body, so the dialog's fields are not
         // read when there is no dialog, while the closing tick and log check still run.
         ASSERT_TRUE(t.menu->modal_open());
         EXPECT_EQ(t.menu->modal().title, "Quit lanterix?");
         EXPECT_EQ(t.menu->modal().text, "The launcher closes.");
         EXPECT_EQ(t.menu->modal().detail, "");
         EXPECT_TRUE(t.menu->modal().confirm);
         t.menu->tick();
         // Focus arrives with the tick, not with the dispatch, and lands on the cancelling button
         // rather than the one that quits.
         EXPECT_EQ(t.focused(), "modal-cancel");
     }},
    {"ask-quit in game", "ask-quit", MenuOptions().in_game().described_by(&kNoMods), nullptr,
     [](MenuTest& t) {
         // In game the question names the descriptor's title; in the launcher it names the program
         // itself.
         EXPECT_EQ(t.menu->modal().title, "Quit Tovask?");
         EXPECT_EQ(t.menu->modal().text,
                   "The game closes. Your memory card is saved as you play; settings you have "
                   "not applied are not kept.");
     }},
    {"tab without an argument selects the first",
     "tab",
     {},
     open_panel,
     [](MenuTest& t) { EXPECT_EQ(t.menu->tab(), 0); }},
    {"tab past the end selects the last",
     "tab:9",
     {},
     open_panel,
     [](MenuTest& t) {
         // 9 is cut down to 4, the last of five tabs. With mods off the same rule stops at 3,
         // which is why "tab:4" selects Sound in the next row.
         EXPECT_EQ(t.menu->tab(), 4);
         t.menu->tick();
         EXPECT_EQ(t.focused(), "tab-mods");
     }},
    {"tab 4 without mods selects Sound", "tab:4", MenuOptions().described_by(&kNoMods), open_panel,
     [](MenuTest& t) { EXPECT_EQ(t.menu->tab(), 3); }},
    {"tab that is no number selects the first",
     "tab:two",
     {},
     nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.menu->tab(), 0); }},
    {"tab below zero selects the first",
     "tab:-2",
     {},
     nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.menu->tab(), 0); }},
    {"tab works with the panel closed",
     "tab:2",
     {},
     nullptr,
     [](MenuTest& t) {
         // The act sets the index whether or not the panel is showing, and does not open it.
         EXPECT_EQ(t.menu->tab(), 2);
         EXPECT_FALSE(t.menu->panel_open());
     }},
    {"tab is ignored while a dialog is open",
     "tab:2",
     {},
     ask_quit,
     [](MenuTest& t) { EXPECT_EQ(t.menu->tab(), 0); },
     false},
    {"set without an equals sign does nothing",
     "set:fit",
     {},
     nullptr,
     [](MenuTest& t) { EXPECT_FALSE(t.menu->edits().has_pending()); }},
    {"set keeps further equals signs in the value",
     "set:fit=crop=x",
     {},
     nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.pending("fit"), "crop=x"); }},
    {"set keeps the chosen option focused", "set:aspect=16:9",
     MenuOptions().markup("<div id=\"o-aspect-16_9\" class=\"focusable\">16:9</div>"), nullptr,
     [](MenuTest& t) {
         // The argument is split at its first equals sign, so the colon inside 16:9 belongs to the
         // value. In element ids that colon is written as an underscore, hence o-aspect-16_9.
         EXPECT_EQ(t.pending("aspect"), "16:9");
         t.menu->tick();
         EXPECT_EQ(t.focused(), "o-aspect-16_9");
     }},
    {"cycle scale wraps from 8 to 1", "cycle:scale", MenuOptions().stored("scale = 8\n"), nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.pending("scale"), "1"); }},
    {"next scale from 0 counts it as 1", "next:scale", MenuOptions().stored("scale = 0\n"), nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.pending("scale"), "2"); }},
    {"prev scale wraps from 1 to 8", "prev:scale", MenuOptions().stored("scale = 1\n"), nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.pending("scale"), "8"); }},
    {"cycle scale from the default 2", "cycle:scale", MenuOptions().stored(""), nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.pending("scale"), "3"); }},
    {"prev rumble at 0 stays 0", "prev:rumble", MenuOptions().stored("rumble = 0\n"), nullptr,
     [](MenuTest& t) { EXPECT_FALSE(t.menu->edits().has_pending()); }},
    {"cycle volume steps by 10",
     "cycle:volume",
     {},
     nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.pending("volume"), "80"); }},
    {"cycle volume at the largest int stays in range", "cycle:volume",
     MenuOptions().stored("volume = 2147483647\n"), nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.pending("volume"), "100"); }},
    {"prev volume far below zero stays in range", "prev:volume",
     MenuOptions().stored("volume = -2147483648\n"), nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.pending("volume"), "0"); }},
    {"cycle aspect without a port that applies it does nothing",
     "cycle:aspect",
     {},
     nullptr,
     [](MenuTest& t) { EXPECT_FALSE(t.menu->edits().has_pending()); }},
    {"cycle of an unknown key does nothing",
     "cycle:nothing",
     {},
     nullptr,
     [](MenuTest& t) {
         EXPECT_FALSE(t.menu->edits().has_pending());
         // A known act marks the page dirty even when its key matches nothing. The unknown act
         // further down differs: it reports a change but leaves dirty() false.
         EXPECT_TRUE(t.menu->dirty());
     }},
    {"toggle flips a switch",
     "toggle:vsync",
     {},
     nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.pending("vsync"), "true"); }},
    {"slider without a position steps 100 to 0", "slider:volume", MenuOptions().stored(""), nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.pending("volume"), "0"); }},
    {"slider without a position steps 40 to 50", "slider:volume",
     MenuOptions().stored("volume = 40\n"), nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.pending("volume"), "50"); }},
    {"slider step from off the scale comes back into range", "slider:rumble",
     MenuOptions().stored("rumble = 95\n"), nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.pending("rumble"), "100"); }},
    {"open-mods opens the mods folder",
     "open-mods",
     {},
     nullptr,
     [](MenuTest& t) {
         const fs::path folder = t.dir.path() / "mods";
         EXPECT_TRUE(fs::is_directory(folder));
         // Comparing the whole list also shows that exactly one address was handed over, and that
         // it is the encoded form from file_url().
         EXPECT_EQ(t.urls, (std::vector<std::string>{MenuUi::file_url(folder)}));
     }},
    {"open-textures opens the default textures folder",
     "open-textures",
     {},
     nullptr,
     [](MenuTest& t) {
         // No texture_pack is stored here, so the folder falls back to "textures"; a stored path
         // takes its place, as the test on escaped control bytes shows.
         const fs::path folder = t.dir.path() / "textures";
         EXPECT_TRUE(fs::is_directory(folder));
         EXPECT_EQ(t.urls, (std::vector<std::string>{MenuUi::file_url(folder)}));
     }},
    {"readme opens the web page without a README.md",
     "readme",
     {},
     nullptr,
     [](MenuTest& t) {
         ASSERT_EQ(t.urls.size(), 1u);
         // rfind with position 0 can match nowhere but at the start, which makes this a test for
         // the prefix.
         EXPECT_EQ(t.urls[0].rfind("https://", 0), 0u) << t.urls[0];
     }},
    {"readme opens README.md beside the program",
     "readme",
     {},
     [](MenuTest& t) { korvid::test::write_text(t.dir.path() / "program" / "README.md", "#"); },
     [](MenuTest& t) {
         // The README sits in the "program" folder, and its presence replaces the web page: a list
         // with both addresses would fail.
         EXPECT_EQ(
             t.urls,
             (std::vector<std::string>{MenuUi::file_url(t.dir.path() / "program" / "README.md")}));
     }},
    {"readme that cannot be opened is not reported",
     "readme",
     {},
     [](MenuTest& t) { t.url_error = "no browser"; },
     [](MenuTest& t) { EXPECT_EQ(t.urls.size(), 1u); }},
    {"rebind asks the host",
     "rebind",
     {},
     nullptr,
     [](MenuTest& t) { EXPECT_EQ(t.calls.rebind, 1); }},
    {"apply with nothing pending writes nothing",
     "apply",
     {},
     nullptr,
     [](MenuTest& t) {
         EXPECT_EQ(t.menu->toast(), "");
         EXPECT_EQ(t.calls.settings_applied, 0);
         // The bytes are the ones the fixture stored, without the header comment that a real write
         // puts on top, so the file was not even rewritten with equal values.
         EXPECT_EQ(korvid::test::read_text(t.settings_path()), "fit = crop\nvolume = 70\n");
     }},
    {"ctl-back goes back",
     "ctl-back",
     {},
     open_panel,
     [](MenuTest& t) { EXPECT_FALSE(t.menu->panel_open()); }},
    {"an unknown act does nothing but still redraws",
     "frobnicate:1",
     {},
     nullptr,
     [](MenuTest& t) {
         EXPECT_FALSE(t.menu->edits().has_pending());
         EXPECT_FALSE(t.menu->dirty());
     }},
    {"an unknown act in a dialog does not even redraw",
     "frobnicate",
     {},
     ask_quit,
     [](MenuTest& t) { EXPECT_TRUE(t.menu->modal_open()); },
     false},
    {"apply is ignored while a dialog is open",
     "apply",
     {},
     [](MenuTest& t) {
         // The edit has to be pending before the question opens. With nothing pending,
         // has_pending() would be false whether apply ran or was ignored, and the row would prove
         // nothing.
         t.menu->dispatch("set:fit=stretch", nullptr);
         ask_quit(t);
     },
     [](MenuTest& t) { EXPECT_TRUE(t.menu->edits().has_pending()); },
     false},
};

INSTANTIATE_TEST_SUITE_P(Vocabulary, Act, ::testing::ValuesIn(kActs), korvid::test::RowName{});

TEST_F(MenuTest, ApplyWritesTheSettingsFileAndShowsTheToast) {
    // Keys are stored out of order and begin with an upper-case letter, an underscore and
    // lower-case letters, so the written file reveals the sort order. Zeta, _under and alpha also
    // show that keys the test does not edit survive.
    start(MenuOptions().stored("volume = 70\nZeta = 1\nfit = crop\n_under = u\nalpha = a\n"));
    menu->open_panel("general");
    menu->tick();
    menu->dispatch("set:fit=stretch", nullptr);
    // Aspect is missing from the stored file, so this edit has to add a line, while the one for
    // fit replaces a value.
    menu->dispatch("set:aspect=16:9", nullptr);
    menu->tick();
    EXPECT_EQ(inner_text("pending"), "\u25CF  Not applied yet");

    ::testing::internal::CaptureStdout();
    menu->dispatch("apply", nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "launcher: apply: Applied (" + settings_path().string() + ")\n");
    // Keys come out in byte order: Z (0x5A) before _ (0x5F) before a (0x61). A sort that ignored
    // case would put Zeta last.
    EXPECT_EQ(korvid::test::read_text(settings_path()),
              "# lanterix settings. Edited by the game's menus; safe to edit by hand while the\n"
              "# game is closed. Delete the file to return to the defaults.\n"
              "Zeta = 1\n_under = u\nalpha = a\naspect = 16:9\nfit = stretch\nvolume = 70\n");
    EXPECT_FALSE(menu->edits().has_pending());
    EXPECT_EQ(calls.settings_applied, 1);
    // The toast is set during the dispatch, but the page text follows only at the next tick.
    EXPECT_EQ(menu->toast(), "Applied");

    menu->tick();
    EXPECT_EQ(inner_text("pending"), "Applied");
    // The toast lasts 2500 counts of the test clock. At 2499 it must still be there, and the one
    // extra count below ends it, so both sides of the limit are checked.
    now += 2499;
    menu->tick();
    EXPECT_EQ(menu->toast(), "Applied");
    now += 1;
    menu->tick();
    EXPECT_EQ(menu->toast(), "");
    EXPECT_EQ(inner_text("pending"), "");
}

TEST_F(MenuTest, ApplyThatCannotWriteSaysSo) {
    start();
    // A plain file stands where a folder would be needed, so no file can be created beneath it,
    // whatever rights the test runs with.
    korvid::test::write_text(dir.path() / "not-a-folder", "x");
    const fs::path unwritable = dir.path() / "not-a-folder" / "settings.ini";
    // Loading a path that does not exist still makes it the store's file, and that is where apply
    // then tries to write.
    store.load(unwritable);
    menu->open_panel("general");
    menu->dispatch("set:fit=stretch", nullptr);
    ::testing::internal::CaptureStdout();
    menu->dispatch("apply", nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "launcher: apply: Could not write the settings file (" + unwritable.string() + ")\n");
    EXPECT_EQ(menu->toast(), "Could not write the settings file");
    // A failed write does not roll the edit back. It leaves the pending list, enters the store and
    // is announced to the host, so the choice takes effect for this run although the disk never
    // received it.
    EXPECT_FALSE(menu->edits().has_pending());
    EXPECT_EQ(store.get("fit"), "stretch") << "the values stay in the store for this run";
    EXPECT_EQ(calls.settings_applied, 1);
    menu->tick();
    EXPECT_EQ(inner_text("pending"), "Could not write the settings file");
    EXPECT_FALSE(fs::exists(unwritable));
}

TEST_F(MenuTest, ApplyOnAFullDiskSaysSo) {
    start();
    menu->dispatch("set:fit=stretch", nullptr);
    ::testing::internal::CaptureStdout();
    {
        // The inner scope confines the full disk to the dispatch; it must be lifted before the
        // captured output is collected and the file is read back.
        korvid::test::DiskFullAfter full(16);
        menu->dispatch("apply", nullptr);
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(menu->toast(), "Could not write the settings file");
    // Both lines are intact, so a write that runs out of space must not have emptied or cut the
    // existing file first.
    EXPECT_EQ(korvid::test::read_text(settings_path()), "fit = crop\nvolume = 70\n")
        << "the old file stays";
}

TEST_F(MenuTest, AFolderThatCannotBeOpenedIsReported) {
    start();
    // A non-empty url_error makes the fixture's opener fail with this text. The readme act passes
    // over the same failure without a report.
    url_error = "no file browser";
    ::testing::internal::CaptureStderr();
    menu->dispatch("open-mods", nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "launcher: cannot open " + (dir.path() / "mods").string() + ": no file browser\n");
}

TEST_F(MenuTest, AFolderPathIsQuotedWithControlBytesEscaped) {
    // The literal holds the single byte 0x01 between x and y. The hex escape ends at y because y
    // is no hex digit; a letter from a to f there would be swallowed into it.
    const std::string pack = dir.file("x\x01y");
    start(MenuOptions().stored("texture_pack = " + pack + "\n"));
    url_error = "bad\nreason";
    ::testing::internal::CaptureStderr();
    menu->dispatch("open-textures", nullptr);
    // Here the backslashes are doubled, so the expected text shows the escape spelled out. The
    // newline in the reason becomes \x0A in the same way, which keeps the report on one line.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "launcher: cannot open " + dir.file("x\\x01y") + ": bad\\x0Areason\n");
}

// Back closes one level at a time: the dialog, then the panel; the launcher never quits.
TEST_F(MenuTest, BackFromTheQuitQuestionOfThePanelFocusesQuitGame) {
    start();
    menu->open_panel("sound");
    menu->dispatch("ask-quit", nullptr);
    menu->tick();
    menu->back();
    EXPECT_FALSE(menu->modal_open());
    EXPECT_TRUE(menu->panel_open());
    menu->tick();
    // The test never focuses this button itself: the menu picks the panel's own quit button
    // because the panel is still open beneath the question.
    EXPECT_EQ(focused(), "p-quit");
}

TEST_F(MenuTest, BackFromAQuitQuestionOverTheLauncherFocusesStart) {
    start();
    focus("l-quit");
    menu->dispatch("ask-quit", nullptr);
    menu->tick();
    menu->back();
    menu->tick();
    // Focus was on l-quit before the question, yet it comes back to l-start: over the bare
    // launcher the earlier focus is not restored.
    EXPECT_EQ(focused(), "l-start");
}

TEST_F(MenuTest, BackFromThePanelClosesIt) {
    start();
    focus("l-controls");
    menu->open_panel("graphics");
    menu->tick();
    menu->back();
    EXPECT_FALSE(menu->panel_open());
    menu->tick();
    // Closing the panel, in contrast to closing the quit question, returns to the element that had
    // focus when the panel opened.
    EXPECT_EQ(focused(), "l-controls");
}

TEST_F(MenuTest, BackInGameClosesTheMenu) {
    start(MenuOptions().in_game());
    // Takes the same way as the close act in game: one request to the host, with the panel left as
    // it is.
    menu->back();
    EXPECT_EQ(calls.close, 1);
    EXPECT_TRUE(menu->panel_open());
}

TEST_F(MenuTest, BackOnTheLauncherFocusesQuitAndNeverQuits) {
    start();
    EXPECT_EQ(focused(), "l-start");
    menu->take_changed();
    menu->back();
    // Focus moves inside back() itself, so no tick is needed before looking.
    EXPECT_EQ(focused(), "l-quit");
    EXPECT_TRUE(page.context->focus_visible());
    EXPECT_TRUE(menu->take_changed());
    // Moving the focus needs a new picture, hence the changed flag, but no markup is out of date,
    // so dirty() stays false.
    EXPECT_FALSE(menu->dirty());
    // The quit button now has focus; a second back must not press it.
    menu->back();
    EXPECT_EQ(calls.quit, 0);
}

// The slider rule: the click's place on the track, 20 pixels of margin on each side.
TEST_F(MenuTest, SliderClicksSnapToTensAlongTheTrack) {
    start(MenuOptions().stored("volume = 45\n"));
    menu->open_panel("sound");
    menu->tick();
    set_rows(menu->slider_row("volume", "Volume", 40, "", true));
    ui::Element* track = get("volume-slider");
    ASSERT_NE(track, nullptr);
    // The track starts inside its left border, so the border width is added to the outer edge. The
    // click positions below use the same page coordinates.
    const float left = track->absolute_left() + track->client_left();
    const float width = track->client_width();
    // On a track this wide, one pixel short of the right end is over 99 percent and still rounds
    // to 100.
    ASSERT_GT(width, 100);
    struct Click {
        float x;
        const char* stored;  // null: unchanged
    };
    // Up to 20 pixels outside the track a click counts as the nearer end, so 15 gives 0 or 100,
    // while 25 changes nothing. Inside, the share of the width goes to the nearest ten: 0.34
    // becomes 30 and 0.36 becomes 40.
    const Click clicks[] = {
        {left - 15, "0"},
        {left + width + 15, "100"},
        {left - 25, nullptr},
        {left + width + 25, nullptr},
        {left + width / 2, "50"},
        {left + width * 0.34f, "30"},
        {left + width * 0.36f, "40"},
        {left + width - 1, "100"},
    };
    for (const Click& click : clicks) {
        // Starts each click from 70, a value no row expects as its result, so an ignored click
        // cannot be mistaken for one that set something.
        menu->edits().set("volume", "70");
        ui::Event event(ui::EventId::click, track);
        event.set_parameter("mouse_x", double(click.x));
        menu->dispatch("slider:volume", &event);
        EXPECT_EQ(pending("volume"), click.stored ? click.stored : "70") << click.x - left;
    }
}

TEST_F(MenuTest, SliderWithoutItsTrackSteps) {
    start(MenuOptions().stored("volume = 40\n"));
    // The event carries a position, but no volume-slider element is on the page to measure it
    // against, so the act steps from 40 to 50 as if there were no position.
    ui::Event event(ui::EventId::click, document);
    event.set_parameter("mouse_x", 300.0);
    menu->dispatch("slider:volume", &event);
    EXPECT_EQ(pending("volume"), "50");
}

TEST_F(MenuTest, AClickDispatchesTheNearestAct) {
    start();
    // Parks the pointer in the corner first, so the next move carries it onto the button.
    page.context->process_mouse_move(0, 0, 0);
    ui::Element* quit = get("l-quit");
    const ui::Vector2f at = quit->absolute_offset();
    page.context->process_mouse_move(int(at.x) + 5, int(at.y) + 5, 0);
    // Press and release at one spot make the click. The act then comes from the page's markup, not
    // from the test, and quits without asking.
    page.context->process_mouse_button_down(0, 0);
    page.context->process_mouse_button_up(0, 0);
    EXPECT_EQ(calls.quit, 1);
}

struct UrlCase {
    const char* name;
    std::string path;
    std::string url;
};

void PrintTo(const UrlCase& row, std::ostream* out) {
    *out << row.name;
}

class FileUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(FileUrl, EncodesEveryOtherByte) {
    EXPECT_EQ(MenuUi::file_url(fs::path(GetParam().path)), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FileUrl,
    ::testing::Values(
        UrlCase{"drive path with backslashes", "C:\\Games\\My Port", "file:///C:/Games/My%20Port"},
        UrlCase{"absolute path drops one slash", "/home/p/mods", "file:///home/p/mods"},
        UrlCase{"only one slash is dropped", "//srv/share", "file:////srv/share"},
        UrlCase{"kept punctuation", "a-b_c.d~e:f", "file:///a-b_c.d~e:f"},
        UrlCase{"reserved bytes", "a+b#c%d&e", "file:///a%2Bb%23c%25d%26e"},
        UrlCase{"utf-8 byte by byte", "/caf\xC3\xA9", "file:///caf%C3%A9"},
        UrlCase{"empty", "", "file:///"}),
    korvid::test::RowName{});

}  // namespace
}  // namespace lanterix::frontend::test
