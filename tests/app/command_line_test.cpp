/*
 * Runs the built program with chosen arguments and checks its exit code, standard output and
 * standard error. The help tests read the usage text line by line, the table compares error
 * messages, and the last fixture writes small configuration files for the program to refuse. Rows
 * that must get through the option checks name a configuration that does not exist, so they end
 * with "cannot open" and code 2 before a game can start. The expected texts also fix the order of
 * the checks: unknown options, then the missing --config, then values such as the scale, then the
 * file itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/subprocess.h"

namespace {

namespace fs = std::filesystem;

// The usage line repeats the name the program was started with, so the tests compare against this
// same string.
const std::string kProgram = std::string(KORVID_BINARY_DIR) + "/bin/tovask-engine";

// Keeps blank lines inside the text but adds none for a final newline, so the indexes in the tests
// match the printed lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// args is a copy, so the program's own name can be put in front without changing the caller's
// list.
ProgramResult tovask(std::vector<std::string> args,
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
    args.insert(args.begin(), kProgram);
    return run_command(args, env);
}

// Help wins over a scale that is out of range and over an unknown option that follows it. An
// unknown option in front of it is reported instead, as the row unknown_before_help shows.
TEST(AppCommandLine, HelpPrintsTheUsageText) {
    for (const char* help : {"--help", "-h"}) {
        const ProgramResult r = tovask({"--scale", "9", help, "--bogus"});
        EXPECT_EQ(r.code, 0) << help;
        EXPECT_EQ(r.err, "");
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_GT(lines.size(), 10u);
        EXPECT_EQ(lines[0], "usage: " + kProgram + " --config GAME.toml [options]");
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(lines[2],
                  "Runs a recompiled title. Without --window it runs headless and prints a "
                  "report, which is");
        EXPECT_EQ(lines[3], "usually the faster way to find out what happened.");
        EXPECT_EQ(lines[4], "");
        EXPECT_EQ(lines[5], "Required:");
        EXPECT_EQ(lines[6], "  --config FILE          the game's TOML (games/<id>/<id>.toml)");
        EXPECT_EQ(lines[7], "");
        EXPECT_EQ(lines[8], "Playing:");
    }
}

TEST(AppCommandLine, UsageLayout) {
    const std::vector<std::string> lines = lines_of(tovask({"--help"}).out);
    std::vector<std::string> headings;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // A heading starts in the first column and ends with a colon. The test for an empty line
        // comes first because l[0] and back() need a character.
        if (!l.empty() && l[0] != ' ' && l.back() == ':') headings.push_back(l);
        if (l.rfind("  --", 0) == 0) {
            // The description begins at the 26th character, after at least two spaces.
            const size_t gap = l.find("  ", 2);
            ASSERT_NE(gap, std::string::npos) << l;
            const size_t text = l.find_first_not_of(' ', gap);
            EXPECT_EQ(text, std::max<size_t>(25, gap + 2)) << l;
        } else if (l.rfind("  ", 0) == 0) {
            EXPECT_EQ(l.find_first_not_of(' '), 25u) << l;
        }
        EXPECT_LE(l.size(), 100u) << l;
        // A doubled percent sign would mean that a printf escape reached the user unconverted, as
        // in the "0.5%" of --sync-display.
        EXPECT_EQ(l.find("%%"), std::string::npos) << l;
    }
    EXPECT_EQ(headings, (std::vector<std::string>{
                            "Required:", "Playing:", "How long to run:", "Reproducing a run:",
                            "Reporting what happened:",
                            "Finding where two runs diverged (docs/differential-harness.md):",
                            "Development build only:"}));
    const std::string text = tovask({"--help"}).out;
    EXPECT_NE(text.find("  --sync-display         pace at the display's rate when it is within "
                        "0.5% of the\n                         game's (60 Hz for a 59.94 Hz game: "
                        "+0.1% speed, no repeats)\n"),
              std::string::npos);
    EXPECT_NE(text.find("  --framebuffer-writeback  "), std::string::npos);
    EXPECT_NE(text.find("  --no-audio / --audio   "), std::string::npos);
    EXPECT_NE(text.find("\n\nIn the window: arrow keys are the d-pad, Z X A S are A B X Y, return "
                        "is start, Q and W\nare the triggers, F10 toggles the frame-rate counter, "
                        "F11 captures the frame, F12 writes\na screenshot, escape quits.\n\n"
                        "How long to run:\n"),
              std::string::npos);
    // The program takes these options but its usage text leaves them out. The search begins after
    // the first line, because that line holds the program's path, which could contain such text.
    for (const char* hidden : {"--dump-flash", "--screenshot-presented", "--help", " -h"}) {
        EXPECT_EQ(text.find(hidden, text.find('\n')), std::string::npos) << hidden;
    }
}

struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and use letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string err;  // exact standard error; a trailing '*' matches a prefix
};

// GoogleTest finds this overload by the argument's type and shows the row's name when a case
// fails, in place of its raw bytes.
void PrintTo(const Case& row, std::ostream* os) {
    *os << row.name;
}

class AppCommandLineError : public testing::TestWithParam<Case> {};

TEST_P(AppCommandLineError, ExitCodeAndMessage) {
    const Case& c = GetParam();
    const ProgramResult r = tovask(c.args);
    EXPECT_EQ(r.code, c.code);
    // The star is cut off before comparing. substr shortens its length to what is there, so an
    // error text shorter than the expected prefix fails the comparison without throwing.
    if (!c.err.empty() && c.err.back() == '*') {
        EXPECT_EQ(r.err.substr(0, c.err.size() - 1), c.err.substr(0, c.err.size() - 1));
    } else {
        EXPECT_EQ(r.err, c.err);
    }
}

// Must stay below kProgram: both strings are built at start-up, in the order they are defined in
// this file.
const std::string kUsageStart = "usage: " + kProgram + " --config GAME.toml [options]\n";

// Rows with plain "x.toml" fail on an option before the file is opened; otherwise the message
// would be "cannot open". The scale is read with C prefixes, so 0x8 passes, and 0x100000001 must
// be refused although its low 32 bits are 1. The two long rows guard the option list itself: if
// one option stopped being known, or stopped taking its value, the result would be "unknown
// option" instead of the missing file. There "-5" counts as the value of --rumble despite its
// dash, and "abc" for --volume is not refused at this stage.
INSTANTIATE_TEST_SUITE_P(
    Table, AppCommandLineError,
    testing::Values(
        Case{"unknown_option", {"--bogus"}, 2, "unknown option: --bogus\n\n" + kUsageStart + "*"},
        Case{"unknown_before_help", {"--bogus", "--help"}, 2, "unknown option: --bogus\n\n*"},
        Case{"config_without_value",
             {"--config"},
             2,
             "unknown option: --config\n\n" + kUsageStart + "*"},
        Case{"no_config", {"--max-frames", "3"}, 2, "--config is required\n"},
        Case{"empty_config", {"--config", ""}, 2, "--config is required\n"},
        Case{"scale_zero", {"--config", "x.toml", "--scale", "0"}, 2, "--scale must be 1 to 8\n"},
        Case{"scale_nine", {"--config", "x.toml", "--scale", "9"}, 2, "--scale must be 1 to 8\n"},
        Case{"scale_text", {"--config", "x.toml", "--scale", "x"}, 2, "--scale must be 1 to 8\n"},
        Case{"scale_past_32_bits",
             {"--config", "x.toml", "--scale", "0x100000001"},
             2,
             "--scale must be 1 to 8\n"},
        Case{"scale_hex_eight",
             {"--config", "/nonexistent/x.toml", "--scale", "0x8"},
             2,
             "cannot open /nonexistent/x.toml\n"},
        Case{"present_mode_case",
             {"--present-mode", "MAILBOX", "--config", "x.toml"},
             2,
             "unknown present mode MAILBOX: vsync, mailbox or immediate\n"},
        Case{"present_mode_fifo",
             {"--present-mode", "fifo", "--config", "/nonexistent/x.toml"},
             2,
             "cannot open /nonexistent/x.toml\n"},
        Case{"scale_checked_after_config", {"--scale", "9"}, 2, "--config is required\n"},
        Case{"capture_frame_without_a_file",
             {"--config", "x.toml", "--dump-ta-at-frame", "5", "--dump-vram", "v"},
             2,
             "--dump-ta-at-frame needs --dump-ta FILE\n"},
        Case{"capture_frame_with_an_empty_file",
             {"--config", "x.toml", "--dump-ta", "", "--dump-ta-at-frame", "5"},
             2,
             "--dump-ta-at-frame needs --dump-ta FILE\n"},
        Case{"config_that_cannot_be_read",
             {"--config", "/proc/self/mem"},
             2,
             "cannot read /proc/self/mem: Input/output error\n"},
        Case{"every_value_option_takes_its_value",
             {"--config",
              "/nonexistent/x.toml",
              "--render-aspect",
              "1.5",
              "--present-path",
              "other",
              "--bindings",
              "b",
              "--disc",
              "d",
              "--vmu",
              "v",
              "--mod",
              "m",
              "--mod",
              "n",
              "--rumble",
              "-5",
              "--volume",
              "abc",
              "--texture-pack",
              "t",
              "--dump-textures",
              "t",
              "--flash",
              "f",
              "--max-frames",
              "1",
              "--max-seconds",
              "1",
              "--rtc-seed",
              "1",
              "--press",
              "a@1",
              "--report",
              "r",
              "--suggest-config",
              "s",
              "--dump-ta",
              "d",
              "--dump-ta-frame",
              "1",
              "--dump-ta-at-frame",
              "1",
              "--dump-ta-count",
              "1",
              "--dump-vram",
              "v",
              "--dump-aram",
              "a",
              "--dump-flash",
              "f",
              "--dump",
              "0:4",
              "--screenshot-at",
              "5,3,5",
              "--capture-at",
              "1",
              "--wav",
              "w",
              "--sample",
              "1",
              "--sample-file",
              "s",
              "--profile",
              "p",
              "--profile-interval",
              "10",
              "--write-hash",
              "h",
              "--write-log",
              "l",
              "--write-log-range",
              "1:2",
              "--replay-only",
              "1,2"},
             2,
             "cannot open /nonexistent/x.toml\n"},
        Case{"every_switch",
             {"--config",
              "/nonexistent/x.toml",
              "--window",
              "--fullscreen",
              "--interpolate",
              "--interpolate-auto",
              "--sync-display",
              "--fps",
              "--soft-clip",
              "--no-create-vmu",
              "--unthrottled",
              "--audio",
              "--no-audio",
              "--stop-on-ta",
              "--screenshot-presented",
              "--mask-segment",
              "--interpret",
              "--replay",
              "--replay-self-check",
              "--validation",
              "--framebuffer-writeback"},
             2,
             "cannot open /nonexistent/x.toml\n"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

class AppConfigErrors : public testing::Test {
protected:
    // The folder is named by process alone, so the tests of this fixture share the name; each one
    // empties it before it starts.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("app_command_line_config_" + std::to_string(current_process_id()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the program is started.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    fs::path dir;
};

TEST_F(AppConfigErrors, InvalidKeyIsNamed) {
    const std::string p = write("a.toml", "[game]\nid = \"tovask\"\n");
    const ProgramResult r = tovask({"--config", p});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, p + ": game.title is required\n");
}

TEST_F(AppConfigErrors, SyntaxErrorNamesTheLine) {
    const std::string p = write("b.toml", "[game]\nid = \"tovask\"\n\ntitle = = 3\n");
    const ProgramResult r = tovask({"--config", p});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind(p + ": TOML parse error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" at line 4\n"), std::string::npos) << r.err;
    // The first newline is also the last character, so the message is a single line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

}  // namespace
