// The launcher of the test disc's program, each run under an X server of its own: screenshot
// mode with its files, sizes and failures, the draft that is never saved, scripts that move,
// start the game or run out, a quit request, and the disc chosen through a stand-in zenity or,
// with no dialog program at all, through the launcher's own chooser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "png/png.h"
#include "tests/app/subprocess.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"

namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

// The image files made by the build, which the tests read or copy and don't change.
const fs::path kImages = fs::path(KORVID_BINARY_DIR) / "tests/testdisc/disc";

// Runs the built program as a child process and judges it by exit code, output and the files it
// leaves. Settings and per-user data live in the test's scratch folder, so a run neither sees nor
// changes those of the person running the tests.
class LauncherProgram : public testing::Test {
protected:
    // Makes the folder but not the settings file: without save_disc() a run starts with no
    // settings at all, which one test relies on to see that nothing was written.
    LauncherProgram() { fs::create_directories(settings.parent_path()); }

    // The program under its own display, with the test's settings and `env`; `wrap` goes
    // between the display and the program (env or sh).
    ProgramResult run(std::vector<std::string> args, Env env = {},
                      std::vector<std::string> wrap = {}) {
        // The order is display wrapper, `wrap`, program, --config with its file, then `args`. For
        // example, a wrap of "/usr/bin/env PATH=x" changes PATH for the launcher but not for the
        // wrapper that provides its display.
        std::vector<std::string> command{TESTDISC_DISPLAY};
        command.insert(command.end(), wrap.begin(), wrap.end());
        command.push_back(LAUNCHER_PROGRAM);
        command.push_back("--config");
        command.push_back(TESTDISC_CONFIG);
        command.insert(command.end(), args.begin(), args.end());
        env.push_back({"LANTERIX_SETTINGS", settings.string()});
        // The Controls tab's bindings file lies in SDL's per-user folder: the test's own.
        env.push_back({"XDG_DATA_HOME", (dir.path() / "data").string()});
        // Turns off the leak report of a build with AddressSanitizer, which could otherwise fail
        // the run and add to the error output. Other builds ignore it.
        env.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
        return run_command(command, env);
    }
    // Replaces the whole settings file with one line. The image need not exist; some tests name a
    // missing file on purpose to give the launcher a folder but no disc.
    void save_disc(const fs::path& image) {
        korvid::test::write_text(settings, "disc = " + image.string() + "\n");
    }
    // A folder holding a copy of the test disc as a .gdi with its tracks.
    fs::path image_folder() {
        // Holds disc.gdi as its single image, unlike the build's folder with its disc.cue beside
        // it, so the launcher's chooser has just one file to offer.
        const fs::path folder = dir.path() / "images";
        fs::create_directories(folder);
        for (const char* file : {"disc.gdi", "track01.bin", "track02.raw", "track03.bin"}) {
            fs::copy_file(kImages / file, folder / file, fs::copy_options::overwrite_existing);
        }
        return folder;
    }

    korvid::test::ScratchDir dir{"launcher-program"};
    // Needs `dir`, so it has to stay declared after it.
    fs::path settings = dir.path() / "user" / "settings.ini";
};

// A failed read is reported but doesn't stop the test; the caller gets an empty image, whose size
// then fails its checks as well.
PngImage read_png(const fs::path& path) {
    PngImage image;
    std::string error;
    EXPECT_TRUE(png_read_rgba(path, image, &error)) << path << ": " << error;
    return image;
}

