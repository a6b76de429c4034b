// The test disc in a window, each run under an X server of its own with lavapipe and the Vulkan
// validation layers: a screenshot of the scene against its golden image, the same frame from a
// second run, the windowed run's sound, the report's counters, and the player moved by scripted
// presses and by a virtual stick. After a deliberate change of the picture, run this test with
// KORVID_REBASELINE=1 to rewrite golden/scene-frame-250.png, review it, then run it again without.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "png/png.h"
#include "tests/app/subprocess.h"
#include "tests/support/files/scratch.h"
#include "tests/testdisc/guest/scene_layout.h"
#include "tests/testdisc/sound_checks.h"

namespace {

namespace fs = std::filesystem;
using korvid::test::read_bytes;
using korvid::test::read_text;

// The presented frame the screenshot is taken at (guest frame 257: the scene started near 130)
// and the frame the runs stop at.
constexpr const char* kShotFrame = "250";
constexpr const char* kMaxFrames = "260";
constexpr const char* kGolden = "scene-frame-250.png";
// Held for eight frames from guest frame 200: the player goes 32 pixels right.
constexpr const char* kPresses = "right@200,a@220";
// The virtual stick held right for 10 guest frames from frame 200: 7 pixels a frame.
constexpr const char* kStick = "200,10";
constexpr int kStickStep = (255 - 128) / 16;
// Largest difference per channel from the golden image.
constexpr int kTolerance = 2;

bool rebaselining() {
    const char* value = std::getenv("KORVID_REBASELINE");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
}

// A screenshot: "P6\n640 480\n255\n" and RGB bytes.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Picture read_ppm(const fs::path& path) {
    Picture p;
    const std::vector<uint8_t> bytes = read_bytes(path);
    const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 32));
    std::smatch m;
    if (!std::regex_search(head, m, std::regex("^P6\n(\\d+) (\\d+)\n255\n"))) return p;
    p.width = std::stoul(m[1].str());
    p.height = std::stoul(m[2].str());
    const size_t start = m[0].length();
    if (bytes.size() != start + 3 * size_t(p.width) * p.height) return Picture{};
    p.rgb.assign(bytes.begin() + std::ptrdiff_t(start), bytes.end());
    return p;
}

// The centre of the player's ring: the mean position of the pixels in one of its palette's
// colours, as the renderer samples them (point filtering, modulated by white).
bool find_player(const Picture& p, double& x, double& y) {
    std::vector<uint32_t> colours;
    for (uint32_t i = 1; i < 16; ++i) {
        const uint32_t c = SPRITE_COLOUR(i);
        const uint32_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
        colours.push_back((r << 3 | r >> 2) | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2) << 16);
    }
    double sx = 0, sy = 0;
    size_t n = 0;
    for (uint32_t j = 0; j < p.height; ++j)
        for (uint32_t i = 0; i < p.width; ++i) {
            const uint8_t* q = p.rgb.data() + 3 * (size_t(j) * p.width + i);
            const uint32_t c = q[0] | q[1] << 8 | q[2] << 16;
            if (std::find(colours.begin(), colours.end(), c) != colours.end()) {
                sx += i + 0.5;
                sy += j + 0.5;
                ++n;
            }
        }
    if (n < 500) return false;
    x = sx / double(n);
    y = sy / double(n);
    return true;
}

struct WindowRun {
    ProgramResult result;
    Picture shot;
    testdisc::Stereo sound;
    std::vector<uint8_t> card;
};

