// The names the bindings store are SDL's own: every default and preset name resolves, and the
// names a capture records read back as the same input.

#include <gtest/gtest.h>

#include "window/input/bindings.h"
#include "window/sdl/events.h"
#include "window/sdl/gamepad.h"
#include "window/sdl/sdl.h"

namespace korvid::input {
namespace {

// The pointers lead into d and p, so both must outlive the returned list.
std::vector<const BindingTable*> keyboard_tables(const Bindings& d, const KeyboardPreset& p) {
    return {&d.keyboard, &d.keyboard_second, &p.primary, &p.second};
}

TEST(InputNames, EveryKeyNameIsAScancodeThatRoundTrips) {
    const Bindings d = default_bindings();
    const KeyboardPreset p = wasd_mouse_preset();
    int keys = 0;
    for (const BindingTable* t : keyboard_tables(d, p)) {
        for (const Binding& b : t->slots) {
            // Mouse bindings share these tables but have no scancode.
            if (b.kind != BindingKind::key) continue;
            ++keys;
            const int32_t code = sdl::scancode_from_name(b.name);
            // 0 is the lookup's answer for an unknown name. The name must also come back
            // unchanged, since a capture stores the name that SDL reports for a code.
            ASSERT_NE(code, 0) << b.name;
            EXPECT_EQ(sdl::scancode_name(code), b.name);
        }
    }
    // The preset's primary table has 13 keys because its two triggers are mouse buttons. Its
    // second table has 7 filled slots, two of them mouse buttons, which leaves 5. The default
    // keyboard tables supply the other 15.
    EXPECT_EQ(keys, 15 + 13 + 5);
}

TEST(InputNames, EveryGamepadNameIsAButtonOrAnAxis) {
    const Bindings d = default_bindings();
    for (const Binding& b : d.gamepad.slots) {
        if (b.kind == BindingKind::button) {
            const int code = sdl::gamepad_button_from_name(b.name);
            ASSERT_GE(code, 0) << b.name;
            EXPECT_EQ(sdl::gamepad_button_name(code), b.name);
        } else {
            // An empty slot would fail here, so the default gamepad table must bind every control.
            ASSERT_EQ(b.kind, BindingKind::axis);
            const int code = sdl::gamepad_axis_from_name(b.name);
            ASSERT_GE(code, 0) << b.name;
            EXPECT_EQ(sdl::gamepad_axis_name(code), b.name);
        }
    }
    // The round trips above would still pass if names and codes were shifted together; these two
    // lines tie names to the constants.
    EXPECT_EQ(sdl::gamepad_button_from_name("dpright"), sdl::pad_button::dpad_right);
    EXPECT_EQ(sdl::gamepad_axis_from_name("lefttrigger"), sdl::pad_axis::left_trigger);
}

TEST(InputNames, CapturedNamesReadBack) {
    // The upper bound is included, so touchpad is the last button tested. A gap in the names would
    // make that button impossible to store after a capture.
    for (int button = 0; button <= sdl::pad_button::touchpad; ++button) {
        const std::string name = sdl::gamepad_button_name(button);
        ASSERT_FALSE(name.empty()) << button;
        EXPECT_EQ(sdl::gamepad_button_from_name(name), button) << name;
    }
    for (int axis = 0; axis <= sdl::pad_axis::right_trigger; ++axis) {
        const std::string name = sdl::gamepad_axis_name(axis);
        ASSERT_FALSE(name.empty()) << axis;
        EXPECT_EQ(sdl::gamepad_axis_from_name(name), axis) << name;
    }
}

TEST(InputNames, NamesThisSdlLacksResolveToNothing) {
    // Buttons only later SDL versions have, and names no SDL has.
    for (const char* name : {"misc2", "misc6", "south", "", "stick"}) {
        // "south" names a constant in the code, not a string that SDL accepts. Failure is -1 here,
        // not 0 as for scancodes, because 0 is a valid button code.
        EXPECT_EQ(sdl::gamepad_button_from_name(name), -1) << name;
    }
    EXPECT_EQ(sdl::gamepad_axis_from_name("righttrigger2"), -1);
    EXPECT_EQ(sdl::scancode_from_name("No Such Key"), 0);
    // A code outside the table gives an empty name.
    EXPECT_EQ(sdl::gamepad_button_name(99), "");
}

}  // namespace
}  // namespace korvid::input
