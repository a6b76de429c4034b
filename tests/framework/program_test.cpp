// The framework inside the program: the product's usage text, and the test disc booted
// through the Core, headless and in a window (start line, the aspect the framework gives the
// window, the widescreen HUD correction of the disc's HUD, settings saved or not at the stop,
// refused options).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/app/subprocess.h"
#include "tests/support/files/scratch.h"
#include "tests/testdisc/hud_pieces.h"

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

// A screenshot: "P6\nW H\n255\n" and RGB bytes.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Picture read_ppm(const fs::path& path) {
    Picture p;
    const std::vector<uint8_t> bytes = korvid::test::read_bytes(path);
    const std::string text(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 32));
    unsigned width = 0, height = 0;
    int header = 0;
    if (std::sscanf(text.c_str(), "P6\n%u %u\n255\n%n", &width, &height, &header) != 2 ||
        header == 0) {
        return p;
    }
    if (bytes.size() != size_t(header) + 3 * size_t(width) * height) return p;
    p.width = width;
    p.height = height;
    p.rgb.assign(bytes.begin() + header, bytes.end());
    return p;
}

// The runs of one colour (ARGB, alpha ignored) along a row of the picture: first pixel and
// one past the last.
std::vector<std::pair<uint32_t, uint32_t>> runs_of(const Picture& p, uint32_t y, uint32_t colour) {
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    bool inside = false;
    for (uint32_t x = 0; x <= p.width; ++x) {
        const uint8_t* q = p.rgb.data() + 3 * (size_t(y) * p.width + x);
        const bool match = x < p.width && q[0] == ((colour >> 16) & 0xFF) &&
                           q[1] == ((colour >> 8) & 0xFF) && q[2] == (colour & 0xFF);
        if (match && !inside) runs.push_back({x, 0});
        if (!match && inside) runs.back().second = x;
        inside = match;
    }
    return runs;
}

// The anchor line of an element spanning x0 to x1 without an override: the left edge, the centre
// or the right edge by where its middle lies.
float anchor_line(float x0, float x1) {
    const float c = (x0 + x1) / 2;
    return c < 213.33333f ? 0.0f : c > 426.66666f ? 640.0f : 320.0f;
}

// In a 16:9 window the disc's HUD pieces keep their 4:3 widths and move to the picture's edges:
// the score panel to the left, the lives (one element) to the right, the bar about the centre;
// the rule across the screen, too wide for the HUD, stretches with the picture.
TEST_F(FrameworkProgram, TheDiscsHudKeepsItsShapeInAWideWindow) {
    const fs::path work = dir.path() / "window";
    fs::create_directories(work);
    std::vector<std::string> args{TESTDISC_DISPLAY, FRAMEWORK_TESTDISC_PROGRAM, "--interpret",
                                  "--config", TESTDISC_CONFIG, "--disc", TESTDISC_IMAGE,
                                  "--vmu", (dir.path() / "card.bin").string(), "--window",
                                  "--validation", "--unthrottled", "--no-audio",
                                  "--screenshot-at", "250", "--max-frames", "260"};
    const ProgramResult r = run_command(args,
                                        {{"LANTERIX_SETTINGS", settings.string()},
                                         {"LANTERIX_NO_LAUNCHER", "1"},
                                         {"XDG_DATA_HOME", (dir.path() / "data").string()},
                                         {"ASAN_OPTIONS", "detect_leaks=0"}},
                                        work.string());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("Validation"), std::string::npos) << r.err;
    const std::string line = "lanterix: widescreen HUD: ";
    const size_t at = r.out.find(line);
    ASSERT_NE(at, std::string::npos) << r.out;
    const unsigned long corrected = std::stoul(r.out.substr(at + line.size()));
    EXPECT_EQ(r.out.find(std::to_string(corrected) + " primitives corrected\n", at),
              at + line.size());
    EXPECT_GT(corrected, 0u);
    EXPECT_EQ(corrected % (HUD_PIECE_COUNT - 1), 0u) << "every piece but the rule, every render";

    const Picture shot = read_ppm(work / "screenshot-000.ppm");
    ASSERT_GT(shot.width, 0u) << r.out;
    const float wide = float(shot.width) / float(shot.height);
    ASSERT_NEAR(wide, 16.0f / 9.0f, 0.01f);
    const float squeeze = (4.0f / 3.0f) / wide;
    const float to_pixels = float(shot.width) / 640.0f;

    const auto& pieces = testdisc::kHudPieces;
    struct Expected {
        size_t piece;
        float line;  // the anchor line of a HUD piece
        bool hud;
    };
    const float lives = anchor_line(pieces[1].x0, pieces[3].x1);
    const Expected expected[] = {{0, anchor_line(pieces[0].x0, pieces[0].x1), true},
                                 {1, lives, true},
                                 {2, lives, true},
                                 {3, lives, true},
                                 {4, anchor_line(pieces[4].x0, pieces[4].x1), true},
                                 {5, 0, false}};
    EXPECT_EQ(expected[0].line, 0.0f);
    EXPECT_EQ(lives, 640.0f);
    EXPECT_EQ(expected[4].line, 320.0f);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.piece);
        const testdisc::HudPiece& piece = pieces[e.piece];
        const uint32_t y = uint32_t((piece.y0 + piece.y1) / 2 / 480.0f * float(shot.height));
        std::vector<std::pair<uint32_t, uint32_t>> runs = runs_of(shot, y, piece.colour);
        // The lives share a colour and a row: the piece's run is the one nearest its place.
        const float s = e.hud ? squeeze : 1.0f;
        const float x0 = (e.line + (piece.x0 - e.line) * s) * to_pixels;
        const float x1 = (e.line + (piece.x1 - e.line) * s) * to_pixels;
        ASSERT_FALSE(runs.empty());
        auto run = runs.front();
        for (const auto& candidate : runs)
            if (std::abs(float(candidate.first) - x0) < std::abs(float(run.first) - x0))
                run = candidate;
        EXPECT_NEAR(float(run.first), x0, 1.5f);
        EXPECT_NEAR(float(run.second), x1, 1.5f);
        const float width = float(run.second - run.first);
        if (e.hud) {
            EXPECT_NEAR(width, (piece.x1 - piece.x0) / 480.0f * float(shot.height), 1.5f)
                << "as wide as at 4:3";
        } else {
            EXPECT_NEAR(width, (piece.x1 - piece.x0) * to_pixels, 1.5f) << "stretched";
        }
    }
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
