// The automation scripts' words as the key-down and pad-button-down events they name. The scan
// codes need SDL's keyboard layout and are checked under a display (menu_pad_tests).
#include <gtest/gtest.h>

#include "tests/support/gtest/row_names.h"
#include "ui/menu/menu_ui.h"
#include "window/sdl/events.h"

namespace lanterix::frontend {
namespace {

namespace sdl = korvid::sdl;

// Each row pairs a script word with the fields the parsed event must hold. Key rows expect button
// 0 and pad rows expect keycode 0, so a parser that filled in both fields would fail.
struct WordCase {
    const char* word;
    sdl::EventType type;
    int32_t keycode;
    uint8_t button;
    const char* name;
};

// GoogleTest finds this by argument-dependent lookup and prints the word for a failing row;
// without it the struct would be dumped as raw bytes.
void PrintTo(const WordCase& row, std::ostream* out) {
    *out << row.word;
}

constexpr auto kKey = sdl::EventType::key_down;
constexpr auto kPad = sdl::EventType::gamepad_button_down;

class ScriptWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(ScriptWord, NamesOneEvent) {
    sdl::Event event;
    // No word sets x or repeat, so both start at values a fresh event doesn't have. The last two
    // checks then show that nothing of the caller's event survives a successful parse.
    event.x = 7;
    event.repeat = true;
    // A refused word ends the test here, since comparing the fields would only add noise to the
    // real failure.
    ASSERT_TRUE(parse_script_input(GetParam().word, event));
    EXPECT_EQ(event.type, GetParam().type);
    EXPECT_EQ(event.keycode, GetParam().keycode);
    EXPECT_EQ(event.pad_button, GetParam().button);
    EXPECT_EQ(event.x, 0) << "the event is cleared first";
    EXPECT_FALSE(event.repeat);
}

// Two words may share a button: "pad:back" and "pad:select" both give back.
INSTANTIATE_TEST_SUITE_P(
    Words, ScriptWord,
    ::testing::Values(
        WordCase{"pad:a", kPad, 0, sdl::pad_button::south, "pad a"},
        WordCase{"pad:b", kPad, 0, sdl::pad_button::east, "pad b"},
        WordCase{"pad:x", kPad, 0, sdl::pad_button::west, "pad x"},
        WordCase{"pad:y", kPad, 0, sdl::pad_button::north, "pad y"},
        WordCase{"pad:lb", kPad, 0, sdl::pad_button::left_shoulder, "pad lb"},
        WordCase{"pad:rb", kPad, 0, sdl::pad_button::right_shoulder, "pad rb"},
        WordCase{"pad:start", kPad, 0, sdl::pad_button::start, "pad start"},
        WordCase{"pad:back", kPad, 0, sdl::pad_button::back, "pad back"},
        WordCase{"pad:select", kPad, 0, sdl::pad_button::back, "pad select"},
        WordCase{"pad:up", kPad, 0, sdl::pad_button::dpad_up, "pad up"},
        WordCase{"pad:down", kPad, 0, sdl::pad_button::dpad_down, "pad down"},
        WordCase{"pad:left", kPad, 0, sdl::pad_button::dpad_left, "pad left"},
        WordCase{"pad:right", kPad, 0, sdl::pad_button::dpad_right, "pad right"},
        WordCase{"up", kKey, sdl::key::up, 0, "key up"},
        WordCase{"down", kKey, sdl::key::down, 0, "key down"},
        WordCase{"left", kKey, sdl::key::left, 0, "key left"},
        WordCase{"right", kKey, sdl::key::right, 0, "key right"},
        WordCase{"enter", kKey, '\r', 0, "key enter"}, WordCase{"esc", kKey, 27, 0, "key esc"},
        WordCase{"f1", kKey, sdl::key::f1, 0, "key f1"},
        WordCase{"f2", kKey, sdl::key::f2, 0, "key f2"}, WordCase{"tab", kKey, '\t', 0, "key tab"},
        WordCase{"space", kKey, ' ', 0, "key space"}, WordCase{"s", kKey, 's', 0, "key s"},
        WordCase{"p", kKey, 'p', 0, "key p"}, WordCase{"q", kKey, 'q', 0, "key q"},
        WordCase{"e", kKey, 'e', 0, "key e"}, WordCase{"k", kKey, 'k', 0, "key k"}),
    [](const ::testing::TestParamInfo<WordCase>& info) {
        // Parameter names must be unique and made of letters, digits and underscores. The "pad"
        // and "key" prefixes keep rows such as "pad up" and "key up" apart.
        return korvid::test::test_name(info.param.name);
    });

TEST(ScriptWord, WordsOutsideTheTablesNameNothing) {
    // Near misses: the wrong case ("pad:A", "Enter"), a key word behind the pad prefix, a pad word
    // without it ("x"), a trailing blank and an extra part ("pad:up:1"). Matching must be exact
    // over the whole word.
    for (const char* word : {"", "pad:", "pad:enter", "pad:A", "pad:guide", "Enter", "x", "f3",
                             "up ", "pad:up:1", "pads:a", "pad", "escape"}) {
        sdl::Event event;
        // The stale keycode shows that a refused word clears the event too, so a caller who
        // ignores the result finds type none and not an old key.
        event.keycode = 99;
        EXPECT_FALSE(parse_script_input(word, event)) << word;
        EXPECT_EQ(event.type, sdl::EventType::none) << word;
        EXPECT_EQ(event.keycode, 0) << word;
    }
}

}  // namespace
}  // namespace lanterix::frontend
