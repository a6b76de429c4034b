// Windowed runs of the program on the X display the test runs under, on the CPU Vulkan device
// with the validation layer: every run fails on a validation message. Key presses and resizes
// come from xdotool while the run goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/subprocess.h"
#include "tests/support/files/scratch.h"

namespace {

namespace fs = std::filesystem;
using korvid::test::read_bytes;

// The path comes from the build as a macro. As a std::string it can head the argument vector that
// `run` builds.
const std::string kProgram = WINDOW_TEST_PROGRAM;

// The environment of every windowed run. Under the sanitizers the program's leak check runs after
// the Vulkan driver was unloaded, when what the driver keeps can no longer be told from the
// program's own; the window's own objects are checked in process by the window tests.
std::vector<std::pair<std::string, std::string>> run_environment(const fs::path& dir) {
    // Both folders lie in the test's scratch folder, so files the program keeps per user outlast
    // one run and are found by the next run of the same test. The pipeline cache test relies on
    // this.
    std::vector<std::pair<std::string, std::string>> env = {
        {"XDG_DATA_HOME", (dir / "data").string()}, {"HOME", dir.string()}};
#ifdef __SANITIZE_ADDRESS__
    env.emplace_back("LSAN_OPTIONS", "detect_leaks=0");
#endif
    return env;
}

// A closing newline adds no empty last line, and empty text gives no lines at all. Empty lines in
// the middle are kept.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The whole line has to match, so extra text before or after an expected message fails the test.
bool has_line(const std::string& text, const std::string& line) {
    for (const std::string& l : lines_of(text))
        if (l == line) return true;
    return false;
}

// Returns the first match. An empty result means that no line starts this way, and the tests use
// it in both directions: to demand a message or to demand that it is absent.
std::string line_starting(const std::string& text, const std::string& start) {
    for (const std::string& l : lines_of(text))
        if (l.rfind(start, 0) == 0) return l;
    return {};
}

// The pixel of the picture guest at (x, y) as the display shows it: RGB565 with the low bits of
// each channel filled with ones.
std::array<std::uint8_t, 3> pattern_pixel(std::uint32_t x, std::uint32_t y) {
    std::uint32_t p;
    // The square is 64 pixels wide and high, x 288 to 351 and y 208 to 271, so it surrounds (320,
    // 240), the middle of the 640x480 picture.
    if (x >= 288 && x < 352 && y >= 208 && y < 272) {
        p = 0xF800;
    } else {
        // Red counts up with x, green with y, and blue changes from one 32-pixel tile to the next,
        // so a shifted or badly strided picture shows up. At (33, 70) red is 1, green 6 and blue 1
        // ^ 2 = 3, which makes p 0x08C3 and the result 15, 27, 31.
        p = ((x & 31) << 11) | ((y & 63) << 5) | (((x >> 5) ^ (y >> 5)) & 31);
    }
    // Five bits are moved up by 3 and filled with 7, six bits are moved up by 2 and filled with 3.
    // 0xF800 therefore becomes FF 03 07 and not FF 00 00.
    return {std::uint8_t((p >> 11 & 31) << 3 | 7), std::uint8_t((p >> 5 & 63) << 2 | 3),
            std::uint8_t((p & 31) << 3 | 7)};
}

// GoogleTest makes a new fixture object for each test, so the runs within one test share `dir` and
// the files in it, while every test starts with its own ScratchDir object.
class WindowRun : public testing::Test {
protected:
    // The configuration that boots a guest program; without a title the window is called
    // "Korvid Recomp".
    std::string config(const char* guest) const {
        const fs::path p = dir.path() / "tovask.toml";
        // The file is written anew for each run with that run's guest. The stream is a temporary
        // that closes at the end of this statement, so the whole text is on disk before the path
        // is handed to the program.
        std::ofstream(p) << "[game]\nid = \"tovask\"\ntitle = \"\"\n[binary]\npath = \""
                         << (fs::path(KORVID_GUEST_DIR) / guest).string()
                         << "\"\nload_address = 0x8C010000\nentry = 0x8C010000\n";
        return p.string();
    }

