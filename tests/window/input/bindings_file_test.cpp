/*
 * Checks the text form of the bindings in both directions. Writing is compared with a stored file,
 * parsing is checked by a table of short texts, and a round trip ties the two together. Parsing
 * starts from the defaults and changes only what the text sets, so the expected value of a table
 * case is the defaults plus one small change. The last tests save to a real folder and check what
 * remains there after success and after failure.
 */
#include "window/input/bindings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/files/scratch.h"

namespace korvid::input {
namespace {

// KORVID_SOURCE_DIR has to be defined by the build as a string literal; the path then does not
// depend on the working directory.
const std::string golden_path =
    std::string(KORVID_SOURCE_DIR) + "/tests/window/input/golden/default_bindings.txt";

// The 1 is the direction, which matters for an axis: rightx- is read as -1. Keys use 1 throughout.
Binding key(const char* name) {
    return Binding{BindingKind::key, name, 1};
}

// The golden file is written by hand from the file format's definition, not by this writer.
TEST(BindingsFile, DefaultsMatchTheGoldenFile) {
    const std::string golden = test::read_text(golden_path);
    // The size is checked first, so a damaged golden file stops the test with its path before a
    // long text comparison.
    ASSERT_EQ(golden.size(), 848u) << golden_path;
    EXPECT_EQ(write_bindings(default_bindings()), golden);
}

// The name becomes part of the GoogleTest name, so it must be unique and made of letters and
// digits. A null change means that the text leaves the defaults as they are.
struct ParseCase {
    const char* name;
    const char* text;
    std::function<void(Bindings&)> change;  // what the text changes in the defaults
    const char* warnings;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseBindings : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseBindings, ValuesAndWarnings) {
    const ParseCase& c = GetParam();
    Bindings expected = default_bindings();
    // Calling an empty std::function throws std::bad_function_call, so cases without a change have
    // to skip it.
    if (c.change) c.change(expected);
    std::string warnings;
    const Bindings got = parse_bindings(c.text, &warnings);
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(got, expected) << write_bindings(got);
    // The warnings pointer is optional, and leaving it out must not alter the parsed value.
    EXPECT_EQ(parse_bindings(c.text, nullptr), expected);
}

// A line that cannot be used gives a warning with its number, counted from 1, and parsing goes on.
// Numbers out of range are clamped silently, so a dead zone of 95 becomes 90. 99999999999 does not
// fit in 32 bits and is refused with a warning, leaving the default. Trailing text after digits is
// ignored, so 35abc reads as 35. For switches only 0 means off, so both "false" and "no" turn a
// setting on. Section headers do not limit the plain settings: deadzone is read even under an
// unknown section.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseBindings,
    ::testing::Values(
        ParseCase{"Empty", "", nullptr, ""},
        ParseCase{"CommentsAndBlankLines", "# x\n\n   \n\t# y", nullptr, ""},
        ParseCase{"NotASetting", "# one\n\nbogus\n", nullptr, "line 3: not a setting\n"},
        ParseCase{"LoneBrackets", "[\n]\n", nullptr,
                  "line 1: not a setting\nline 2: not a setting\n"},
        ParseCase{"EmptySlot",
                  "[keyboard]\na =", [](Bindings& b) { b.keyboard[PadControl::a] = {}; }, ""},
        ParseCase{"BindingOutsideASection", "a = key:Z\n", nullptr, "line 1: unknown setting a\n"},
        ParseCase{"UnknownSectionReadsSettings", "[mouse]\na = key:Z\ndeadzone = 40\n",
                  [](Bindings& b) { b.deadzone = 40; },
                  "line 1: unknown section [mouse]\nline 2: unknown setting a\n"},
        ParseCase{"EmptySectionName", "[ ]\n", nullptr, "line 1: unknown section []\n"},
        ParseCase{"HeaderIsTrimmed", "[  keyboard ]\nb = key:B\n",
                  [](Bindings& b) { b.keyboard[PadControl::b] = key("B"); }, ""},
        ParseCase{"HeaderBeforeEquals", "[a=b]\n", nullptr, "line 1: unknown section [a=b]\n"},
        ParseCase{"DeadZoneAboveRange", "deadzone = 95", [](Bindings& b) { b.deadzone = 90; }, ""},
        ParseCase{"DeadZoneBelowRange", "deadzone = -5", [](Bindings& b) { b.deadzone = 0; }, ""},
        ParseCase{"DeadZoneTrailingText", "deadzone = 35abc", [](Bindings& b) { b.deadzone = 35; },
                  ""},
        ParseCase{"DeadZoneNoDigits", "deadzone = abc", nullptr,
                  "line 1: deadzone is not a number: abc\n"},
        ParseCase{"DeadZoneBeyond32Bits", "deadzone = 99999999999", nullptr,
                  "line 1: deadzone is not a number: 99999999999\n"},
        ParseCase{"DeadZoneEmpty", "deadzone =", nullptr, "line 1: deadzone is not a number: \n"},
        ParseCase{"SensitivityBelowRange", "mouse_sensitivity = 0",
                  [](Bindings& b) { b.mouse_sensitivity = 1; }, ""},
        ParseCase{"SensitivityAboveRange", "mouse_sensitivity = +500",
                  [](Bindings& b) { b.mouse_sensitivity = 100; }, ""},
        ParseCase{"SensitivityNoDigits", "mouse_sensitivity = -", nullptr,
                  "line 1: mouse_sensitivity is not a number: -\n"},
        ParseCase{"OnlyZeroIsOff", "trigger_ramp = false\nmouse_aim = no",
                  [](Bindings& b) { b.mouse_aim = true; }, ""},
        ParseCase{"ZeroTurnsOff", "trigger_ramp = 0\nmouse_aim = 0",
                  [](Bindings& b) { b.trigger_ramp = false; }, ""},
        ParseCase{"EmptyTurnsOn", "mouse_aim =", [](Bindings& b) { b.mouse_aim = true; }, ""},
        ParseCase{"VersionIsIgnored", "version = 7.5 beta", nullptr, ""},
        ParseCase{"UnknownSetting", "mouse_aim = 1\nspeed = 3\n",
                  [](Bindings& b) { b.mouse_aim = true; }, "line 2: unknown setting speed\n"},
        ParseCase{"SecondSlot", "[keyboard]\na.2 = mouse:left",
                  [](Bindings& b) {
                      // The suffix .2 selects the second slot, and the first slot keeps its
                      // default.
                      b.keyboard_second[PadControl::a] = {BindingKind::mouse, "left", 1};
                  },
                  ""},
        ParseCase{"SuffixAlone", "[keyboard]\n.2 = key:Z", nullptr, "line 2: unknown control .2\n"},
        ParseCase{"OtherSuffix", "[gamepad]\na.3 = button:a", nullptr,
                  "line 2: unknown control a.3\n"},
        ParseCase{"ControlKeysAreCaseSensitive", "[gamepad]\nA = button:b", nullptr,
                  "line 2: unknown control A\n"},
        ParseCase{"UnreadableBindingKeepsTheSlot", "[keyboard]\na = key:P\na = P\n",
                  [](Bindings& b) { b.keyboard[PadControl::a] = key("P"); },
                  "line 3: cannot read binding P\n"},
        ParseCase{"KindIsNotComparedWithTheSection", "[gamepad]\nx = key:Space",
                  [](Bindings& b) { b.gamepad[PadControl::x] = key("Space"); }, ""},
        ParseCase{"LaterSectionsOverwrite",
                  "[keyboard]\ny = key:1\n[gamepad]\ny = axis:rightx-\n[keyboard]\ny = key:2",
                  [](Bindings& b) {
                      // A section may appear again, and the later line wins: key 1 is replaced by
                      // key 2. The gamepad section between them has its own slot for the same
                      // control.
                      b.keyboard[PadControl::y] = key("2");
                      b.gamepad[PadControl::y] = {BindingKind::axis, "rightx", -1};
                  },
                  ""},
        ParseCase{"CarriageReturns", "deadzone = 30\r\n[keyboard]\r\nstart = key:Space\r\n",
                  [](Bindings& b) {
                      // The carriage return must be trimmed from the end of the line, or the key
                      // name below would be read with it attached.
                      b.deadzone = 30;
                      b.keyboard[PadControl::start] = key("Space");
                  },
                  ""},
        ParseCase{"QuotedBytesAreEscaped", "[\x1b]\nspeed\x9b = 1\n[gamepad]\nx = \x1b[2J\n",
                  nullptr,
                  "line 1: unknown section [\\x1b]\nline 2: unknown setting speed\\x9b\n"
                  "line 4: cannot read binding \\x1b[2J\n"},
        ParseCase{"SpacesAroundKeyAndValue", "  [keyboard]  \n\tstick_up\t=\tkey:Page Up  \n",
                  [](Bindings& b) { b.keyboard[PadControl::stick_up] = key("Page Up"); }, ""}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(BindingsFile, LinesAreNumberedAsWritten) {
    std::string text = write_bindings(default_bindings());
    const size_t at = text.find("a = key:Z\n");
    // replace would throw on npos, so the test stops here if the written form of the line ever
    // changes.
    ASSERT_NE(at, std::string::npos);
    // Nine characters are replaced, the length of "a = key:Z" without its newline, so the number
    // of lines stays the same. The warning then counts from the top of the whole text.
    text.replace(at, 9, "a = Z");
    std::string warnings;
    parse_bindings(text, &warnings);
    EXPECT_EQ(warnings, "line 10: cannot read binding Z\n");
}

TEST(BindingsFile, WriteThenParseGivesTheSameValue) {
    Bindings b = default_bindings();
    // This preset also fills second slots, so the round trip covers both slots of the keyboard.
    const KeyboardPreset preset = wasd_mouse_preset();
    b.keyboard = preset.primary;
    b.keyboard_second = preset.second;
    // An empty slot has to be written out explicitly, or parsing would bring back the default for
    // it.
    b.gamepad[PadControl::a] = {};
    b.gamepad_second[PadControl::a] = {BindingKind::button, "rightshoulder", 1};
    b.gamepad_second[PadControl::stick_right] = {BindingKind::axis, "rightx", 1};
    b.gamepad[PadControl::b] = key("Tab");  // kept, though a gamepad never presses a key
    // 0 here and 100 below lie at the ends of their ranges, so the clamping in the parser leaves
    // them alone.
    b.deadzone = 0;
    b.trigger_ramp = false;
    b.mouse_aim = true;
    b.mouse_sensitivity = 100;

    std::string warnings;
    EXPECT_EQ(parse_bindings(write_bindings(b), &warnings), b);
    EXPECT_EQ(warnings, "");
}

TEST(BindingsFile, WriterClampsOnlyTheSensitivity) {
    Bindings b = default_bindings();
    b.mouse_sensitivity = 0;
    b.deadzone = 95;
    const std::string text = write_bindings(b);
    // The leading and trailing newlines tie the match to a whole line, so neither a longer setting
    // name nor a longer number can match.
    EXPECT_NE(text.find("\ndeadzone = 95\n"), std::string::npos);
    EXPECT_NE(text.find("\nmouse_sensitivity = 1\n"), std::string::npos);
    const Bindings back = parse_bindings(text, nullptr);
    // The writer left 95 as it was and the parser brought it down to 90, so this value does not
    // survive a round trip.
    EXPECT_EQ(back.deadzone, 90);
    EXPECT_EQ(back.mouse_sensitivity, 1);
}

TEST(BindingsFile, SaveReplacesTheFile) {
    test::ScratchDir dir;
    const std::string path = dir.file("bindings.txt");
    test::write_text(path, "old");
    Bindings b = default_bindings();
    b.deadzone = 45;
    std::string error;
    ASSERT_TRUE(save_bindings(path, b, error)) << error;
    EXPECT_EQ(test::read_text(path), write_bindings(b));
    // The save goes through a temporary file beside the target, which must be gone afterwards.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// A save that fails keeps the bindings every title shares, byte for byte.
TEST(BindingsFile, FailedSaveKeepsTheOldFile) {
    struct Case {
        const char* name;
        bool directory_in_the_way;
        bool disk_full;
    };
    for (const Case& c : {Case{"directory where the temporary file goes", true, false},
                          Case{"disk full", false, true}}) {
        SCOPED_TRACE(c.name);
        test::ScratchDir dir;
        const std::string path = dir.file("bindings.txt");
        // The extra comment line is something write_bindings does not produce, so a rewritten file
        // cannot be mistaken for the old one.
        const std::string old = write_bindings(default_bindings()) + "# mine\n";
        test::write_text(path, old);
        // A folder under the temporary name makes it impossible to open the temporary file for
        // writing.
        if (c.directory_in_the_way) std::filesystem::create_directory(path + ".tmp");

        Bindings b = default_bindings();
        // The new bindings must differ from the stored ones, or an unwanted write would be harder
        // to notice.
        b.keyboard[PadControl::a] = key("Space");
        std::string error;
        bool saved;
        {
            // The optional switches the simulated full disk on for one case only. The inner block
            // ends it before the file is read back and before the next case writes its own files.
            std::optional<test::DiskFullAfter> full;
            if (c.disk_full) full.emplace(100);
            saved = save_bindings(path, b, error);
        }
        EXPECT_FALSE(saved);
        // The message has to name the file, so that the user can tell which save failed.
        EXPECT_NE(error.find("bindings.txt"), std::string::npos) << error;
        EXPECT_EQ(test::read_text(path), old);
    }
}

}  // namespace
}  // namespace korvid::input
