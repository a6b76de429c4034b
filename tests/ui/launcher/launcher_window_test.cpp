// The launcher in this process, under an X server of the test's own, over the test disc's
// configuration and image: the screenshots of every screen with the launcher screen and the
// General tab against their golden images and page texts, the draft, pads and focus switches,
// the script's schedule on a clock of the test's, the window's close and resize, game controllers
// coming and going, the window's title, and the dialog's answer reaching the menu.
//
// After a deliberate change of the pages or their look, run this test with KORVID_REBASELINE=1
// to rewrite golden/, review the files, then run it again without.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/game_descriptor.h"
#include "framework/settings/settings_store.h"
#include "png/png.h"
#include "tests/support/env/scoped_env.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"
#include "ui/launcher/launcher.h"
#include "window/sdl/events.h"
#include "window/sdl/gamepad.h"

namespace {

namespace fs = std::filesystem;
namespace sdl = korvid::sdl;
using korvid::test::ScopedEnv;
using lanterix::frontend::Launcher;
using lanterix::frontend::LauncherOptions;

// Lies in the source tree, not the build's, so that rewritten files can be looked over and kept
// with the code.
const fs::path kGolden = fs::path(KORVID_SOURCE_DIR) / "tests/ui/launcher/golden";
const fs::path kImage = fs::path(KORVID_BINARY_DIR) / "tests/testdisc/disc/disc.gdi";

// Unset, empty or beginning with "0" means no: "1" rewrites the golden files, "0" compares against
// them.
bool rebaselining() {
    const char* value = std::getenv("KORVID_REBASELINE");
    return value && value[0] != '\0' && value[0] != '0';
}

// Every launcher's script, pads, draft and focus come from the test alone.
class LauncherWindow : public testing::Test {
protected:
    // Done here and not in a constructor so that the skip, where there is no display, also keeps
    // the test's body from running. The settings file is written before the store loads it, and
    // the options get a pointer to the fixture's store, which outlives the launchers that the
    // tests make as locals.
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        fs::create_directories(settings_file.parent_path());
        korvid::test::write_text(settings_file, "disc = " + kImage.string() + "\n");
        store.load(settings_file);
        options.store = &store;
        options.config_path = fs::path(KORVID_SOURCE_DIR) / "tests/testdisc/testdisc.toml";
        options.program_dir = fs::path(KORVID_BINARY_DIR) / "bin";
        options.version = "lanterix test";
    }
    // Passes with the real clock until `done` holds; false after a generous number of them.
    static bool pass_until(Launcher& launcher, const std::function<bool()>& done) {
        // The condition is asked before each pass, so nothing is passed when it already holds, and
        // once more after the last one. Meant for what comes from outside the test's control, such
        // as the window system, the disc check or a dialog's thread.
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            launcher.pass(5);
        }
        return done();
    }

    korvid::test::ScratchDir dir{"launcher"};
    // The Controls tab's bindings file lies in SDL's per-user folder: the test's own.
    std::string data_home = (dir.path() / "data").string();
    // Set from a string member declared just above, which must be built first and stays for as
    // long as the variable is set.
    ScopedEnv data{"XDG_DATA_HOME", data_home.c_str()};
    fs::path settings_file = dir.path() / "user" / "settings.ini";
    lanterix::SettingsStore store;
    LauncherOptions options;
    // These four cover what may be set in the environment of whoever runs the tests. A test that
    // needs one of them sets it again with a ScopedEnv of its own for the length of its body.
    ScopedEnv keys{"LANTERIX_LAUNCHER_KEYS", nullptr};
    ScopedEnv draft{"LANTERIX_LAUNCHER_DRAFT", nullptr};
    ScopedEnv pads{"LANTERIX_LAUNCHER_PADS", nullptr};
    ScopedEnv focus{"LANTERIX_LAUNCHER_FOCUS", nullptr};
};

// The page as the menu sets it into the element "page".
std::string page_text(lanterix::frontend::MenuUi& menu) {
    // The parts are joined in a fixed order, page, panel, dialog box, so the golden text covers
    // whatever lies open over the page as well.
    std::string page = menu.launcher_page();
    if (menu.panel_open()) page += menu.panel_markup();
    if (menu.modal_open()) page += menu.modal_markup();
    return page;
}

