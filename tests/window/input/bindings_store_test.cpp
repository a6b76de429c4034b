/*
 * Checks loading and saving of the bindings file together with the exact text the user sees for
 * it. A test prepares a path in a scratch directory, runs one load or save while both output
 * streams are captured, then compares the returned bindings, the streams and sometimes the file on
 * disk. Successful loads and saves report on stdout, while warnings and failures go to stderr. A
 * failed load still returns the defaults, and a failed save must leave the earlier file as it was.
 */
#include "window/input/bindings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/files/scratch.h"
#include "window/input/bindings_file.h"

namespace korvid::input {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

struct Output {
    std::string out, err;
};

// Runs f with both streams redirected and returns what it wrote to them. GoogleTest allows one
// active capture per stream, so calls must not be nested.
template <typename F>
Output captured(F f) {
    CaptureStdout();
    CaptureStderr();
    f();
    Output o;
    o.err = GetCapturedStderr();
    o.out = GetCapturedStdout();
    return o;
}

TEST(BindingsStore, NoFileMeansTheDefaultsSilently) {
    test::ScratchDir dir;
    // An empty path and a path with nothing behind it both count as a normal first run, so neither
    // prints a line.
    const std::string paths[] = {std::string(), dir.file("missing.txt")};
    for (const std::string& path : paths) {
        Bindings b;
        const Output o = captured([&] { b = load_bindings_file(path); });
        EXPECT_EQ(b, default_bindings());
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
    }
}

TEST(BindingsStore, LoadPrintsTheWarningsThenThePath) {
    test::ScratchDir dir;
    const std::string path = dir.file("bindings.txt");
    test::write_text(path, "deadzone = 10\nhello\n[keyboard]\nq = key:Q\n");
    Bindings b;
    const Output o = captured([&] { b = load_bindings_file(path); });
    EXPECT_EQ(b.deadzone, 10);
    EXPECT_EQ(o.err, path + ":\nline 2: not a setting\nline 4: unknown control q\n");
    EXPECT_EQ(o.out, "bindings: " + path + "\n");

    // What write_bindings produces must load without a single warning, leaving just the path line
    // on stdout.
    test::write_text(path, write_bindings(default_bindings()));
    const Output clean = captured([&] { load_bindings_file(path); });
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(clean.out, "bindings: " + path + "\n");
}

// A path that is there but gives no bindings file: the defaults and one line naming it and the
// reason, never an exception (a directory used to abort every windowed run).
TEST(BindingsStore, AnUnreadablePathGivesTheDefaultsWithOneLine) {
    test::ScratchDir dir;
    const std::string folder = dir.file("bindings.txt");
    std::filesystem::create_directory(folder);
    const std::string large = dir.file("large.txt");
    // The valid first line is 14 bytes and the padding is 1,048,576, so the file passes the limit
    // by 14. Its deadzone of 10 must not leak into the result, which has to equal the defaults.
    test::write_text(large, "deadzone = 10\n" + std::string(1 << 20, '#'));
    // /dev/zero never ends, so reading has to stop at the limit and not wait for the end of the
    // file.
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {{folder, "Is a directory"},
                 {large, "larger than 1 MB"},
                 {"/dev/zero", "larger than 1 MB"}};
    for (const auto& c : cases) {
        Bindings b;
        const Output o = captured([&] { b = load_bindings_file(c.path); });
        EXPECT_EQ(b, default_bindings()) << c.path;
        EXPECT_EQ(o.out, "") << c.path;
        EXPECT_EQ(o.err, "cannot read the bindings from " + c.path + " (" + c.reason +
                             "); using the defaults\n");
    }
}

// The file's bytes reach the terminal only escaped, in the warnings and in the path.
TEST(BindingsStore, WarningsShowTheFilesControlBytesEscaped) {
    test::ScratchDir dir;
    const std::string path = dir.file("bind\x1bings.txt");
    test::write_text(path, "\x1b[31mred = 1\n[keyboard]\na = key\x07\n");
    const Output o = captured([&] { load_bindings_file(path); });
    // The doubled backslash makes this the four visible characters that stand for the one escape
    // byte in the real name.
    const std::string shown = dir.file("bind\\x1bings.txt");
    EXPECT_EQ(o.err, shown +
                         ":\nline 1: unknown setting \\x1b[31mred\nline 3: cannot read binding "
                         "key\\x07\n");
    EXPECT_EQ(o.out, "bindings: " + shown + "\n");
}

TEST(BindingsStore, SaveSaysWhereOrWhyNot) {
    test::ScratchDir dir;
    const std::string path = dir.file("bindings.txt");
    Bindings b = default_bindings();
    b.deadzone = 55;

    // With no path the change lives for this run, and that is reported on stdout as a notice, not
    // as an error.
    Output o = captured([&] { save_edited_bindings("", b); });
    EXPECT_EQ(o.out, "bindings changed for this run only: no file to save them in\n");

    o = captured([&] { save_edited_bindings(path, b); });
    EXPECT_EQ(o.out, "bindings saved to " + path + "\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(load_bindings_file(path).deadzone, 55);

    // A directory where the temporary file goes: the old file stays and the line says why.
    const std::string before = test::read_text(path);
    std::filesystem::create_directory(path + ".tmp");
    b.deadzone = 65;
    o = captured([&] { save_edited_bindings(path, b); });
    EXPECT_EQ(o.out, "");
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    // The reason in the brackets comes from the system and is checked loosely, by the temporary
    // file's name.
    EXPECT_EQ(o.err.rfind("cannot write the bindings to " + path + " (", 0), 0u) << o.err;
    EXPECT_NE(o.err.find("bindings.txt.tmp"), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1);
    // The file still holds the deadzone of 55 from the first save, byte for byte, and not the 65
    // that failed.
    EXPECT_EQ(test::read_text(path), before);
}

}  // namespace
}  // namespace korvid::input
