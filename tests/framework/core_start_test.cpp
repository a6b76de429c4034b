/*
 * Runs Core::prepare_start on argument lists and checks how it rewrites them before the game
 * starts. Each test builds a scratch tree with a program folder and a settings folder, points the
 * environment at it and passes a fake launcher in StartHost. prepare_start edits the list in place
 * and returns -1 when the game should start, or an exit code otherwise. Most behaviour is in one
 * table of StartCase rows run by a single parameterised test; the tests after it look at the
 * store, the process-wide aspect and the launcher's options, which the table does not cover.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/frontend.h"
#include "tests/framework/core_fixture.h"
#include "tests/support/env/scoped_env.h"
#include "tests/support/files/scratch.h"

namespace {

namespace fs = std::filesystem;
using korvid::test::ScopedEnv;
using korvid::test::ScratchDir;
using lanterix::frontend::LauncherOptions;

// The launcher as the start-up arguments see it: records what it was given.
struct FakeLauncher {
    // The state is static because run is a static function with no object behind it; the fixture
    // clears calls and options before each test.
    static inline int calls = 0;
    static inline int outcome = lanterix::frontend::launcher_start;
    static inline LauncherOptions options;
    static int run(const LauncherOptions& o, std::string& error) {
        ++calls;
        options = o;
        // The text comes back in prepare_start's message, as in "launcher: no display".
        if (outcome == lanterix::frontend::launcher_error) error = "no display";
        return outcome;
    }
};

// Every field has a default, so a row names only what differs from a plain start without arguments
// or files.
struct StartCase {
    // Also the test's name suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* name = "";
    std::vector<std::string> args = {};      // after the program name
    // Values out of range are clamped on their way to an option: rumble 250 becomes 100, volume -3
    // becomes 0 and scale 12 becomes 8. When empty, no settings file is written.
    std::string settings = {};               // the default settings file's text
    // The files are created empty, since only their presence matters to the search for a
    // configuration.
    std::vector<std::string> make = {};      // folders, and files when they end in ".toml"
    // "1" keeps the launcher closed; "0", an empty value and null still let it open.
    const char* no_launcher = nullptr;       // LANTERIX_NO_LAUNCHER
    int outcome = lanterix::frontend::launcher_start;
    // -1 starts the game, 0 ends after the launcher quit or took its screenshot, 1 is a failed
    // screenshot and 2 a bad argument.
    int code = -1;
    // Compared in order, and only when code is -1. The given words come first and the options from
    // the settings follow them.
    std::vector<std::string> expected = {};  // after the program name
    // The whole of stderr, so an unexpected warning fails a row that leaves this empty.
    std::string err = {};
    // A size is clamped for each side on its own: 100x100000 gives 640x4320. One without an "x",
    // such as 900, falls back to 1280x720.
    std::string launched = {};  // "WxH" when the launcher must run, else empty
};

// GoogleTest finds this by the argument's type and prints the name in failures instead of the
// struct's raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

// @ROOT the test's folder, @BIN the program's, @SET the default settings folder.
class StartArgs : public lanterix::test::CoreTest, public testing::WithParamInterface<StartCase> {
protected:
    // The base class goes first because it clears the registrations; a port registered before it
    // would be lost.
    void SetUp() override {
        CoreTest::SetUp();
        FakeLauncher::calls = 0;
        FakeLauncher::options = LauncherOptions{};
        register_port(lanterix::test::FakePort::descriptor());
    }

    // After each replacement the search starts again from the beginning, so the loop ends only as
    // long as a path does not contain its own marker.
    std::string expand(std::string text) const {
        const std::pair<const char*, fs::path> names[] = {
            {"@ROOT", dir.path()}, {"@BIN", bin()}, {"@SET", settings_folder()}};
        for (const auto& [name, path] : names) {
            for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
                text.replace(at, std::string(name).size(), path.string());
            }
        }
        return text;
    }
    fs::path bin() const { return dir.path() / "app" / "bin"; }
    // "testgame" is the id in FakePort's descriptor, and the folder above it comes from
    // XDG_CONFIG_HOME.
    fs::path settings_folder() const { return dir.path() / "config" / "lanterix" / "testgame"; }

    // Must stay above config_home: members are initialised in the order they are declared, and
    // that one reads dir.path().
    ScratchDir dir;
    ScopedEnv appdata{"APPDATA", nullptr};
    ScopedEnv settings_env{"LANTERIX_SETTINGS", nullptr};
    ScopedEnv config_home{"XDG_CONFIG_HOME", (dir.path() / "config").c_str()};
};

// The folders, settings and configuration files must exist before prepare_start, which looks for
// them. Markers are expanded in the inputs and the expectations alike, so both name the same
// scratch paths.
TEST_P(StartArgs, AppendsTheSavedSettings) {
    const StartCase& c = GetParam();
    ScopedEnv no_launcher("LANTERIX_NO_LAUNCHER", c.no_launcher);
    fs::create_directories(bin());
    fs::create_directories(settings_folder());
    if (!c.settings.empty()) {
        korvid::test::write_text(settings_folder() / "settings.ini", expand(c.settings));
    }
    for (const std::string& m : c.make) {
        const fs::path p = expand(m);
        if (p.extension() == ".toml") {
            fs::create_directories(p.parent_path());
            korvid::test::write_text(p, "");
        } else {
            fs::create_directories(p);
        }
    }
    FakeLauncher::outcome = c.outcome;

    std::vector<std::string> args{"prog"};
    for (const std::string& a : c.args) args.push_back(expand(a));
    lanterix::StartHost host;
    host.program_dir = bin();
    host.launcher = FakeLauncher::run;
    testing::internal::CaptureStderr();
    const int code = core.prepare_start(args, host);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(code, c.code);
    EXPECT_EQ(err, expand(c.err));
    std::vector<std::string> expected{"prog"};
    for (const std::string& e : c.expected) expected.push_back(expand(e));
    if (c.code == -1) {
        EXPECT_EQ(args, expected);
    }
    // Zero calls is checked too, so a launcher that opens when it should not fails the row.
    if (c.launched.empty()) {
        EXPECT_EQ(FakeLauncher::calls, 0);
    } else {
        ASSERT_EQ(FakeLauncher::calls, 1);
        EXPECT_EQ(std::to_string(FakeLauncher::options.width) + "x" +
                      std::to_string(FakeLauncher::options.height),
                  c.launched);
        EXPECT_EQ(FakeLauncher::options.store, &store);
        EXPECT_EQ(FakeLauncher::options.program_dir, bin());
    }
}

// Added in full when the launcher ran or when there were no arguments at all. If --window was
// already given, only the scale and the memory card follow.
const std::vector<std::string> kWindowed{"--window", "--scale", "2", "--vmu",
                                         "@SET/vmu_a1.bin"};

// The left side is taken by value, so joining onto kDefaults or kAfterConfig extends a copy and
// leaves the constant as it was.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What every start with the default settings and a configuration beside the program gets.
const std::vector<std::string> kDefaults{"--config",           "@BIN/testgame.toml",
                                         "--render-aspect",    "1.777778",
                                         "--interpolate-auto", "--sync-display"};
// kDefaults without its --config pair, for rows that give their own configuration, find it
// elsewhere or have none. 1.777778 is 16:9 with six decimals.
const std::vector<std::string> kAfterConfig{"--render-aspect", "1.777778", "--interpolate-auto",
                                            "--sync-display"};

// An option already in the list is not appended again, even if the settings hold another value.
// --no-launcher and --launcher-size count as arguments, so on their own they neither open the
// launcher nor add --window. A configuration in the program's own game folder wins over one two
// folders up; a given path such as c.toml is kept although no such file exists. 48:9 is 5.33, so
// it is limited to the port's 3.5555556 and written as 3.555556. Blank entries in mods are
// skipped, and one without a folder is reported and left out.
INSTANTIATE_TEST_SUITE_P(
    Table, StartArgs,
    testing::Values(
        StartCase{.name = "no_arguments_without_the_launcher",
                  .make = {"@BIN/testgame.toml"},
                  .no_launcher = "1",
                  .expected = kDefaults + kWindowed},
        StartCase{.name = "no_arguments_opens_the_launcher",
                  .make = {"@BIN/testgame.toml"},
                  .no_launcher = "0",
                  .expected = kDefaults + kWindowed,
                  .launched = "1280x720"},
        StartCase{.name = "launcher_quit",
                  .no_launcher = "",
                  .outcome = lanterix::frontend::launcher_quit,
                  .code = 0,
                  .launched = "1280x720"},
        StartCase{.name = "launcher_error_starts_the_game",
                  .make = {"@BIN/testgame.toml"},
                  .outcome = lanterix::frontend::launcher_error,
                  .expected = kDefaults + kWindowed,
                  .err = "launcher: no display; starting the game directly\n",
                  .launched = "1280x720"},
        StartCase{.name = "launcher_size_alone_is_an_argument",
                  .args = {"--launcher-size", "800x600"},
                  .make = {"@BIN/testgame.toml"},
                  .expected = kDefaults},
        StartCase{.name = "launcher_size_is_clamped",
                  .args = {"--launcher", "--launcher-size", "100x100000"},
                  .make = {"@BIN/testgame.toml"},
                  .expected = kDefaults + kWindowed,
                  .launched = "640x4320"},
        StartCase{.name = "launcher_size_without_x",
                  .args = {"--launcher", "--launcher-size", "900", "--launcher-tab", "sound"},
                  .make = {"@BIN/testgame.toml"},
                  .expected = kDefaults + kWindowed,
                  .launched = "1280x720"},
        StartCase{.name = "no_launcher_alone_is_not_windowed",
                  .args = {"--no-launcher"},
                  .make = {"@BIN/testgame.toml"},
                  .expected = kDefaults},
        StartCase{.name = "screenshot_runs_the_launcher_and_ends",
                  .args = {"--no-launcher", "--launcher-screenshot", "@ROOT/shot.png"},
                  .code = 0,
                  .launched = "1280x720"},
        StartCase{.name = "screenshot_error_ends_with_1",
                  .args = {"--launcher-screenshot", "@ROOT/shot.png"},
                  .outcome = lanterix::frontend::launcher_error,
                  .code = 1,
                  .err = "launcher: no display\n",
                  .launched = "1280x720"},
        StartCase{.name = "second_config_candidate",
                  .args = {"--window"},
                  .make = {"@BIN/game/testgame.toml", "@ROOT/game/testgame.toml"},
                  .expected = std::vector<std::string>{"--window", "--config",
                                                       "@BIN/game/testgame.toml"} +
                              kAfterConfig + std::vector<std::string>{"--scale", "2", "--vmu",
                                                                      "@SET/vmu_a1.bin"}},
        StartCase{.name = "config_two_folders_above_the_program",
                  .make = {"@ROOT/game/testgame.toml"},
                  .no_launcher = "1",
                  .expected = std::vector<std::string>{"--config", "@ROOT/game/testgame.toml"} +
                              kAfterConfig + kWindowed},
        StartCase{.name = "no_config_found",
                  .args = {"--max-frames", "3"},
                  .expected = std::vector<std::string>{"--max-frames", "3"} + kAfterConfig},
        StartCase{.name = "given_config_is_kept",
                  .args = {"--config", "@ROOT/mine.toml"},
                  .make = {"@BIN/testgame.toml"},
                  .expected = std::vector<std::string>{"--config", "@ROOT/mine.toml"} +
                              kAfterConfig},
        StartCase{.name = "set_disc_is_not_an_early_key",
                  .args = {"--set", "disc=/x.gdi", "--config", "c.toml"},
                  .expected = std::vector<std::string>{"--set", "disc=/x.gdi", "--config",
                                                       "c.toml"} +
                              kAfterConfig},
        StartCase{.name = "set_scale_with_window",
                  .args = {"--set", "scale=3", "--window", "--config", "c.toml"},
                  .expected = std::vector<std::string>{"--set", "scale=3", "--window",
                                                       "--config", "c.toml"} +
                              kAfterConfig +
                              std::vector<std::string>{"--scale", "3", "--vmu",
                                                       "@SET/vmu_a1.bin"}},
        StartCase{.name = "texture_pack_off_with_the_folder",
                  .args = {"--config", "c.toml"},
                  .settings = "texture_pack = off\n",
                  .make = {"@SET/textures"},
                  .expected = std::vector<std::string>{"--config", "c.toml"} + kAfterConfig},
        StartCase{.name = "texture_pack_default_folder",
                  .args = {"--config", "c.toml"},
                  .settings = "texture_pack =\n",
                  .make = {"@SET/textures"},
                  .expected = std::vector<std::string>{"--config", "c.toml", "--texture-pack",
                                                       "@SET/textures"} +
                              kAfterConfig},
        StartCase{.name = "mods_in_their_order",
                  .args = {"--config", "c.toml"},
                  .settings = "mods = a, ,b,\tc \n",
                  .make = {"@SET/mods/a", "@SET/mods/c"},
                  .expected = std::vector<std::string>{"--config", "c.toml", "--mod",
                                                       "@SET/mods/a", "--mod", "@SET/mods/c"} +
                              kAfterConfig,
                  .err = "lanterix: mod b: no folder @SET/mods/b\n"},
        StartCase{.name = "every_setting",
                  .args = {"--window", "--config", "c.toml"},
                  .settings = "rumble = 250\nvolume = -3\nclip = soft\nfullscreen = yes\n"
                              "fps = 120\nframe_timing = exact\nlatency = low\n"
                              "dump_textures = 1\ntexture_pack = /packs/hd\ndisc = /d.gdi\n"
                              "scale = 12\nvmu = @ROOT/cards/one.bin\naspect = original\n",
                  .expected = {"--window", "--config", "c.toml", "--texture-pack", "/packs/hd",
                               "--dump-textures", "@SET/texture_dump", "--rumble", "100",
                               "--volume", "0", "--soft-clip", "--fullscreen", "--interpolate",
                               "--present-path", "dxgi", "--disc", "/d.gdi", "--scale", "8",
                               "--vmu", "@ROOT/cards/one.bin"}},
        StartCase{.name = "options_given_are_not_appended_again",
                  .args = {"--config", "c.toml", "--rumble", "5", "--interpolate", "--disc", "x",
                           "--window", "--scale", "1", "--vmu", "v", "--mod", "m",
                           "--render-aspect", "2", "--sync-display"},
                  .settings = "rumble = 50\ndisc = /d.gdi\nmods = a\n",
                  .make = {"@SET/mods/a"},
                  .expected = {"--config", "c.toml", "--rumble", "5", "--interpolate", "--disc",
                               "x", "--window", "--scale", "1", "--vmu", "v", "--mod", "m",
                               "--render-aspect", "2", "--sync-display"}},
        StartCase{.name = "fps_auto_and_other_values",
                  .args = {"--config", "c.toml"},
                  .settings = "fps = 60\n",
                  .expected = {"--config", "c.toml", "--render-aspect", "1.777778",
                               "--sync-display"}},
        StartCase{.name = "aspect_four_thirds",
                  .args = {"--aspect", "4:3", "--config", "c.toml"},
                  .expected = {"--aspect", "4:3", "--config", "c.toml", "--interpolate-auto",
                               "--sync-display"}},
        StartCase{.name = "aspect_fixed_wider",
                  .args = {"--aspect", "21:9", "--config", "c.toml"},
                  .expected = {"--aspect", "21:9", "--config", "c.toml", "--render-aspect",
                               "2.333333", "--interpolate-auto", "--sync-display"}},
        StartCase{.name = "aspect_beyond_the_widest",
                  .args = {"--aspect", "48:9", "--config", "c.toml"},
                  .expected = {"--aspect", "48:9", "--config", "c.toml", "--render-aspect",
                               "3.555556", "--interpolate-auto", "--sync-display"}},
        StartCase{.name = "aspect_zero_wide_is_widened_by_default",
                  .args = {"--aspect", "0:9", "--config", "c.toml"},
                  .expected = {"--aspect", "0:9", "--config", "c.toml", "--render-aspect",
                               "1.777778", "--interpolate-auto", "--sync-display"}},
        StartCase{.name = "no_widescreen_after_widescreen",
                  .args = {"--widescreen", "--no-widescreen", "--config", "c.toml"},
                  .expected = {"--widescreen", "--no-widescreen", "--config", "c.toml",
                               "--interpolate-auto", "--sync-display"}},
        StartCase{.name = "set_as_the_last_word",
                  .args = {"--window", "--set"},
                  .code = 2,
                  .err = "lanterix: --set needs a value\n"},
        StartCase{.name = "fit_as_the_last_word",
                  .args = {"--fit"},
                  .code = 2,
                  .err = "lanterix: --fit needs a value\n"},
        StartCase{.name = "aspect_as_the_last_word",
                  .args = {"--no-launcher", "--aspect"},
                  .code = 2,
                  .err = "lanterix: --aspect needs a value\n"},
        StartCase{.name = "settings_as_the_last_word",
                  .args = {"--settings"},
                  .code = 2,
                  .err = "lanterix: --settings needs a value\n"},
        StartCase{.name = "config_as_the_last_word",
                  .args = {"--window", "--config"},
                  .code = 2,
                  .err = "lanterix: --config needs a value\n"},
        StartCase{.name = "unknown_fit_mode",
                  .args = {"--fit", "zoom", "--config", "c.toml"},
                  .code = 2,
                  .err = "lanterix: --fit zoom: letterbox, crop or stretch\n"}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The missing value is found before anything is appended or the launcher is called, so a refused
// start has no half-made list. GetParam has no value in these plain tests, so the shared fixture
// must not call it.
TEST_F(StartArgs, RefusedArgumentsAreLeftAsTheyWere) {
    std::vector<std::string> args{"prog", "--window", "--set"};
    lanterix::StartHost host;
    host.program_dir = bin();
    host.launcher = FakeLauncher::run;
    testing::internal::CaptureStderr();
    EXPECT_EQ(core.prepare_start(args, host), 2);
    // Ends the capture; the message itself is checked by the table.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(args, (std::vector<std::string>{"prog", "--window", "--set"}));
    EXPECT_EQ(FakeLauncher::calls, 0);
}

// host.launcher stays empty here. A start without arguments would open the launcher, so the reason
// is printed and the game starts as it does after a launcher error, with --window added once.
TEST_F(StartArgs, WithoutALauncherTheGameStartsAndSaysSo) {
    std::vector<std::string> args{"prog"};
    lanterix::StartHost host;
    host.program_dir = bin();
    testing::internal::CaptureStderr();
    EXPECT_EQ(core.prepare_start(args, host), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "launcher: no launcher is available in this build; starting the game directly\n");
    EXPECT_EQ(std::count(args.begin(), args.end(), "--window"), 1);
}

// Launcher options are taken out of the list wherever they stand, a repeated --launcher included,
// and handed over in LauncherOptions. With both a tab and a screen given, the screen
// "settings/graphics" is what arrives.
TEST_F(StartArgs, LauncherGetsItsOptionsAndTheyLeaveTheList) {
    fs::create_directories(bin());
    korvid::test::write_text(bin() / "testgame.toml", "");
    std::vector<std::string> args{"prog",     "--launcher-tab", "sound", "--launcher",
                                  "--launcher-screen", "settings/graphics", "--launcher"};
    lanterix::StartHost host;
    host.program_dir = bin();
    host.launcher = FakeLauncher::run;
    EXPECT_EQ(core.prepare_start(args, host), -1);
    ASSERT_EQ(FakeLauncher::calls, 1);
    EXPECT_EQ(FakeLauncher::options.screen, "settings/graphics");
    EXPECT_EQ(FakeLauncher::options.config_path, bin() / "testgame.toml");
    // The two escaped bytes are the middle dot in UTF-8, and the end of the text is the port's
    // title. A hex digit straight after the escape would be read as part of it, so the space
    // matters.
    EXPECT_EQ(FakeLauncher::options.version, "lanterix 0.1.0  \xC2\xB7  Test Game");
    EXPECT_EQ(FakeLauncher::options.descriptor, &descriptor);
    // rfind from position 0 can match only at the start, so this is a prefix test that covers
    // every launcher option at once.
    for (const std::string& a : args) EXPECT_EQ(a.rfind("--launcher", 0), std::string::npos) << a;
    EXPECT_EQ(core.config_path(), bin() / "testgame.toml");
    EXPECT_EQ(core.program_dir(), bin());
}

// --window is in the first list because the memory card option is added only for windowed starts.
// The default settings folder is not made here, so finding it afterwards shows that prepare_start
// creates it for the card.
TEST_F(StartArgs, SettingsFileFromTheOptionThenTheEnvironment) {
    const fs::path chosen = dir.path() / "elsewhere" / "mine.ini";
    fs::create_directories(chosen.parent_path() / "mods" / "a");
    korvid::test::write_text(chosen, "mods = a\n");
    lanterix::StartHost host;
    host.program_dir = bin();
    host.launcher = FakeLauncher::run;

    std::vector<std::string> args{"prog", "--settings", chosen.string(), "--window"};
    EXPECT_EQ(core.prepare_start(args, host), -1);
    EXPECT_EQ(store.path(), chosen);
    // Mods lie beside the file loaded; the memory card stays in the default folder.
    EXPECT_EQ(lanterix::option_value(args, "--mod"), (chosen.parent_path() / "mods" / "a").string());
    EXPECT_EQ(lanterix::option_value(args, "--vmu"), (settings_folder() / "vmu_a1.bin").string());
    EXPECT_TRUE(fs::is_directory(settings_folder()));

    // Without --settings the variable names the file. It does not exist, which is no error: the
    // start goes on and the store still takes the path.
    ScopedEnv env("LANTERIX_SETTINGS", (dir.path() / "env.ini").c_str());
    std::vector<std::string> again{"prog", "--config", "c.toml"};
    EXPECT_EQ(core.prepare_start(again, host), -1);
    EXPECT_EQ(store.path(), dir.path() / "env.ini");
}

// rumble is a key that becomes an option, so its early value is stored and comes out as --rumble
// 40. fit is not such a key and stays out of the store, and a --set word without "=" does not stop
// the start. 32:9 is the port's widest aspect, so the override and the committed aspect agree.
TEST_F(StartArgs, EarlySetAndAspectOptionsReachTheStore) {
    std::vector<std::string> args{"prog",   "--set",    "rumble=40", "--set",  "fit=crop",
                                  "--set",  "noequals", "--aspect",  "32:9", "--config",
                                  "c.toml"};
    lanterix::StartHost host;
    host.program_dir = bin();
    host.launcher = FakeLauncher::run;
    EXPECT_EQ(core.prepare_start(args, host), -1);
    EXPECT_EQ(store.get("rumble"), "40");
    EXPECT_EQ(store.get("fit", "absent"), "absent") << "not a key that becomes an option";
    EXPECT_EQ(store.get("aspect"), "32:9");
    EXPECT_FLOAT_EQ(lanterix::aspect_override(), 32.0f / 9.0f);
    EXPECT_FLOAT_EQ(lanterix::committed_aspect(), 3.5555556f);
    EXPECT_EQ(lanterix::option_value(args, "--rumble"), "40");
    EXPECT_TRUE(store.dirty());
}

// `--aspect W:H` fixes the aspect only when W / H is above 4:3 plus 0.01; anything else, 4:3
// itself included, leaves no override (0), whatever an earlier start had set.
TEST_F(StartArgs, AspectOptionOverridesOnlyWidenedRatios) {
    // override_aspect is what the option fixes, and committed is the aspect the game starts with
    // after that.
    struct Row {
        const char* value;
        float override_aspect;
        float committed;  // the override or 16:9 when widened, 4:3 for "4:3"
    };
    // The limit is 1.33333 + 0.01 = 1.34333, so 1.343:1 stays below it and 27:20, at 1.35, is
    // above. Only the text "4:3" commits 4:3: 8:6 is the same ratio but gets the default 16:9, as
    // do a zero side, a negative width and a word that is not a ratio.
    const Row rows[] = {
        {"4:3", 0.0f, 1.3333334f},
        {"8:6", 0.0f, 1.7777778f},
        {"1.343:1", 0.0f, 1.7777778f},
        {"27:20", 1.35f, 1.35f},
        {"21:9", 21.0f / 9.0f, 21.0f / 9.0f},
        {"0:9", 0.0f, 1.7777778f},
        {"16:0", 0.0f, 1.7777778f},
        {"-16:9", 0.0f, 1.7777778f},
        {"wide", 0.0f, 1.7777778f},
    };
    fs::create_directories(bin());
    for (const Row& row : rows) {
        // Each row needs a store of its own because --aspect is saved in it and would carry over
        // to the next row.
        lanterix::SettingsStore settings;
        lanterix::Core fresh{settings};
        // A leftover value from an earlier start: rows that expect 0 pass only if prepare_start
        // clears it. The fixture resets this between tests, not between rows.
        lanterix::aspect_override() = 2.0f;
        std::vector<std::string> args{"prog", "--aspect", row.value, "--config", "c.toml"};
        lanterix::StartHost host;
        host.program_dir = bin();
        host.launcher = FakeLauncher::run;
        EXPECT_EQ(fresh.prepare_start(args, host), -1) << row.value;
        EXPECT_EQ(settings.get("aspect"), row.value);
        EXPECT_FLOAT_EQ(lanterix::aspect_override(), row.override_aspect) << row.value;
        EXPECT_FLOAT_EQ(lanterix::committed_aspect(), row.committed) << row.value;
    }
}

// The port's overrides are read from the folder of the --config path, even though t.toml itself is
// never written, and the player's from the settings folder. The counts go to stdout and the
// complaint about a bad line to stderr, so both are captured.
TEST_F(StartArgs, HudOverridesFromThePortAndThePlayer) {
    const fs::path game = dir.path() / "game";
    fs::create_directories(game);
    fs::create_directories(settings_folder());
    korvid::test::write_text(game / "hud_overrides.ini",
                             "rect=0,0,10,10 anchor=left\nrect=0,0,20,20 anchor=right\n");
    // Only the first line counts. The second is reported with its line number, 2, and reading goes
    // on; the third, with anchor=auto, adds no override and no message.
    korvid::test::write_text(settings_folder() / "hud_overrides.ini",
                             "rect=5,5,6,6 anchor=stretch\nbad line\nrect=1,1,2,2 anchor=auto\n");
    std::vector<std::string> args{"prog", "--config", (game / "t.toml").string()};
    lanterix::StartHost host;
    host.program_dir = bin();
    host.launcher = FakeLauncher::run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(core.prepare_start(args, host), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "lanterix: HUD overrides: 2 from the port, 1 from the player\n");
    EXPECT_EQ(err, "lanterix: " + (settings_folder() / "hud_overrides.ini").string() +
                       ":2: expected rect=x0,y0,x1,y1 anchor=... [tcw=...] [full=1]\n");
    // Two from the port and then one from the player, so index 2 is the player's; the size is
    // asserted first to keep that index in range.
    ASSERT_EQ(core.overrides().size(), 3u);
    EXPECT_EQ(core.overrides()[2].anchor, lanterix::hud::anchor_stretch);
}

// The search skips entry 0, the program name, and the last entry, which has no value after it. Of
// several matches the first wins, and no match gives an empty string. The suite has its own name
// because GoogleTest does not let TEST share one with a fixture class.
TEST(StartArgsOptionValue, FirstValueAmongTheMiddleEntries) {
    using V = std::vector<std::string>;
    EXPECT_EQ(lanterix::option_value(V{"p", "--a", "1", "--a", "2"}, "--a"), "1");
    EXPECT_EQ(lanterix::option_value(V{"p", "x", "--a"}, "--a"), "");
    EXPECT_EQ(lanterix::option_value(V{"--a", "1"}, "--a"), "");
    EXPECT_EQ(lanterix::option_value(V{"--a", "1", "2"}, "--a"), "") << "the program name";
}

// On Linux the folder comes from the running process and not from the argument, so "ignored" has
// no effect. canonical resolves symbolic links, and exe_dir must give the same resolved path.
TEST(StartArgsExeDir, TheRunningProgramsFolder) {
    EXPECT_EQ(lanterix::exe_dir("ignored"), fs::canonical("/proc/self/exe").parent_path());
}

}  // namespace
