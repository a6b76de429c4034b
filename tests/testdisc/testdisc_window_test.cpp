// The test disc in a window, each run under an X server of its own with lavapipe and the Vulkan
// validation layers: a screenshot of the scene whose flat and blended areas and the player's ring
// are checked against the colours the scene's own description gives, whose shaded objects are
// compared with a golden image, the same frame from a second run, the windowed run's sound, the
// report's counters, and the player moved by scripted presses and by a virtual stick. After a
// deliberate change of the shaded objects, run this test with KORVID_REBASELINE=1 to rewrite
// golden/scene-frame-250.png, review it, then run it again without.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "png/png.h"
#include "tests/app/subprocess.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"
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
// Largest difference per channel from the golden image, where the picture is filtered or shaded.
constexpr int kTolerance = 2;
// An interpolated value this near halfway between two bytes may come out as either of them.
constexpr double kTie = 0.02;

// Where the golden frame is the reference: the spinning square's reach, the panel's swing and the
// floor with its shadow (the player's sprite on it excepted).
struct Box {
    uint32_t x0, y0, x1, y1;
    bool skip_player;
};
constexpr Box kShadedBoxes[] = {
    {476, 46, 605, 175, false},
    {30, 50, 241, 211, false},
    {40, 300, 600, 460, true},
};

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

// A pixel's red, green and blue.
std::array<int, 3> pixel(const Picture& p, uint32_t x, uint32_t y) {
    const uint8_t* q = p.rgb.data() + 3 * (size_t(y) * p.width + x);
    return {q[0], q[1], q[2]};
}

std::array<int, 3> channels(uint32_t argb) {
    return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
}

// The bytes a channel may show for an exact value: the nearest, or both neighbours where the
// value lies so close to halfway that the interpolation's last bits decide.
std::set<int> nearest_bytes(double v) {
    const int low = int(std::floor(v));
    if (std::abs(v - low - 0.5) < kTie) return {low, low + 1};
    return {int(std::lround(v))};
}

// The background plane's colour on row y: its corners' colours interpolated from the top edge
// to the bottom one at the pixel's centre.
std::array<std::set<int>, 3> background_bytes(uint32_t y) {
    const std::array<int, 3> top = channels(BACKGROUND_TOP), bottom = channels(BACKGROUND_BOTTOM);
    std::array<std::set<int>, 3> out;
    for (int c = 0; c < 3; ++c)
        out[c] = nearest_bytes(top[c] + (bottom[c] - top[c]) * (y + 0.5) / 480.0);
    return out;
}

// A translucent quad blended over what lies under it, source alpha and inverse source alpha:
// Vulkan leaves a blend's last bit to the driver, so either neighbour of the exact value.
std::array<std::set<int>, 3> blended_bytes(uint32_t argb,
                                           const std::array<std::set<int>, 3>& under) {
    const int alpha = int(argb >> 24);
    const std::array<int, 3> source = channels(argb);
    std::array<std::set<int>, 3> out;
    for (int c = 0; c < 3; ++c)
        for (int d : under[c]) {
            const double v = (source[c] * alpha + d * (255 - alpha)) / 255.0;
            out[c].insert(int(std::floor(v)));
            out[c].insert(int(std::ceil(v)));
        }
    return out;
}

// "(r, g, b)" with each channel's allowed bytes joined by "|".
std::string describe(const std::array<std::set<int>, 3>& bytes) {
    std::string text = "(";
    for (int c = 0; c < 3; ++c) {
        if (c != 0) text += ", ";
        bool first = true;
        for (int b : bytes[c]) {
            text += (first ? "" : "|") + std::to_string(b);
            first = false;
        }
    }
    return text + ")";
}

// A rectangle of the frame and the translucent colours blended over the background there.
struct Region {
    const char* name;
    uint32_t x0, y0, x1, y1;       // half-open
    std::vector<uint32_t> layers;  // back to front
};
void PrintTo(const Region& r, std::ostream* out) {
    *out << r.name;
}

