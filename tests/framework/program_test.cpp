// The framework inside the program: the product's usage text, and the test disc booted
// through the Core, headless and in a window (start line, the aspect the framework gives the
// window, settings saved or not at the stop, refused options).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/subprocess.h"
#include "tests/support/files/scratch.h"

namespace {

namespace fs = std::filesystem;
using korvid::test::ScratchDir;

const std::string kProduct = std::string(KORVID_BINARY_DIR) + "/bin/tovask";

class FrameworkProgram : public testing::Test {
protected:
    ProgramResult run(const std::string& program, std::vector<std::string> args) {
        args.insert(args.begin(), program);
        return run_command(args, {{"LANTERIX_SETTINGS", settings.string()},
                                  {"LANTERIX_NO_LAUNCHER", "1"}});
    }
    // The test disc with the interpreter, headless, plus `extra`.
    ProgramResult boot(std::vector<std::string> extra) {
        std::vector<std::string> args{"--interpret", "--config", TESTDISC_CONFIG, "--disc",
                                      TESTDISC_IMAGE, "--max-seconds", "10"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(FRAMEWORK_TESTDISC_PROGRAM, args);
    }

    ScratchDir dir;
    fs::path settings = dir.path() / "user" / "settings.ini";
};

TEST_F(FrameworkProgram, HelpEndsWithTheFrameworksSection) {
    const ProgramResult r = run(kProduct, {"--help"});
    EXPECT_EQ(r.code, 0);
    const std::size_t section = r.out.find("\n\nlanterix:\n  --aspect W:H ");
    ASSERT_NE(section, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  --settings FILE        settings file (default: " + settings.string() +
                             ")\n",
                         section),
              std::string::npos);
    EXPECT_EQ(r.out.rfind("usage: ", 0), 0u);
}

TEST_F(FrameworkProgram, TestDiscRunsThroughTheCore) {
    const ProgramResult r = boot({});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string start = "lanterix: Tovask, settings " + settings.string() +
                              ", aspect expanded\n";
    const std::size_t at = r.out.find(start);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_LT(at, r.out.find("stop: returned from the entry function"));
    EXPECT_FALSE(fs::exists(settings)) << "nothing changed, nothing written";
}

// In a window the framework's saved aspect (16:9 by default, the game allows wider) reaches the
// window host as the render aspect, and the run goes through the Core to its stop.
TEST_F(FrameworkProgram, TestDiscPlaysInAWindowThroughTheCore) {
    std::vector<std::string> args{TESTDISC_DISPLAY, FRAMEWORK_TESTDISC_PROGRAM, "--interpret",
                                  "--config", TESTDISC_CONFIG, "--disc", TESTDISC_IMAGE,
                                  "--vmu", (dir.path() / "card.bin").string(), "--window",
                                  "--validation", "--unthrottled", "--no-audio",
                                  "--max-frames", "150"};
    const ProgramResult r = run_command(args, {{"LANTERIX_SETTINGS", settings.string()},
                                               {"LANTERIX_NO_LAUNCHER", "1"},
                                               {"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::size_t start = r.out.find("lanterix: Tovask, settings " + settings.string() +
                                         ", aspect expanded\n");
    ASSERT_NE(start, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("window: Korvid test disc - Korvid Recomp, drawing at 1707x960\n"),
              std::string::npos)
        << r.out;
    EXPECT_LT(start, r.out.find("stop: frame limit\n"));
    EXPECT_EQ(r.err.find("vulkan: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("VUID"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(settings)) << "nothing changed, nothing written";
}

TEST_F(FrameworkProgram, SaveSettingsKeepsTheOverrides) {
    const ProgramResult r = boot({"--set", "rumble=40", "--set", "hud_layout=center",
                                  "--save-settings"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(korvid::test::read_text(settings),
              "# lanterix settings. Edited by the game's menus; safe to edit by hand while the\n"
              "# game is closed. Delete the file to return to the defaults.\n"
              "hud_layout = center\n"
              "rumble = 40\n");

    // Overrides alone leave the file as it is.
    const ProgramResult again = boot({"--set", "rumble=90"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(korvid::test::read_text(settings).find("rumble = 40\n"), std::string::npos);
}

// A settings save that fails at the end of the run says which file and why.
TEST_F(FrameworkProgram, FailedSaveAtTheStopIsReported) {
    fs::create_directories(settings.string() + ".tmp");
    korvid::test::write_text(settings, "rumble = 10\n");
    const ProgramResult r = boot({"--set", "rumble=40", "--save-settings"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("lanterix: cannot save settings: cannot create " + settings.string() +
                         ".tmp: File exists\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(korvid::test::read_text(settings), "rumble = 10\n");
}

// A value option in the last place is refused before the framework appends the saved settings,
// which it would otherwise swallow.
TEST_F(FrameworkProgram, ValueOptionWithoutItsValueIsRefused) {
    for (const char* option : {"--set", "--fit", "--aspect", "--settings"}) {
        const ProgramResult r = boot({option});
        EXPECT_EQ(r.code, 2) << option;
        EXPECT_EQ(r.err, std::string("lanterix: ") + option + " needs a value\n");
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