// When rebaselining, writes the text and compares nothing, so such a run can't fail here. A failed
// ASSERT leaves this helper alone and not the calling test, which goes on with its next screen.
void compare_text(const std::string& text, const std::string& golden) {
    const fs::path path = kGolden / golden;
    if (rebaselining()) {
        fs::create_directories(kGolden);
        korvid::test::write_text(path, text);
        return;
    }
    ASSERT_TRUE(fs::exists(path)) << "missing baseline " << path << " (KORVID_REBASELINE=1)";
    EXPECT_EQ(text, korvid::test::read_text(path))
        << "the page's markup changed (KORVID_REBASELINE=1 re-baselines " << path << ")";
}

// Pixels may differ by this much per channel from the golden image (the GL driver's rounding).
constexpr int kTolerance = 2;

// Compares channel by channel with a small tolerance, or copies the shot over the golden image
// when rebaselining.
void compare_image(const fs::path& shot, const std::string& golden) {
    const fs::path path = kGolden / golden;
    if (rebaselining()) {
        fs::create_directories(kGolden);
        fs::copy_file(shot, path, fs::copy_options::overwrite_existing);
        return;
    }
    PngImage now, then;
    std::string error;
    ASSERT_TRUE(png_read_rgba(shot, now, &error)) << error;
    ASSERT_TRUE(png_read_rgba(path, then, &error)) << "missing baseline " << path << ": " << error;
    // The sizes must agree before the loop, which uses one index for both pixel arrays.
    ASSERT_EQ(now.width, then.width);
    ASSERT_EQ(now.height, then.height);
    size_t differing = 0;
    int worst = 0;
    for (size_t i = 0; i < now.pixels.size(); ++i) {
        // Takes the four bytes of a pixel in turn. With a tolerance of 2, values of 0x80 and 0x82
        // pass while 0x80 and 0x83 count as one difference; a pixel can add up to four. The worst
        // difference goes into the message, to tell slight rounding from a real change.
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = std::abs(int((now.pixels[i] >> shift) & 0xff) -
                                   int((then.pixels[i] >> shift) & 0xff));
            worst = std::max(worst, d);
            if (d > kTolerance) ++differing;
        }
    }
    EXPECT_EQ(differing, 0u) << shot << " differs from " << path << " in " << differing
                             << " channels, by up to " << worst
                             << " (KORVID_REBASELINE=1 re-baselines)";
}

// First runs screenshot mode and checks its files and output, then walks the same menu through the
// screens again to compare each page's text. Pictures and texts are separate golden files, so a
// change in markup can be told from a change in drawing.
TEST_F(LauncherWindow, ScreenshotsOfEveryScreen) {
    options.screenshot = dir.path() / "shots" / "m.png";
    fs::create_directories(options.screenshot.parent_path());
    Launcher launcher(options);
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    // Capturing begins after open(), so the comparison covers just what run() prints.
    testing::internal::CaptureStdout();
    EXPECT_EQ(launcher.run(error), lanterix::frontend::launcher_quit) << error;
    const std::string out = testing::internal::GetCapturedStdout();

    std::string expected;
    for (const char* screen : {"launcher", "settings-general", "settings-controls",
                               "settings-graphics", "settings-sound", "settings-mods"}) {
        const fs::path file = dir.path() / "shots" / (std::string("m-") + screen + ".png");
        expected += "launcher: wrote " + file.string() + "\n";
        PngImage image;
        ASSERT_TRUE(png_read_rgba(file, image, &error)) << error;
        EXPECT_EQ(image.width, 1280u);
        EXPECT_EQ(image.height, 720u);
        size_t translucent = 0;
        for (const uint32_t pixel : image.pixels) translucent += (pixel >> 24) != 255;
        EXPECT_EQ(translucent, 0u) << screen;
    }
    EXPECT_EQ(out, expected);
    // Counts the entries of the folder, so a stray file beside the six expected ones is noticed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "shots"), {}), 6);

    lanterix::frontend::MenuUi& menu = launcher.menu();
    for (const char* screen : {"launcher", "settings/general", "settings/controls",
                               "settings/graphics", "settings/sound", "settings/mods"}) {
        std::string name = screen;
        // The menu knows a screen as "settings/general", while its files use "settings-general".
        std::replace(name.begin(), name.end(), '/', '-');
        // The Mods tab's description names the scratch folder, which differs from run to run.
        if (name != "settings-mods") {
            compare_image(dir.path() / "shots" / ("m-" + name + ".png"), name + ".png");
        }
        // The menu is still usable after run() has returned. The tick lets it settle on the new
        // screen before its markup is read.
        menu.go_to_screen(screen);
        menu.tick();
        compare_text(page_text(menu), name + ".txt");
    }
}