    // Runs the program in the scratch folder with its per-user files there too; `keys` is a
    // shell script run beside it once the window is up, with the window in $W.
    ProgramResult run(const char* guest, std::vector<std::string> args,
                      std::vector<std::pair<std::string, std::string>> env = {},
                      const std::string& keys = "") {
        std::vector<std::string> command = {kProgram, "--config", config(guest), "--window",
                                            "--validation"};
        // The caller's options follow the fixed ones, so `args` needs to hold just what is special
        // to the test.
        command.insert(command.end(), args.begin(), args.end());
        for (auto& variable : run_environment(dir.path())) env.push_back(std::move(variable));
        // Without keys the program is started directly, with no shell and no xdotool in between.
        if (keys.empty()) return checked(run_command(command, env, dir.path().string()));
        // The program runs in the background while xdotool waits up to 20 seconds for a visible
        // window with exactly the title that the empty one in `config` leads to. The focus is set
        // because xdotool's key events go to whichever window has it. `wait $p` has to stay last:
        // it makes the shell exit with the program's own code, which the tests read as `r.code`.
        std::string script =
            "\"$0\" \"$@\" & p=$!\n"
            "W=$(timeout 20 xdotool search --sync --onlyvisible --name "
            "'^Korvid Recomp$' | head -n 1)\n"
            "xdotool windowfocus --sync \"$W\"\n" +
            keys + "\nwait $p\n";
        // The first word after the script becomes $0 and the rest become "$@", so the program path
        // and its options reach the shell as separate words and need no quoting of their own.
        command.insert(command.begin(), {"sh", "-c", script});
        return checked(run_command(command, env, dir.path().string()));
    }

    // Fails the test on any line of the validation layer.
    static ProgramResult checked(ProgramResult r) {
        for (const std::string& line : lines_of(r.err))
            if (line.rfind("vulkan: ", 0) == 0 || line.find("VUID") != std::string::npos)
                ADD_FAILURE() << line;
        return r;
    }