// Areas that hold the background and the same translucent quads at every frame of the scene: the
// quads lie at (220, 70)-(360, 190), (290 + dx, 110)-(430 + dx, 230) with |dx| <= 60 and
// (250, 150)-(390, 270) (scene_lists.c); the panel stays left of x 240, the spinning square right
// of x 476 and above y 175, the floor from y 300 down. None reaches the screen's edges, where the
// HUD lies.
constexpr uint32_t kRed = TRANSLUCENT_RED, kGreen = TRANSLUCENT_GREEN, kBlue = TRANSLUCENT_BLUE;
const Region kFlatRegions[] = {
    {"background right of the quads", 394, 50, 472, 108, {}},
    {"background below the quads", 394, 232, 472, 298, {}},
    {"background below the square", 500, 178, 600, 298, {}},
    {"background below the panel", 186, 214, 216, 298, {}},
    {"red alone", 244, 72, 358, 108, {kRed}},
    {"red under green", 352, 112, 358, 148, {kRed, kGreen}},
    {"green alone", 362, 112, 368, 148, {kGreen}},
    {"red under green under blue", 352, 152, 358, 188, {kRed, kGreen, kBlue}},
    {"green under blue", 352, 192, 368, 228, {kGreen, kBlue}},
    {"blue alone", 252, 232, 388, 268, {kBlue}},
};

class TestDiscWindowFlatArea : public testing::TestWithParam<Region> {};

TEST_P(TestDiscWindowFlatArea, ShowsTheColoursTheSceneDescribes) {
    const WindowRun& a = *quiet().first;
    expect_clean(a);
    const Region& r = GetParam();
    size_t wrong = 0;
    for (uint32_t y = r.y0; y < r.y1; ++y) {
        std::array<std::set<int>, 3> expected = background_bytes(y);
        for (uint32_t layer : r.layers) expected = blended_bytes(layer, expected);
        for (uint32_t x = r.x0; x < r.x1; ++x) {
            const std::array<int, 3> p = pixel(a.shot, x, y);
            bool ok = true;
            for (int c = 0; c < 3; ++c) ok = ok && expected[c].count(p[c]) != 0;
            if (!ok && ++wrong <= 4)
                ADD_FAILURE() << "(" << x << ", " << y << ") shows (" << p[0] << ", " << p[1]
                              << ", " << p[2] << "), not " << describe(expected);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scene, TestDiscWindowFlatArea, testing::ValuesIn(kFlatRegions),
                         korvid::test::RowName());

// The player's ring, point sampled and modulated by white: every pixel whose centre lies inside
// one texel (a texel spans 1.5 pixels; every third pixel centre lies on a texel edge) shows that
// texel's palette colour exactly.
TEST(TestDiscWindow, ThePlayersRingShowsItsPaletteColours) {
    const WindowRun& a = *quiet().first;
    expect_clean(a);
    const uint32_t x0 = PLAYER_X - PLAYER_HALF, y0 = PLAYER_Y - PLAYER_HALF;
    size_t checked = 0, wrong = 0;
    for (uint32_t j = 0; j < 2 * PLAYER_HALF; ++j)
        for (uint32_t i = 0; i < 2 * PLAYER_HALF; ++i) {
            if (i % 3 == 1 || j % 3 == 1) continue;
            const uint32_t index = SPRITE_INDEX((2 * i + 1) / 3, (2 * j + 1) / 3);
            if (index == 0) continue;
            const uint32_t c = SPRITE_COLOUR(index);
            const uint32_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
            const std::array<int, 3> expected = {int(r << 3 | r >> 2), int(g << 3 | g >> 2),
                                                 int(b << 3 | b >> 2)};
            ++checked;
            const std::array<int, 3> p = pixel(a.shot, x0 + i, y0 + j);
            if (p != expected && ++wrong <= 4)
                ADD_FAILURE() << "(" << x0 + i << ", " << y0 + j << ") shows (" << p[0] << ", "
                              << p[1] << ", " << p[2] << "), not (" << expected[0] << ", "
                              << expected[1] << ", " << expected[2] << ")";
        }
    EXPECT_GT(checked, 300u);
    EXPECT_EQ(wrong, 0u);
}

// What no value is worked out for (the Gouraud square at its frame's angle, the fogged panel,
// the filtered floor and its moving shadow) is compared with the golden frame; the whole frame
// must also come out the same in a second run.
TEST(TestDiscWindow, TheShadedObjectsMatchTheGoldenFrameAndRendersTheSameTwice) {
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
    for (const Box& box : kShadedBoxes)
        for (uint32_t y = box.y0; y < box.y1; ++y)
            for (uint32_t x = box.x0; x < box.x1; ++x) {
                if (box.skip_player && x >= PLAYER_X - PLAYER_HALF && x < PLAYER_X + PLAYER_HALF &&
                    y >= PLAYER_Y - PLAYER_HALF && y < PLAYER_Y + PLAYER_HALF)
                    continue;
                const size_t i = size_t(y) * a.shot.width + x;
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(int((rgba[i] >> (8 * c)) & 0xFF) -
                                           int((expected.pixels[i] >> (8 * c)) & 0xFF));
                    worst = std::max(worst, d);
                    if (d > kTolerance) ++off;
                }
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
