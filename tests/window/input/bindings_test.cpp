/*
 * Pins the data side of the bindings: the stored text and the on-screen label of a binding, the
 * name tables for controls and mouse buttons, the defaults, and the keyboard and mouse preset. One
 * parameterised suite reads text into a binding and another turns bindings into text and label; a
 * round trip over the default and preset tables then ties the two directions together. The text
 * forms are what a bindings file stores, so a changed expectation here means that existing files
 * would read differently. No state is shared between the tests.
 */
#include "window/input/bindings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/gtest/row_names.h"

namespace korvid::input {
namespace {

// A direction of 1 is also what keys and buttons carry; -1 matters for the negative half of an
// axis.
Binding make(BindingKind kind, std::string name, int32_t direction = 1) {
    return Binding{kind, std::move(name), direction};
}

// One text to parse. The expected binding is compared just when ok is true, so rejected rows leave
// it empty.
struct TextCase {
    const char* name;
    const char* text;
    bool ok;
    Binding expected;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing row would be printed as
// raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class BindingFromText : public ::testing::TestWithParam<TextCase> {};

TEST_P(BindingFromText, ReadsTheStoredForm) {
    const TextCase& c = GetParam();
    Binding out;
    // A wrong verdict ends the test here, because the comparison of the binding below would then
    // mean nothing.
    ASSERT_EQ(binding_from_text(c.text, out), c.ok) << c.text;
    if (c.ok) {
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

// The prefix ends at the first colon, so a later colon belongs to the name: "axis:a:b+" gives the
// name "a:b" and direction 1. For an axis the last character must be a sign and something must
// stand before it, which is why "axis:-" fails. Prefixes and mouse names match by exact case.
// Mouse names are checked against a table, while key names are taken as they are.
INSTANTIATE_TEST_SUITE_P(
    Texts, BindingFromText,
    ::testing::Values(
        TextCase{"empty text", "", false, {}}, TextCase{"no colon", "Z", false, {}},
        TextCase{"no name after the colon", "key:", false, {}},
        TextCase{"empty prefix", ":Z", false, {}},
        TextCase{"prefix in another case", "Key:Z", false, {}},
        TextCase{"prefix in capitals", "BUTTON:a", false, {}},
        TextCase{"unknown prefix", "pad:a", false, {}},
        TextCase{"axis without a sign", "axis:leftx", false, {}},
        TextCase{"axis only a minus", "axis:-", false, {}},
        TextCase{"axis only a plus", "axis:+", false, {}},
        TextCase{"mouse name outside the table", "mouse:wheel", false, {}},
        TextCase{"mouse name in another case", "mouse:Left", false, {}},
        TextCase{"key name with a space", "key:Left Shift", true,
                 make(BindingKind::key, "Left Shift")},
        // A name SDL does not know still reads; the window never sees it pressed.
        TextCase{"key SDL does not know", "key:No Such Key", true,
                 make(BindingKind::key, "No Such Key")},
        TextCase{"button name with a colon", "button:a:b", true,
                 make(BindingKind::button, "a:b")},
        TextCase{"mouse x2", "mouse:x2", true, make(BindingKind::mouse, "x2")},
        TextCase{"axis negative half", "axis:lefty-", true, make(BindingKind::axis, "lefty", -1)},
        TextCase{"axis positive half", "axis:righttrigger+", true,
                 make(BindingKind::axis, "righttrigger", 1)},
        TextCase{"axis name with a colon", "axis:a:b+", true, make(BindingKind::axis, "a:b", 1)}),
    test::RowName{});

// One binding with both of its written forms: text is what gets stored, label is what gets shown.
struct FormCase {
    const char* name;
    Binding binding;
    const char* text;
    const char* label;
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class BindingForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(BindingForms, TextAndLabel) {
    const FormCase& c = GetParam();
    EXPECT_EQ(binding_to_text(c.binding), c.text);
    EXPECT_EQ(binding_label(c.binding), c.label);
}

// The two forms differ on odd input. An unknown kind has no stored text, yet its name still gets a
// label. A mouse name outside the table is written as it stands, although reading that text back
// fails in the suite above. Upper-casing leaves the byte \xe4 alone, so the result does not depend
// on a locale.
INSTANTIATE_TEST_SUITE_P(
    Bindings, BindingForms,
    ::testing::Values(
        FormCase{"empty slot", Binding{}, "", "--"},
        FormCase{"key in capitals", make(BindingKind::key, "Left Shift"), "key:Left Shift",
                 "LEFT SHIFT"},
        FormCase{"button", make(BindingKind::button, "dpup"), "button:dpup", "DPUP"},
        FormCase{"axis negative half", make(BindingKind::axis, "leftx", -1), "axis:leftx-",
                 "LEFTX -"},
        FormCase{"axis positive half", make(BindingKind::axis, "leftx", 1), "axis:leftx+",
                 "LEFTX +"},
        FormCase{"mouse x1 is mouse 4", make(BindingKind::mouse, "x1"), "mouse:x1", "MOUSE 4"},
        FormCase{"left mouse button", make(BindingKind::mouse, "left"), "mouse:left", "LMB"},
        FormCase{"mouse name outside the table", make(BindingKind::mouse, "wheel"),
                 "mouse:wheel", "WHEEL"},
        FormCase{"only ASCII letters change case", make(BindingKind::key, "Keypad \xe4+"),
                 "key:Keypad \xe4+", "KEYPAD \xe4+"},
        FormCase{"unknown kind", make(BindingKind(7), "odd"), "", "ODD"}),
    test::RowName{});

// Collects copies of the filled slots, so the result stays valid after the local tables are gone.
// The second tables of the defaults are not included.
std::vector<Binding> every_preset_binding() {
    std::vector<Binding> out;
    const Bindings d = default_bindings();
    const KeyboardPreset p = wasd_mouse_preset();
    for (const BindingTable* t : {&d.keyboard, &d.gamepad, &p.primary, &p.second}) {
        for (const Binding& b : t->slots) {
            if (b.kind != BindingKind::none) out.push_back(b);
        }
    }
    return out;
}

TEST(Bindings, TextFormRoundTripsForDefaultsAndPreset) {
    const std::vector<Binding> all = every_preset_binding();
    // The keyboard and gamepad defaults give 15 each, the preset's primary table 15 and its second
    // table 7. The count guards the loop below against passing over too few bindings.
    ASSERT_EQ(all.size(), 30u + 15u + 7u);
    for (const Binding& b : all) {
        Binding back;
        ASSERT_TRUE(binding_from_text(binding_to_text(b), back)) << binding_to_text(b);
        EXPECT_EQ(back, b);
    }
}

TEST(Bindings, ControlKeysAreExactAndInOrder) {
    // The position in this list is the numeric value of the control, and the strings are the keys
    // used in the file. Reordering the enum or renaming a key would break this test and the files
    // already written.
    const char* keys[] = {"a",        "b",         "x",          "y",          "start",
                          "dpad_up",  "dpad_down", "dpad_left",  "dpad_right", "ltrigger",
                          "rtrigger", "stick_up",  "stick_down", "stick_left", "stick_right"};
    // Three views must agree on i: key to control, control to key, and the position in
    // control_table. The list above needs pad_control_count entries, since the loop indexes it by
    // that count.
    for (int i = 0; i < pad_control_count; ++i) {
        PadControl c = PadControl::start;
        ASSERT_TRUE(control_from_key(keys[i], c)) << keys[i];
        EXPECT_EQ(int(c), i);
        EXPECT_STREQ(control_key(c), keys[i]);
        EXPECT_EQ(int(control_table[size_t(i)].control), i);
    }
    EXPECT_STREQ(control_label(PadControl::dpad_left), "D-PAD LEFT");
    EXPECT_STREQ(control_label(PadControl::rtrigger), "R TRIGGER");
    EXPECT_STREQ(control_label(PadControl::stick_right), "STICK RIGHT");

    // A failed lookup must leave the output alone. The value y differs from the control a that a
    // lenient match on "A" or "a.2" would give.
    PadControl untouched = PadControl::y;
    EXPECT_FALSE(control_from_key("A", untouched));
    EXPECT_FALSE(control_from_key("a.2", untouched));
    EXPECT_EQ(untouched, PadControl::y);
}

TEST(Bindings, MouseButtonNamesAreExact) {
    // The pointer is checked first because the lines below read through it.
    ASSERT_NE(mouse_button_from_name("x2"), nullptr);
    EXPECT_STREQ(mouse_button_from_name("x2")->label, "MOUSE 5");
    EXPECT_STREQ(mouse_button_from_name("middle")->label, "MMB");
    EXPECT_EQ(mouse_button_from_name("X2"), nullptr);
    EXPECT_EQ(mouse_button_from_name(""), nullptr);
}

TEST(Bindings, NewValueIsEmptyWithDefaultSettings) {
    const Bindings b;
    for (const BindingTable* t : {&b.keyboard, &b.keyboard_second, &b.gamepad, &b.gamepad_second}) {
        // The slot is compared as a whole, so an empty slot must also have an empty name and
        // direction 1.
        for (const Binding& slot : t->slots) EXPECT_EQ(slot, (Binding{BindingKind::none, "", 1}));
    }
    EXPECT_EQ(b.deadzone, 20);
    EXPECT_TRUE(b.trigger_ramp);
    EXPECT_FALSE(b.mouse_aim);
    EXPECT_EQ(b.mouse_sensitivity, 50);
}

// An empty string stands for an empty slot. One input may serve two controls: the left mouse
// button is the second input of a and the primary one of rtrigger, and the arrow keys drive both
// the d-pad and, as second inputs, the stick. The second column has 7 filled rows, the 7 counted
// in the round-trip test.
TEST(Bindings, PresetTables) {
    struct Row {
        PadControl control;
        const char* primary;
        const char* second;
    };
    const Row rows[] = {
        {PadControl::a, "key:Space", "mouse:left"},
        {PadControl::b, "key:Left Shift", "mouse:right"},
        {PadControl::x, "key:E", ""},
        {PadControl::y, "key:Q", ""},
        {PadControl::start, "key:Return", ""},
        {PadControl::dpad_up, "key:Up", ""},
        {PadControl::dpad_down, "key:Down", ""},
        {PadControl::dpad_left, "key:Left", ""},
        {PadControl::dpad_right, "key:Right", ""},
        {PadControl::ltrigger, "mouse:right", ""},
        {PadControl::rtrigger, "mouse:left", "key:Right Ctrl"},
        {PadControl::stick_up, "key:W", "key:Up"},
        {PadControl::stick_down, "key:S", "key:Down"},
        {PadControl::stick_left, "key:A", "key:Left"},
        {PadControl::stick_right, "key:D", "key:Right"},
    };
    const KeyboardPreset p = wasd_mouse_preset();
    for (const Row& row : rows) {
        EXPECT_EQ(binding_to_text(p.primary[row.control]), row.primary) << control_key(row.control);
        EXPECT_EQ(binding_to_text(p.second[row.control]), row.second) << control_key(row.control);
    }
}

TEST(Bindings, CopiesAreIndependent) {
    Bindings source = default_bindings();
    BindingTable& table = source.keyboard;
    table = *&table;  // copying a table onto itself changes nothing
    EXPECT_EQ(source, default_bindings());

    // Both a slot and a plain setting are changed in the copy, so slot storage shared between two
    // values would show up in the source.
    Bindings copy = source;
    copy.keyboard[PadControl::a] = Binding{BindingKind::key, "P", 1};
    copy.deadzone = 5;
    EXPECT_EQ(source, default_bindings());
    EXPECT_EQ(binding_to_text(copy.keyboard[PadControl::a]), "key:P");
}

}  // namespace
}  // namespace korvid::input