// One windowed run in its own folder (the screenshot lands in the working folder).
std::unique_ptr<WindowRun> run_window(const fs::path& dir, const char* program,
                                      std::vector<std::string> extra,
                                      std::vector<std::pair<std::string, std::string>> env = {}) {
    fs::create_directories(dir);
    auto run = std::make_unique<WindowRun>();
    std::vector<std::string> args = {TESTDISC_DISPLAY,
                                     program,
                                     "--interpret",
                                     "--window",
                                     "--validation",
                                     "--unthrottled",
                                     "--no-audio",
                                     "--config",
                                     TESTDISC_CONFIG,
                                     "--disc",
                                     (fs::path(TESTDISC_IMAGE_DIR) / "disc.gdi").string(),
                                     "--vmu",
                                     (dir / "card.bin").string(),
                                     "--wav",
                                     (dir / "sound.wav").string(),
                                     "--screenshot-at",
                                     kShotFrame,
                                     "--max-frames",
                                     kMaxFrames};
    args.insert(args.end(), extra.begin(), extra.end());
    env.push_back({"XDG_DATA_HOME", (dir / "data").string()});
#ifdef __SANITIZE_ADDRESS__
    // The program's leak check runs after the Vulkan driver was unloaded, when what the driver
    // and the desktop bus keep can no longer be told from the program's own; memory errors are
    // still reported.
    env.push_back({"LSAN_OPTIONS", "detect_leaks=0"});
#endif
    run->result = run_command(args, env, dir.string());
    run->shot = read_ppm(dir / "screenshot-000.ppm");
    run->sound = testdisc::read_wav(dir / "sound.wav");
    run->card = read_bytes(dir / "card.bin");
    return run;
}

void expect_clean(const WindowRun& run) {
    ASSERT_EQ(run.result.code, 0) << run.result.out << run.result.err;
    EXPECT_EQ(run.result.out.find("FAIL "), std::string::npos) << run.result.out;
    // Validation messages go to standard error; a clean run writes nothing there.
    EXPECT_EQ(run.result.err.find("Validation"), std::string::npos) << run.result.err;
    EXPECT_NE(
        run.result.out.find("wrote screenshot-000.ppm: presented frame " + std::string(kShotFrame)),
        std::string::npos)
        << run.result.out;
    ASSERT_EQ(run.shot.width, 640u);
    ASSERT_EQ(run.shot.height, 480u);
}

// Two quiet runs, made once for the tests that share them.
struct QuietRuns {
    korvid::test::ScratchDir dir{"testdisc-window"};
    std::unique_ptr<WindowRun> first = run_window(dir.path() / "first", TESTDISC_PROGRAM, {});
    std::unique_ptr<WindowRun> second = run_window(dir.path() / "second", TESTDISC_PROGRAM, {});
};

const QuietRuns& quiet() {
    static QuietRuns runs;
    return runs;
}

uint64_t figure(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) return ~uint64_t{0};
    return std::stoull(m[1].str());
}

TEST(TestDiscWindow, TheSceneMatchesItsGoldenFrameAndRendersTheSameTwice) {
    const WindowRun& a = *quiet().first;
    const WindowRun& b = *quiet().second;
    expect_clean(a);
    expect_clean(b);
    EXPECT_TRUE(a.shot.rgb == b.shot.rgb) << "the same frame differs between two runs";

    const fs::path golden = fs::path(TESTDISC_GOLDEN_DIR) / kGolden;
    std::vector<uint32_t> rgba(size_t(a.shot.width) * a.shot.height);
    for (size_t i = 0; i < rgba.size(); ++i) {
        const uint8_t* q = a.shot.rgb.data() + 3 * i;
        rgba[i] = q[0] | q[1] << 8 | q[2] << 16 | 0xFFu << 24;
    }
    if (rebaselining()) {
        std::string error;
        ASSERT_TRUE(png_write_rgba(golden, rgba.data(), a.shot.width, a.shot.height, &error))
            << error;
        GTEST_SKIP() << "re-baselined " << golden;
    }
    PngImage expected;
    std::string error;
    ASSERT_TRUE(png_read_rgba(golden, expected, &error))
        << error << " (KORVID_REBASELINE=1 writes " << golden << ")";
    ASSERT_EQ(expected.width, a.shot.width);
    ASSERT_EQ(expected.height, a.shot.height);
    size_t off = 0;
    int worst = 0;
    for (size_t i = 0; i < rgba.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int((rgba[i] >> (8 * c)) & 0xFF) -
                                   int((expected.pixels[i] >> (8 * c)) & 0xFF));
            worst = std::max(worst, d);
            if (d > kTolerance) ++off;
        }
    if (off != 0) {
        const fs::path actual = fs::path(testing::TempDir()) / "testdisc-scene-frame-250.png";
        png_write_rgba(actual, rgba.data(), a.shot.width, a.shot.height);
        ADD_FAILURE() << off << " channel values differ from " << golden << " by more than "
                      << kTolerance << " (at most " << worst << "); this run's frame: " << actual
                      << " (KORVID_REBASELINE=1 re-baselines)";
    }
}