// Without --launcher-screen each screen gets a file of its own, with the screen's name put before
// the extension: m.png becomes m-launcher.png, m-settings-general.png and so on.
TEST_F(LauncherProgram, ScreenshotModeWritesEveryScreen) {
    save_disc(kImages / "disc.gdi");
    const ProgramResult r = run({"--launcher-screenshot", (dir.path() / "m.png").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    std::string expected;
    for (const char* screen : {"launcher", "settings-general", "settings-controls",
                               "settings-graphics", "settings-sound", "settings-mods"}) {
        const fs::path file = dir.path() / (std::string("m-") + screen + ".png");
        // The expected output is built in the order of the list, so the comparison at the end also
        // fixes the order of the screens and that nothing else is printed.
        expected += "launcher: wrote " + file.string() + "\n";
        const PngImage image = read_png(file);
        EXPECT_EQ(image.width, 1280u) << screen;
        EXPECT_EQ(image.height, 720u) << screen;
        size_t translucent = 0;
        // The alpha is the top byte of a pixel; any value other than 255 means the page let the
        // background through into the picture.
        for (const uint32_t pixel : image.pixels) translucent += (pixel >> 24) != 255;
        EXPECT_EQ(translucent, 0u) << screen;
    }
    EXPECT_EQ(r.out, expected);
}

TEST_F(LauncherProgram, AScreenWritesExactlyTheFileNamed) {
    // The name has no extension on purpose: with one screen chosen the path is used as it stands,
    // with no screen name and no ".png" added.
    const fs::path shot = dir.path() / "shots" / "general";
    fs::create_directories(shot.parent_path());
    const ProgramResult r =
        run({"--launcher-screenshot", shot.string(), "--launcher-screen", "settings/general"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "launcher: wrote " + shot.string() + "\n");
    // Lists the whole folder, so an additional file would fail the test as surely as a missing
    // one.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(shot.parent_path())) {
        files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"general"});
}

// With all screens asked for, the screen's name is simply added at the end when there is no
// extension to put it before.
TEST_F(LauncherProgram, AShotWithoutAnExtensionNamesItsScreensWithoutOne) {
    const ProgramResult r = run({"--launcher-screenshot", (dir.path() / "shot").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir.path() / "shot-launcher"));
    EXPECT_TRUE(fs::exists(dir.path() / "shot-settings-sound"));
}

// One --launcher-size value and the picture size it must lead to.
struct SizeRow {
    const char* name;
    const char* size;  // --launcher-size
    uint32_t width, height;
};

// GoogleTest finds this by its name and prints the row's name when a test fails, in place of the
// struct's raw bytes.
void PrintTo(const SizeRow& row, std::ostream* os) {
    *os << row.name;
}

class LauncherSize : public LauncherProgram, public testing::WithParamInterface<SizeRow> {};

TEST_P(LauncherSize, SizesTheScreenshots) {
    const fs::path shot = dir.path() / "size.png";
    const ProgramResult r = run({"--launcher-screenshot", shot.string(), "--launcher-screen",
                                 "launcher", "--launcher-size", GetParam().size});
    EXPECT_EQ(r.code, 0) << r.err;
    const PngImage image = read_png(shot);
    EXPECT_EQ(image.width, GetParam().width);
    EXPECT_EQ(image.height, GetParam().height);
}

// Width and height are limited separately, to 640 to 7680 and 360 to 4320. So "100x100000" has its
// width raised to 640 and its height cut to 4320, without keeping the proportions. A text without
// an "x" is no size, and the default of 1280 by 720 stands.
INSTANTIATE_TEST_SUITE_P(Sizes, LauncherSize,
                         testing::Values(SizeRow{"smallest", "640x360", 640, 360},
                                         SizeRow{"too small and too tall", "100x100000", 640, 4320},
                                         SizeRow{"too wide and too low", "9000x10", 7680, 360},
                                         SizeRow{"without an x", "1600", 1280, 720}),
                         korvid::test::RowName{});

// The folder "missing" is not created by the launcher. The run ends with code 1, names the first
// screen's file in its error, and reports no file as written.
TEST_F(LauncherProgram, AnUnwritableFolderIsAnError) {
    const fs::path shot = dir.path() / "missing" / "m.png";
    const ProgramResult r = run({"--launcher-screenshot", shot.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("launcher: cannot write " +
                         (dir.path() / "missing" / "m-launcher.png").string() + "\n"),
              std::string::npos)
        << r.err;
}

// The draft changes a setting for the picture alone. The file is compared as a whole before and
// after, so even a rewrite with the same values in another form would be noticed.
TEST_F(LauncherProgram, ADraftLeavesTheSettingsFileAlone) {
    save_disc(kImages / "disc.gdi");
    const std::string before = korvid::test::read_text(settings);
    const ProgramResult r = run({"--launcher-screenshot", (dir.path() / "g.png").string(),
                                 "--launcher-screen", "settings/general"},
                                {{"LANTERIX_LAUNCHER_DRAFT", "scale=3"}});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(korvid::test::read_text(settings), before);
}

TEST_F(LauncherProgram, AScriptThatRunsOutQuits) {
    save_disc(kImages / "disc.gdi");
    // The focus starts on l-start, so the two moves lead to l-controls and l-settings. Neither
    // ends the launcher, which therefore quits by itself once the script is over, and does so with
    // exit code 0.
    const ProgramResult r = run({"--launcher"}, {{"LANTERIX_LAUNCHER_KEYS", "down,down"}});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "launcher: key down         -> launcher, focus l-controls\n"
              "launcher: key down         -> launcher, focus l-settings\n"
              "launcher: script finished without an outcome; quitting\n");
}

TEST_F(LauncherProgram, AScriptTakesShotsOfTheWindow) {
    const fs::path shot = dir.path() / "s.png";
    // A shot into a folder that doesn't exist: in a script this gives a message on the error
    // output but neither stops the script nor changes the exit code, unlike in screenshot mode.
    const fs::path lost = dir.path() / "missing" / "s.png";
    const ProgramResult r =
        run({"--launcher"},
            {{"LANTERIX_LAUNCHER_KEYS", "shot:" + shot.string() + ",shot:" + lost.string()}});
    EXPECT_EQ(r.code, 0) << r.err;
    // The "wrote" line stands before its step's own line, because a step is reported after it was
    // carried out. The lost shot has the step's line alone.
    EXPECT_EQ(r.out, "launcher: wrote " + shot.string() + "\nlauncher: key shot:" + shot.string() +
                         " -> launcher, focus l-start\nlauncher: key shot:" + lost.string() +
                         " -> launcher, focus l-start\n"
                         "launcher: script finished without an outcome; quitting\n");
    EXPECT_NE(r.err.find("launcher: cannot write " + lost.string() + "\n"), std::string::npos)
        << r.err;
    const PngImage image = read_png(shot);
    EXPECT_EQ(image.width, 1280u);
    EXPECT_EQ(image.height, 720u);
}

TEST_F(LauncherProgram, StartGameStartsTheGame) {
    save_disc(kImages / "disc.gdi");
    // The frame limit makes the game end by itself, and the memory card file goes to the scratch
    // folder so that no card is left elsewhere.
    const ProgramResult r = run({"--launcher", "--interpret", "--no-audio", "--max-frames", "60",
                                 "--vmu", (dir.path() / "card.bin").string()},
                                {{"LANTERIX_LAUNCHER_KEYS", "click:l-start"}});
    EXPECT_EQ(r.code, 0) << r.err;
    const size_t start = r.out.find("launcher: start game\n");
    // Must be the very first output. ASSERT is used here and below, since the later search starts
    // from a position that has to exist.
    ASSERT_EQ(start, 0u) << r.out;
    const size_t serial = r.out.find("serial output (");
    ASSERT_NE(serial, std::string::npos) << r.out;
    // Searches from the serial heading onwards, so the line counts only as output of the game's
    // own program, which shows that it was really started.
    EXPECT_NE(r.out.find("PASS ip.bin loaded at 0x8c008000\n", serial), std::string::npos);
}

// SDL turns the termination signal into a quit request: the launcher ends and the game does
// not start.
TEST_F(LauncherProgram, AQuitRequestEndsWithoutStarting) {
    save_disc(kImages / "disc.gdi");
    // The shell starts the launcher in the background and waits with xdotool until its window,
    // named Tovask, is there, so the signal doesn't arrive before the launcher is running. The
    // final `wait` makes the launcher's exit code that of the shell, and so the code checked
    // below.
    const std::string line = std::string(LAUNCHER_PROGRAM) + " --config " + TESTDISC_CONFIG +
                             " --launcher --interpret & pid=$!; xdotool search --sync --name "
                             "Tovask >/dev/null; kill -TERM $pid; wait $pid";
    // Doesn't go through run(), since the program has to be started by the shell line; the
    // settings path and the sanitizer option are therefore passed here again.
    const ProgramResult r =
        run_command({TESTDISC_DISPLAY, "/bin/sh", "-c", line},
                    {{"LANTERIX_SETTINGS", settings.string()}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("launcher: start game"), std::string::npos);
    EXPECT_EQ(r.out.find("serial output"), std::string::npos);
}

class StandInZenity : public LauncherProgram {
protected:
    // A zenity that keeps its arguments and answers with `answer` and `status`.
    std::vector<std::string> zenity(const std::string& answer, int status) {
        const fs::path bin = dir.path() / "bin";
        fs::create_directories(bin);
        korvid::test::write_text(bin / "zenity",
                                 "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                     (dir.path() / "zenity.args").string() + "'\nprintf '%s\\n' '" +
                                     answer + "'\nexit " + std::to_string(status) + "\n");
        fs::permissions(bin / "zenity", fs::perms::owner_all);
        return {"/usr/bin/env", "PATH=" + bin.string() + ":" + std::getenv("PATH")};
    }
};

TEST_F(StandInZenity, TheChosenImageIsCheckedAndSaved) {
    const fs::path old = dir.path() / "old";
    fs::create_directories(old);
    // The folder exists but the image in it doesn't. So l-start asks for a disc and doesn't start
    // a game, and the dialog still has a folder to begin in.
    save_disc(old / "gone.gdi");
    const fs::path image = kImages / "disc.cue";
    // The "wait" step after the click keeps the script going while the dialog's answer comes in
    // and the image is checked.
    const ProgramResult r = run({"--launcher"}, {{"LANTERIX_LAUNCHER_KEYS", "click:l-start,wait"}},
                                zenity(image.string(), 0));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("launcher: disc loaded: " + image.string() + "\n"), std::string::npos)
        << r.out;
    // The newline before "disc" matters: the file written above begins with its disc line, so a
    // match proves that the launcher rewrote the file.
    EXPECT_NE(korvid::test::read_text(settings).find("\ndisc = " + image.string() + "\n"),
              std::string::npos);
    const std::string args = korvid::test::read_text(dir.path() / "zenity.args");
    // Searching backwards from position 0 can match only at the start, so this checks the first
    // two arguments and leaves the filters to the dialog's own test.
    EXPECT_EQ(args.rfind("--file-selection\n--filename=" + old.string() + "/\n", 0), 0u) << args;
}

TEST_F(StandInZenity, ACancelledDialogChangesNothing) {
    // No disc is saved before this run, so the settings file doesn't exist and must not come into
    // being through a cancelled dialog.
    const ProgramResult r =
        run({"--launcher"}, {{"LANTERIX_LAUNCHER_KEYS", "click:l-start,wait"}}, zenity("", 1));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("launcher: disc"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(settings));
    // Guards against a pass for the wrong reason: without this, a launcher that never asked for a
    // disc would meet the other checks too.
    EXPECT_TRUE(fs::exists(dir.path() / "zenity.args")) << "the dialog was shown";
}

TEST_F(LauncherProgram, WithoutADialogProgramTheChooserPicksWithKeys) {
    const fs::path folder = image_folder();
    save_disc(folder / "gone.gdi");
    // PATH names a folder that doesn't exist, so no dialog program is found and the chooser opens
    // on the images folder. Its list is ".." and "disc.gdi", as the track files aren't listed, and
    // the focus starts on the second, so a single enter picks the image.
    const ProgramResult r = run({"--launcher"}, {{"LANTERIX_LAUNCHER_KEYS", "click:l-start,enter"}},
                                {"/usr/bin/env", "PATH=" + (dir.path() / "nothing").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("launcher: disc loaded: " + (folder / "disc.gdi").string() + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(
        korvid::test::read_text(settings).find("\ndisc = " + (folder / "disc.gdi").string() + "\n"),
        std::string::npos);
}

}  // namespace