TEST_F(LauncherWindow, ADraftIsPendingAndNotSaved) {
    const std::string before = korvid::test::read_text(settings_file);
    // The middle part has no equals sign and is dropped without stopping the parts after it: scale
    // and fps both arrive, as the map below shows.
    ScopedEnv set("LANTERIX_LAUNCHER_DRAFT", "scale=3;no equals sign;fps=60");
    options.screenshot = dir.path() / "general.png";
    options.screen = "settings/general";
    Launcher launcher(options);
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    testing::internal::CaptureStdout();
    EXPECT_EQ(launcher.run(error), lanterix::frontend::launcher_quit) << error;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "launcher: wrote " + (dir.path() / "general.png").string() + "\n");
    lanterix::frontend::MenuUi& menu = launcher.menu();
    EXPECT_EQ(menu.edits().edits(),
              (std::map<std::string, std::string>{{"fps", "60"}, {"scale", "3"}}));
    const std::string page = page_text(menu);
    // The page must show the draft as a change still waiting: the row is marked, the note stands
    // below, and the apply button draws attention.
    EXPECT_NE(page.find("<div id=\"r-fps\" class=\"orow pending\">"), std::string::npos);
    EXPECT_NE(page.find("<div id=\"pending\">\u25CF  Not applied yet</div>"), std::string::npos);
    EXPECT_NE(page.find("class=\"button focusable attention\" act=\"apply\""), std::string::npos);
    EXPECT_EQ(korvid::test::read_text(settings_file), before) << "a draft is never written";
}

TEST_F(LauncherWindow, PadsNameTheControllers) {
    // The empty name between the two semicolons is left out, so two controllers are named and not
    // three.
    ScopedEnv set("LANTERIX_LAUNCHER_PADS", "Pad One;;Pad Two");
    options.screenshot = dir.path() / "launcher.png";
    options.screen = "launcher";
    Launcher launcher(options);
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    testing::internal::CaptureStdout();
    EXPECT_EQ(launcher.run(error), lanterix::frontend::launcher_quit) << error;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(launcher.menu().controller_names(), (std::vector<std::string>{"Pad One", "Pad Two"}));
    EXPECT_NE(launcher.menu().launcher_page().find("<span class=\"glyph\">\u21A7</span>"),
              std::string::npos);
}

// A value for the focus variable, the screen it is used on, and the id that must have the focus in
// the end.
struct FocusRow {
    const char* name;
    const char* focus;  // LANTERIX_LAUNCHER_FOCUS
    const char* screen;
    const char* focused;
};

void PrintTo(const FocusRow& row, std::ostream* os) {
    *os << row.name;
}

class FocusSwitch : public LauncherWindow, public testing::WithParamInterface<FocusRow> {};

TEST_P(FocusSwitch, FocusesTheNamedElement) {
    ScopedEnv set("LANTERIX_LAUNCHER_FOCUS", GetParam().focus);
    options.screenshot = dir.path() / "shot.png";
    options.screen = GetParam().screen;
    Launcher launcher(options);
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    testing::internal::CaptureStdout();
    EXPECT_EQ(launcher.run(error), lanterix::frontend::launcher_quit) << error;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(launcher.menu().focused_id(), GetParam().focused);
}

// An id that isn't on the page and an empty value both leave the focus where the screen puts it,
// on l-start for the launcher screen.
INSTANTIATE_TEST_SUITE_P(
    Switch, FocusSwitch,
    testing::Values(FocusRow{"launcher item", "l-quit", "launcher", "l-quit"},
                    FocusRow{"a row", "o-fps-120", "settings/general", "o-fps-120"},
                    FocusRow{"missing element", "nothing-here", "launcher", "l-start"},
                    FocusRow{"empty", "", "launcher", "l-start"}),
    korvid::test::RowName{});