TEST(TestDiscWindow, TheReportShowsTheSoundCpuKeyOnsRendersAndPresents) {
    const WindowRun& a = *quiet().first;
    expect_clean(a);
    const std::string& out = a.result.out;
    EXPECT_NE(out.find("AICA: arm7 running at pc "), std::string::npos) << out;
    EXPECT_GT(figure(out, "mixer: (\\d+) key-ons"), 2u);
    const uint64_t renders = figure(out, "PVR: \\d+ TA chunks, \\d+ list inits, (\\d+) renders");
    EXPECT_GT(renders, 100u);
    EXPECT_EQ(figure(out, "renders \\((\\d+) done\\)"), renders);
    // Every scene render was drawn, and the frames since the display came on were presented.
    EXPECT_EQ(figure(out, "window: (\\d+) frames drawn"), renders);
    EXPECT_GE(figure(out, "(\\d+) presented"), std::stoull(kShotFrame));
    EXPECT_TRUE(std::regex_search(out, std::regex("window: last shown 640x480 RGB565 at "
                                                  "0x2[0a]0000, stride \\+0\n")))
        << "the last picture is one the renderer drew: " << out;
}

TEST(TestDiscWindow, TheWindowedRunSoundsAsTheDriverAsks) {
    const WindowRun& a = *quiet().first;
    expect_clean(a);
    for (const testdisc::SoundCheck& c : testdisc::sound_checks) {
        SCOPED_TRACE(c.name);
        c.check(a.sound);
    }
}

TEST(TestDiscWindow, ScriptedPressesMoveThePlayerInALaterScreenshotAndSave) {
    korvid::test::ScratchDir dir("testdisc-window-press");
    const std::unique_ptr<WindowRun> run =
        run_window(dir.path(), TESTDISC_PROGRAM, {"--press", kPresses});
    expect_clean(*run);
    double x = 0, y = 0, x0 = 0, y0 = 0;
    ASSERT_TRUE(find_player(quiet().first->shot, x0, y0));
    ASSERT_TRUE(find_player(run->shot, x, y));
    EXPECT_NEAR(x0, PLAYER_X, 1.0);
    EXPECT_NEAR(y0, PLAYER_Y, 1.0);
    EXPECT_NEAR(x, PLAYER_X + 8 * PLAYER_STEP, 1.0);
    EXPECT_NEAR(y, PLAYER_Y, 1.0);

    ASSERT_EQ(run->card.size(), 131072u);
    const uint8_t* save = run->card.data() + SAVE_BLOCK * 512;
    auto word = [save](int i) {
        return uint32_t(save[4 * i] | save[4 * i + 1] << 8 | save[4 * i + 2] << 16 |
                        uint32_t(save[4 * i + 3]) << 24);
    };
    EXPECT_EQ(word(SAVE_WORD_MAGIC), SAVE_MAGIC);
    EXPECT_EQ(word(SAVE_WORD_X), uint32_t(PLAYER_X + 8 * PLAYER_STEP));
    EXPECT_EQ(word(SAVE_WORD_Y), uint32_t(PLAYER_Y));
}

TEST(TestDiscWindow, AVirtualStickMovesThePlayer) {
    korvid::test::ScratchDir dir("testdisc-window-stick");
    const std::unique_ptr<WindowRun> run =
        run_window(dir.path(), TESTDISC_STICK_PROGRAM, {},
                   {{"KORVID_TESTDISC_STICK", kStick}, {"KORVID_SINGLE_THREAD", "1"}});
    expect_clean(*run);
    double x = 0, y = 0;
    ASSERT_TRUE(find_player(run->shot, x, y));
    EXPECT_NEAR(x, PLAYER_X + 10 * kStickStep, 1.0);
    EXPECT_NEAR(y, PLAYER_Y, 1.0);
}

}  // namespace