    korvid::test::ScratchDir dir{"window-run"};
};

TEST_F(WindowRun, OpensAtTheScaleAndAspectAsked) {
    const ProgramResult r = run("window_boot_picture.bin",
                                {"--scale", "2", "--render-aspect", "1.7778", "--max-frames", "5"},
                                {{"KORVID_SWAPCHAIN_TRACE", "1"}});
    EXPECT_EQ(r.code, 0) << r.err;
    // The height is 480 times the scale, 960, and the width is 960 * 1.7778 = 1706.7, rounded to
    // 1707. The swapchain line below shows that the window keeps a size of its own, 1280x720.
    EXPECT_TRUE(has_line(r.out, "window: Korvid Recomp, drawing at 1707x960")) << r.out;
    EXPECT_TRUE(has_line(r.out, "window: presenting through Vulkan swapchain")) << r.out;
    // This is the hint of a run without an overlay extension. AnOverlayExtensionTakesEscape
    // expects a different one.
    EXPECT_TRUE(has_line(r.out, "F1 (or a pad's select button) opens the controller bindings"));
    EXPECT_TRUE(has_line(r.err, "swapchain: 1280x720 (window 1280x720)")) << r.err;
    EXPECT_TRUE(has_line(r.out, "stop: frame limit")) << r.out;
}

TEST_F(WindowRun, TheTexturePackDumpFolderAndRumbleAreReportedAndTheRunGoesOn) {
    const std::string dump = (dir.path() / "dump").string();
    // The test does not create the folder `no-pack`, so the pack line comes from the error output,
    // yet the run has to reach its frame limit and exit with 0.
    const ProgramResult r = run("window_boot_render.bin",
                                {"--texture-pack", (dir.path() / "no-pack").string(),
                                 "--dump-textures", dump, "--rumble", "0", "--max-frames", "5"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(line_starting(r.err, "texture pack: "), "") << r.err;
    EXPECT_TRUE(has_line(r.out, "texture dump: writing new textures to " + dump)) << r.out;
    EXPECT_TRUE(has_line(r.out, "rumble: 0%")) << r.out;
    EXPECT_TRUE(has_line(r.out, "stop: frame limit")) << r.out;
    // At full strength nothing is said.
    const ProgramResult full =
        run("window_boot_render.bin", {"--rumble", "100", "--max-frames", "3"});
    EXPECT_EQ(line_starting(full.out, "rumble: "), "");
}

TEST_F(WindowRun, WithoutADisplayTheRunEndsWithTheSdlError) {
    const ProgramResult r =
        run("window_boot_picture.bin", {"--max-frames", "5"}, {{"DISPLAY", ""}});
    // The failure has an exit code of its own, and the message has to be the very first text on
    // the error output, which the search at position 0 checks.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("window: SDL_Init: ", 0), 0u) << r.err;
}

TEST_F(WindowRun, ASecondRunPreparesThePipelinesTheFirstMade) {
    const std::vector<std::string> args = {"--max-frames", "5"};
    const ProgramResult first = run("window_boot_render.bin", args);
    EXPECT_EQ(first.code, 0) << first.err;
    // The scratch folder holds no cache yet, so the first run has nothing to prepare and prints no
    // such line. It must leave the file checked below for the second run.
    EXPECT_EQ(line_starting(first.out, "pipelines: "), "");
    EXPECT_TRUE(fs::exists(dir.path() / "data/korvid-recomp/korvid-recomp/pipeline_cache.bin"));

    const ProgramResult second = run("window_boot_render.bin", args);
    const std::string line = line_starting(second.out, "pipelines: ");
    EXPECT_NE(line, "") << second.out;
    unsigned count = 0;
    double ms = -1;
    // sscanf gives 2 only when both numbers were read; an empty line gives EOF instead. The time
    // is read to check the format, but its value is not compared, as it depends on the machine.
    EXPECT_EQ(std::sscanf(line.c_str(), "pipelines: %u prepared in %lf ms", &count, &ms), 2);
    EXPECT_GT(count, 0u);

    // The cache file from the runs before is still there, so a missing line shows that the
    // variable turns its use off.
    const ProgramResult off =
        run("window_boot_render.bin", args, {{"KORVID_NO_PIPELINE_CACHE", "1"}});
    EXPECT_EQ(line_starting(off.out, "pipelines: "), "") << off.out;
}

TEST_F(WindowRun, AResizedWindowGetsANewSwapchain) {
    // The pauses let the program make a swapchain for 800x500 before the next size arrives, as
    // both sizes are looked for below. At about 16.7 ms a frame, 100 frames take some 1.7 s, which
    // leaves room for the two pauses of 0.3 s.
    const ProgramResult r =
        run("window_boot_render.bin", {"--max-frames", "100"}, {{"KORVID_SWAPCHAIN_TRACE", "1"}},
            "sleep 0.3; xdotool windowsize \"$W\" 800 500; sleep 0.3; "
            "xdotool windowsize \"$W\" 640 360");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "swapchain: 800x500 (window 800x500)")) << r.err;
    EXPECT_TRUE(has_line(r.err, "swapchain: 640x360 (window 640x360)")) << r.err;
    EXPECT_TRUE(has_line(r.out, "stop: frame limit"));
}

TEST_F(WindowRun, APresentedScreenshotHoldsWhatTheWindowShowed) {
    const ProgramResult r =
        run("window_boot_picture.bin",
            {"--screenshot-presented", "--screenshot-at", "3", "--max-frames", "8"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(line_starting(r.out, "wrote screenshot-000.ppm: presented frame 3, guest frame "), "")
        << r.out;
    const std::vector<std::uint8_t> file = read_bytes(dir.path() / "screenshot-000.ppm");
    // With no --render-aspect the picture is 4:3: 720 * 4 / 3 = 960. The header is 15 bytes long,
    // and the size check has to be an ASSERT because the lines after it index into the file.
    const std::string header = "P6\n960 720\n255\n";
    ASSERT_EQ(file.size(), header.size() + 960 * 720 * 3);
    EXPECT_EQ(std::string(file.begin(), file.begin() + std::ptrdiff_t(header.size())), header);
    // The red square: 0xF800 read out with the low bits of each channel filled with ones.
    const std::size_t centre = header.size() + (360 * 960 + 480) * 3;
    EXPECT_EQ(file[centre], 0xFF);
    EXPECT_EQ(file[centre + 1], 0x03);
    EXPECT_EQ(file[centre + 2], 0x07);
}

TEST_F(WindowRun, AScreenshotHoldsTheFramebufferInVideoMemory) {
    const ProgramResult r =
        run("window_boot_picture.bin", {"--screenshot-at", "3", "--max-frames", "6"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::uint8_t> file = read_bytes(dir.path() / "screenshot-000.ppm");
    // 15 header bytes and 640 * 480 * 3 = 921600 bytes of pixels. In contrast to the presented
    // screenshot, the size is that of the guest's framebuffer and not of the window.
    ASSERT_EQ(file.size(), 921615u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 15), "P6\n640 480\n255\n");
    // Wrong pixels are counted and checked once, as an expectation inside the loop could report up
    // to 307200 failures.
    std::size_t mismatches = 0;
    for (std::uint32_t y = 0; y < 480; ++y)
        for (std::uint32_t x = 0; x < 640; ++x) {
            const auto want = pattern_pixel(x, y);
            const std::size_t at = 15 + (std::size_t(y) * 640 + x) * 3;
            if (file[at] != want[0] || file[at + 1] != want[1] || file[at + 2] != want[2])
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_TRUE(has_line(r.out, "window: last shown 640x480 RGB565 at 0x200000, stride +0"))
        << r.out;
}

TEST_F(WindowRun, ACaptureWritesItsFiveFiles) {
    const ProgramResult r =
        run("window_boot_render.bin", {"--capture-at", "4", "--max-frames", "8"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string line = line_starting(r.out, "captured ");
    // The braces are literal text in the program's message. The list has `ta` here; the capture of
    // the picture guest in the next test is announced without it.
    EXPECT_EQ(line.rfind("captured capture-000.{ppm,ta,vram,vram.regs,txt} at guest frame ", 0), 0u)
        << r.out;
    EXPECT_EQ(read_bytes(dir.path() / "capture-000.ppm").size(), 921615u);
    // One list start, two polygons of 4 and 3 vertices and the end: 10 units of 32 bytes.
    EXPECT_EQ(read_bytes(dir.path() / "capture-000.ta").size(), 320u);
    // 8 MiB of video memory, and below it 8 KiB for the registers.
    EXPECT_EQ(read_bytes(dir.path() / "capture-000.vram").size(), 8388608u);
    EXPECT_EQ(read_bytes(dir.path() / "capture-000.vram.regs").size(), 8192u);
    const std::string text = korvid::test::read_text(dir.path() / "capture-000.txt");
    EXPECT_NE(text.find("source: the renderer\n"), std::string::npos) << text;
    // The 320 bytes of the .ta file counted in words of 4 bytes.
    EXPECT_NE(text.find("parameter words: 80\n"), std::string::npos) << text;
}

TEST_F(WindowRun, HostKeysTakeShotsAndEscapeClosesTheWindow) {
    // 1200 frames last about 20 s, far longer than the script, so the run should end through
    // Escape and not at the limit. Each key is held for 0.2 s, about twelve frames, so that the
    // press is seen.
    const ProgramResult r =
        run("window_boot_picture.bin", {"--max-frames", "1200"}, {},
            "sleep 0.5; xdotool keydown F12; sleep 0.2; xdotool keyup F12; sleep 0.2; "
            "xdotool keydown F11; sleep 0.2; xdotool keyup F11; sleep 0.2; "
            "xdotool keydown Escape; sleep 0.2; xdotool keyup Escape");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(line_starting(r.out, "wrote screenshot-000.ppm: presented frame "), "") << r.out;
    EXPECT_NE(line_starting(r.out, "captured capture-000.{ppm,vram,vram.regs,txt} at guest "), "")
        << r.out;
    EXPECT_TRUE(fs::exists(dir.path() / "screenshot-000.ppm"));
    EXPECT_TRUE(fs::exists(dir.path() / "capture-000.vram"));
    EXPECT_TRUE(has_line(r.out, "stop: the window was closed")) << r.out;
}

TEST_F(WindowRun, TheEscapeThatClosesTheBindingsScreenDoesNotQuit) {
    const ProgramResult r =
        run("window_boot_picture.bin", {"--max-frames", "1200"}, {},
            "sleep 0.3; xdotool keydown F1; sleep 0.2; xdotool keyup F1; sleep 0.3; "
            "xdotool keydown Escape; sleep 0.2; xdotool keyup Escape; sleep 0.5; "
            "xdotool keydown F12; sleep 0.2; xdotool keyup F12; sleep 0.2; "
            "xdotool keydown Escape; sleep 0.2; xdotool keyup Escape");
    EXPECT_EQ(r.code, 0) << r.err;
    // The run went on after the first Escape: the screenshot came between the two.
    EXPECT_NE(line_starting(r.out, "wrote screenshot-000.ppm"), "") << r.out;
    // The stop reason shows that the second Escape, sent with the bindings screen closed, still
    // quits.
    EXPECT_TRUE(has_line(r.out, "stop: the window was closed")) << r.out;
}

TEST_F(WindowRun, InterpolatedFramesArePresentedBetweenRenders) {
    const ProgramResult r = run("window_boot_render.bin", {"--interpolate", "--max-frames", "20"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string line = line_starting(r.out, "interpolation: ");
    unsigned long long drawn = 0, presented = 0;
    // This is an ASSERT because the counters stay 0 when the line is absent, and the checks below
    // would then fail without showing the output.
    ASSERT_EQ(std::sscanf(line.c_str(), "interpolation: %llu blended frames drawn, %llu presented",
                          &drawn, &presented),
              2)
        << r.out;
    EXPECT_GT(drawn, 0u);
    EXPECT_GT(presented, 0u);
}

TEST_F(WindowRun, ThrottledFramesArePacedToTheGuestsClock) {
    const ProgramResult paced = run("window_boot_picture.bin", {"--max-frames", "30"});
    const std::string line = line_starting(paced.out, "pacing: ");
    double mean = 0, p50 = 0;
    unsigned frames = 0;
    ASSERT_EQ(
        std::sscanf(line.c_str(), "pacing: %u frames, mean %lf ms, p50 %lf", &frames, &mean, &p50),
        3)
        << paced.out;
    EXPECT_GE(frames, 10u);
    // The guest's 525 lines at 27 MHz: 16.68 ms. A machine busy with other work makes frames
    // late, never early; the first frames, which make the pipelines and the first swapchain
    // images, take longer.
    EXPECT_GE(p50, 15.5);
    EXPECT_LE(p50, 25.0);
    EXPECT_GE(mean, 15.5);
    EXPECT_LE(mean, 30.0);

    const ProgramResult free =
        run("window_boot_picture.bin", {"--max-frames", "12", "--unthrottled"});
    // The search is for the middle of the pacing message in all lines, so it would be found under
    // another prefix too.
    for (const std::string& l : lines_of(free.out))
        EXPECT_EQ(l.find(" frames, mean "), std::string::npos) << l;
}

TEST_F(WindowRun, AnExtensionsPauseHoldsTheGuest) {
    const ProgramResult r =
        run("window_boot_picture.bin", {"--max-frames", "12"}, {{"KORVID_TEST_PAUSE_AT", "5"}});
    EXPECT_EQ(r.code, 0) << r.err;
    // The lines are kept in order because "resumed" has to come directly after the pause, which
    // `has_line` could not tell.
    const std::vector<std::string> lines = lines_of(r.out);
    const auto paused = std::find(lines.begin(), lines.end(), "paused by an extension at frame 5");
    ASSERT_NE(paused, lines.end()) << r.out;
    EXPECT_EQ(*(paused + 1), "resumed");
}

TEST_F(WindowRun, AnOverlayExtensionTakesEscape) {
    // Without the overlay this key press ends the run, as the Escape tests above show. Here the 90
    // frames, about 1.5 s, have to run out although the key was pressed.
    const ProgramResult r =
        run("window_boot_picture.bin", {"--max-frames", "90"}, {{"KORVID_TEST_OVERLAY", "1"}},
            "sleep 0.3; xdotool keydown Escape; sleep 0.2; xdotool keyup "
            "Escape");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out,
                         "Escape or a pad's select button opens the menu (an overlay "
                         "may take F1: lanterix's HUD editor)"))
        << r.out;
    EXPECT_TRUE(has_line(r.out, "stop: frame limit")) << r.out;
}

// The boot leaves the guest's modes (round toward zero, denormals flushed) on the thread that
// runs it; every extension call reaches the extension under the host's modes all the same, with
// a game thread and without one.
TEST_F(WindowRun, ExtensionsAreCalledUnderTheHostsFloatingPointModes) {
    for (const char* single_thread : {"0", "1"}) {
        SCOPED_TRACE(std::string("KORVID_SINGLE_THREAD=") + single_thread);
        // The pause and the key press are there so that the operations for pausing and for events
        // have a reason to be called.
        const ProgramResult r = run("window_boot_render.bin", {"--max-frames", "90"},
                                    {{"KORVID_TEST_FP_MODES", "1"},
                                     {"KORVID_TEST_PAUSE_AT", "5"},
                                     {"KORVID_SINGLE_THREAD", single_thread}},
                                    "sleep 0.3; xdotool key a");
        EXPECT_EQ(r.code, 0) << r.err;
        for (const char* operation :
             {"on_start", "on_frame", "on_render", "on_stop", "wants_overlay", "handle_event",
              "overlay_visible", "wants_pause", "tick_paused", "overlay_image", "draw_overlay"}) {
            // The space after "called" ends the operation's name, so a longer name with the same
            // beginning cannot match.
            const std::string line =
                line_starting(r.out, "window test: " + std::string(operation) + " called ");
            // The text fixes the second number, the calls made under the guest's modes, at 0. An
            // operation without a line gives an empty string and fails as well.
            EXPECT_NE(line.find(" times, 0 under the guest's modes"), std::string::npos)
                << operation << ": " << line << "\n"
                << r.out;
        }
    }
}

TEST_F(WindowRun, TheDxgiPathIsNotThereWithoutAWindowHandle) {
    // The path is asked for once by option and once by environment variable. Both runs have to say
    // why DXGI is not used, go on with Vulkan and exit with 0.
    for (const auto& [args, env] : std::vector<
             std::pair<std::vector<std::string>, std::vector<std::pair<std::string, std::string>>>>{
             {{"--present-path", "dxgi"}, {}}, {{}, {{"KORVID_PRESENT_PATH", "dxgi"}}}}) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--max-frames", "3"});
        const ProgramResult r = run("window_boot_picture.bin", a, env);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(has_line(r.err, "window: not presenting through DXGI: no HWND")) << r.err;
        EXPECT_TRUE(has_line(r.out, "window: presenting through Vulkan swapchain")) << r.out;
    }
}

TEST_F(WindowRun, TheTestDiscsScreenshotHoldsItsFramebuffer) {
    const std::string vram = (dir.path() / "vram.bin").string();
    // This program needs its own configuration and disc, so the command is built here and not by
    // `run`. Passing the result through `checked` keeps the rule that a validation message fails
    // the test.
    const std::vector<std::string> command = {TESTDISC_PROGRAM,  "--interpret",
                                              "--window",        "--validation",
                                              "--config",        TESTDISC_CONFIG,
                                              "--disc",          TESTDISC_IMAGE,
                                              "--vmu",           (dir.path() / "card.bin").string(),
                                              "--screenshot-at", "60",
                                              "--max-frames",    "70",
                                              "--dump-vram",     vram};
    const ProgramResult r =
        checked(run_command(command, run_environment(dir.path()), dir.path().string()));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("FAIL "), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "window: last shown 640x480 RGB565 at 0x400000, stride +0"))
        << r.out;
    // The test card in video memory, read out with the low bits of each channel set.
    const std::vector<std::uint8_t> memory = read_bytes(vram);
    const std::vector<std::uint8_t> shot = read_bytes(dir.path() / "screenshot-000.ppm");
    // The loop below reads up to 0x400000 + 614400 in the memory dump and to the end of the
    // screenshot, so both sizes are settled first.
    ASSERT_EQ(memory.size(), 8388608u);
    ASSERT_EQ(shot.size(), 921615u);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < 640 * 480; ++i) {
        // The low byte comes first. With a stride of +0 the rows follow each other without a gap,
        // so one index runs through the picture in both buffers.
        const std::uint32_t p = memory[0x400000 + 2 * i] | memory[0x400000 + 2 * i + 1] << 8;
        const std::uint8_t want[3] = {std::uint8_t((p >> 11 & 31) << 3 | 7),
                                      std::uint8_t((p >> 5 & 63) << 2 | 3),
                                      std::uint8_t((p & 31) << 3 | 7)};
        // Channels are counted here, not pixels, so one wrong pixel can add up to 3.
        for (int c = 0; c < 3; ++c)
            if (shot[15 + 3 * i + std::size_t(c)] != want[c]) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
    // A red square in the middle of colour bars shows that the card is not empty.
    const std::size_t centre = 15 + (240 * 640 + 320) * 3;
    EXPECT_EQ(shot[centre], 0xFF);
    EXPECT_EQ(shot[15 + (100 * 640 + 100) * 3 + 2], 0x07);  // the yellow bar: no blue
}

}  // namespace