// The script's schedule on the test's clock: the first step 700 ms after the loop starts, the
// next ones 150 ms apart, and the end 1500 ms after the last.
TEST_F(LauncherWindow, TheScriptKeepsItsSchedule) {
    // The empty step between the two commas is dropped and takes no time: with the start at 10000
    // the steps fall at 10700, 10850 and 11000, and the end at 11000 + 1500 = 12500.
    ScopedEnv set("LANTERIX_LAUNCHER_KEYS", "down,,wait,down");
    // Declared before the launcher, whose clock reads it by reference, so it is still there when
    // the launcher goes.
    uint64_t now = 10000;
    Launcher launcher(options);
    launcher.set_clock([&] { return now; });
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    launcher.start_script();
    // Sets the clock and makes a single pass without waiting, returning what that pass printed.
    // The calls below go forward in time, as each pass changes the script's state.
    auto at = [&](uint64_t ms) {
        now = ms;
        testing::internal::CaptureStdout();
        launcher.pass(0);
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(at(10000), "");
    // One millisecond before the step is due nothing may happen; the pairs below test each limit
    // from both sides.
    EXPECT_EQ(at(10699), "");
    EXPECT_EQ(at(10700), "launcher: key down         -> launcher, focus l-controls\n");
    EXPECT_EQ(at(10849), "");
    EXPECT_EQ(at(10850), "launcher: key wait         -> launcher, focus l-controls\n");
    EXPECT_EQ(at(11000), "launcher: key down         -> launcher, focus l-settings\n");
    EXPECT_EQ(at(12499), "");
    EXPECT_FALSE(launcher.done());
    EXPECT_EQ(at(12500), "launcher: script finished without an outcome; quitting\n");
    EXPECT_TRUE(launcher.done());
    EXPECT_EQ(launcher.outcome(), lanterix::frontend::launcher_quit);
}

TEST_F(LauncherWindow, AClickOnStartGameStartsTheGame) {
    // The step after the click must not be carried out, since starting the game ends the launcher;
    // the output below has no line for it.
    ScopedEnv set("LANTERIX_LAUNCHER_KEYS", "click:l-start,down");
    uint64_t now = 0;
    Launcher launcher(options);
    launcher.set_clock([&] { return now; });
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    launcher.start_script();
    launcher.pass(0);
    // The saved disc is checked in the background, and the click has to come after that check. The
    // test's clock stands at 0 meanwhile, so these passes can't set off the script however many
    // there are.
    ASSERT_TRUE(pass_until(launcher, [&] { return !launcher.menu().verifying(); }));
    // The first step is due 700 ms after the start at 0.
    now = 700;
    testing::internal::CaptureStdout();
    launcher.pass(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "launcher: start game\nlauncher: key click:l-start -> launcher, focus l-start\n");
    EXPECT_TRUE(launcher.done());
    EXPECT_EQ(launcher.outcome(), lanterix::frontend::launcher_start);
}

TEST_F(LauncherWindow, ClosingTheWindowQuits) {
    Launcher launcher(options);
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    sdl::Event close;
    close.type = sdl::EventType::window_close;
    // The event carries the id of the launcher's own window, as a real close would, and goes
    // directly to handle(), so neither the loop nor the event queue is involved.
    close.window_id = sdl::window_id(launcher.window());
    launcher.handle(close);
    EXPECT_TRUE(launcher.done());
    EXPECT_EQ(launcher.outcome(), lanterix::frontend::launcher_quit);
}

TEST_F(LauncherWindow, AQuitRequestEndsTheLoop) {
    Launcher launcher(options);
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    sdl::Event quit;
    quit.type = sdl::EventType::quit;
    // Queued before the loop starts, so that run() finds it by itself; without it the loop would
    // have nothing to end it.
    ASSERT_EQ(sdl::push_event(quit), 0) << sdl::error();
    EXPECT_EQ(launcher.run(error), lanterix::frontend::launcher_quit);
}

TEST_F(LauncherWindow, AResizedWindowResizesTheContext) {
    Launcher launcher(options);
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    EXPECT_EQ(launcher.context().dimensions().x, 1280);
    sdl::set_window_size(launcher.window(), 960, 600);
    // The new size arrives as an event from the window system some time after the request, hence
    // the passes.
    ASSERT_TRUE(pass_until(launcher, [&] { return launcher.context().dimensions().x == 960; }));
    EXPECT_EQ(launcher.context().dimensions().y, 600);
    // The scale follows the height against 720: 600 / 720 is about 0.83. The width would give 960
    // / 1280 = 0.75, so the two can't be mistaken for each other.
    EXPECT_FLOAT_EQ(launcher.context().density_independent_pixel_ratio(), 600.0f / 720.0f);
}

TEST_F(LauncherWindow, GameControllersAreOpenedAndClosedAsTheyComeAndGo) {
    Launcher launcher(options);
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    // A controller made in software, so the test needs no hardware. Its coming and going reach the
    // launcher as events, which is why passes are made after attach and after detach.
    sdl::VirtualGamepad pad;
    ASSERT_TRUE(pad.attach("Launcher Test Pad")) << sdl::error();
    ASSERT_TRUE(pass_until(launcher, [&] { return launcher.gamepads().size() == 1; }));
    EXPECT_EQ(launcher.menu().controller_names(), std::vector<std::string>{"Launcher Test Pad"});
    pad.detach();
    ASSERT_TRUE(pass_until(launcher, [&] { return launcher.gamepads().empty(); }));
    EXPECT_TRUE(launcher.menu().controller_names().empty());
}

// Without a descriptor the window has the general name; with one it has the game's title. The
// inner scope closes the first launcher before the second opens its window.
TEST_F(LauncherWindow, TheWindowIsTitledAfterTheGame) {
    {
        Launcher launcher(options);
        std::string error;
        ASSERT_TRUE(launcher.open(error)) << error;
        EXPECT_EQ(sdl::window_title(launcher.window()), "lanterix");
    }
    lanterix::GameDescriptor descriptor;
    descriptor.title = "Tovask";
    options.descriptor = &descriptor;
    Launcher launcher(options);
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    EXPECT_EQ(sdl::window_title(launcher.window()), "Tovask");
}

TEST_F(LauncherWindow, WithoutSettingsThereIsNoLauncher) {
    // The missing store is caught by run_launcher itself, which returns the error outcome and
    // replaces the text in `error`.
    options.store = nullptr;
    std::string error = "untouched";
    EXPECT_EQ(lanterix::frontend::run_launcher(options, &error),
              lanterix::frontend::launcher_error);
    EXPECT_EQ(error, "no settings");
}

// A cancelled dialog still reaches the menu, as an empty path at the next pass.
TEST_F(LauncherWindow, ACancelledDialogReachesTheMenu) {
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    korvid::test::write_text(bin / "zenity", "#!/bin/sh\nexit 1\n");
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    ScopedEnv path("PATH", bin.c_str());
    Launcher launcher(options);
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    // Asks for a disc as the page's button would. The menu counts as choosing from here until a
    // pass hands it the dialog's answer, even though that answer is empty.
    launcher.menu().dispatch("load", nullptr);
    EXPECT_TRUE(launcher.menu().choosing_disc());
    ASSERT_TRUE(pass_until(launcher, [&] { return !launcher.menu().choosing_disc(); }));
    EXPECT_FALSE(launcher.menu().modal_open());
    EXPECT_EQ(launcher.chooser(), nullptr) << "the dialog program answered, not the chooser";
}

// Without a dialog program the launcher's own chooser opens, and its answer is the menu's.
TEST_F(LauncherWindow, WithoutADialogProgramTheChooserAnswers) {
    ScopedEnv path("PATH", (dir.path() / "nothing").c_str());
    Launcher launcher(options);
    std::string error;
    ASSERT_TRUE(launcher.open(error)) << error;
    // Lets the check of the saved disc finish first, so that it can't mix with the check of the
    // image picked below.
    ASSERT_TRUE(pass_until(launcher, [&] { return !launcher.menu().verifying(); }));
    launcher.menu().dispatch("load", nullptr);
    // The chooser is there as soon as dispatch returns, with no pass between.
    ASSERT_NE(launcher.chooser(), nullptr);
    ASSERT_TRUE(launcher.chooser()->is_open());
    EXPECT_EQ(launcher.chooser()->folder(), kImage.parent_path()) << "where the saved disc is";
    const std::vector<std::string> names = launcher.chooser()->entry_names();
    const auto disc = std::find(names.begin(), names.end(), "disc.gdi");
    ASSERT_NE(disc, names.end());
    sdl::Event key;
    key.type = sdl::EventType::key_down;
    key.keycode = sdl::key::down;
    // Moves down once for each place between the focus and the image: from index 1 to an image at
    // 2, for example, one press. Counting from the list keeps the test independent of what else
    // the build puts into the folder.
    for (size_t i = launcher.chooser()->focused(); i < size_t(disc - names.begin()); ++i) {
        launcher.handle(key);
    }
    key.keycode = sdl::key::return_;
    testing::internal::CaptureStdout();
    launcher.handle(key);
    EXPECT_FALSE(launcher.chooser()->is_open());
    // Picking closes the chooser at once, but the path waits in the slot; it takes this pass to
    // bring it to the menu, which then reports the disc and puts the focus back on l-start.
    launcher.pass(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "launcher: disc loaded: " + kImage.string() + "\n");
    EXPECT_FALSE(launcher.menu().choosing_disc());
    EXPECT_EQ(launcher.menu().focused_id(), "l-start");
}

}  // namespace
