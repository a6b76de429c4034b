/*
 * Tests the controller bindings screen first as plain state and then as drawn pixels, without a
 * window or an input device. The tests set the screen's public fields, call its operations and
 * mostly compare whole Bindings values, so a change in a table that should stay untouched fails
 * too. Rows 0 to 2 hold the device, the dead zone and the trigger ramp, the controls start at row
 * 3, and row 19 closes. Activating a control row starts a capture, which on_captured_input or back
 * ends; until then the cursor and the values are locked.
 */
#include "window/bindings_screen/bindings_screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/gtest/row_names.h"

namespace korvid::input {
namespace {

// The 1 is the direction, which matters for axes, where -1 and 1 are two different inputs. Keys
// use 1 throughout these tests.
Binding key(const char* name) {
    return Binding{BindingKind::key, name, 1};
}

class BindingsScreenTest : public ::testing::Test {
protected:
    // Each test starts from an open screen with the cursor on row 3, device 0, a dead zone of 20
    // and the trigger ramp on.
    BindingsScreenTest() { screen.open(default_bindings()); }
    BindingsScreen screen;
};

// Uses no fixture, because the state before the first `open` is part of what is checked.
TEST(BindingsScreenState, NewScreenAndReopening) {
    BindingsScreen screen;
    EXPECT_FALSE(screen.is_open);
    EXPECT_EQ(screen.row, 3);
    EXPECT_EQ(screen.device, 0u);
    EXPECT_EQ(screen.bindings, Bindings{});

    Bindings live = default_bindings();
    // A value other than the default shows that `open` takes over the bindings it is given.
    live.deadzone = 35;
    screen.open(live);
    EXPECT_TRUE(screen.is_open);
    EXPECT_FALSE(screen.dirty);
    EXPECT_EQ(screen.bindings, live);
    screen.row = 0;
    // One step right among 2 devices goes from 0 to 1. Reopening then puts the cursor back on row
    // 3 but leaves this choice alone.
    screen.adjust(1, 2);
    screen.back();
    EXPECT_FALSE(screen.is_open);
    screen.open(live);
    EXPECT_EQ(screen.row, 3);
    EXPECT_EQ(screen.device, 1u);  // the last chosen device stays
}

struct MoveCase {
    const char* name;
    int32_t from, step, to;
};

// GoogleTest calls this to print a parameter, so a failure shows the case's name and not its raw
// bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveCursor : public BindingsScreenTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveCursor, WrapsAroundTwentyRows) {
    screen.row = GetParam().from;
    screen.move_cursor(GetParam().step);
    EXPECT_EQ(screen.row, GetParam().to);
    // A cursor that moved during a capture would leave the row that the next input is meant for.
    screen.capturing = true;
    screen.move_cursor(1);
    EXPECT_EQ(screen.row, GetParam().to);
}

// The steps go beyond one round on purpose: 5 + 21 = 26 gives row 6, and 5 - 41 = -36 gives row 4.
// In C++ -36 % 20 is -16, so a plain remainder would leave the valid range.
INSTANTIATE_TEST_SUITE_P(Steps, MoveCursor,
                         ::testing::Values(MoveCase{"up from the first row", 0, -1, 19},
                                           MoveCase{"down from the last row", 19, 1, 0},
                                           MoveCase{"once round and one down", 5, 21, 6},
                                           MoveCase{"twice round and one up", 5, -41, 4},
                                           MoveCase{"no step", 7, 0, 7}),
                         test::RowName{});

struct AdjustCase {
    const char* name;
    int32_t row;
    uint32_t device;
    int32_t deadzone;
    int32_t step;
    // The number of devices that `adjust` may choose from, passed to it as its second argument.
    uint32_t count;
    uint32_t device_after;
    int32_t deadzone_after;
    // Starts as true in all cases, since the fixture opens the default bindings.
    bool ramp_after;
    bool dirty;
};

void PrintTo(const AdjustCase& c, std::ostream* os) {
    *os << c.name;
}

class Adjust : public BindingsScreenTest, public ::testing::WithParamInterface<AdjustCase> {};

TEST_P(Adjust, ChangesTheRowsValue) {
    const AdjustCase& c = GetParam();
    screen.row = c.row;
    screen.device = c.device;
    screen.bindings.deadzone = c.deadzone;
    screen.adjust(c.step, c.count);
    EXPECT_EQ(screen.device, c.device_after);
    EXPECT_EQ(screen.bindings.deadzone, c.deadzone_after);
    EXPECT_EQ(screen.bindings.trigger_ramp, c.ramp_after);
    EXPECT_EQ(screen.dirty, c.dirty);
}

// The dead zone moves by 5 and stops at 0 and 90: 88 + 5 ends at 90, 3 - 5 at 0. The device wraps
// instead, and an empty list brings it back to 0. Choosing a device does not set `dirty`, as the
// choice is not part of the bindings. The names here become test names directly, so they have to
// stay free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Rows, Adjust,
    ::testing::Values(AdjustCase{"DeviceLeftWraps", 0, 0, 20, -1, 3, 2, 20, true, false},
                      AdjustCase{"DeviceRightWraps", 0, 2, 20, 1, 3, 0, 20, true, false},
                      AdjustCase{"NoDevices", 0, 4, 20, 1, 0, 0, 20, true, false},
                      AdjustCase{"DeadZoneUpToNinety", 1, 0, 88, 1, 1, 0, 90, true, true},
                      AdjustCase{"DeadZoneDownToZero", 1, 0, 3, -1, 1, 0, 0, true, true},
                      AdjustCase{"DeadZoneByFive", 1, 0, 20, -1, 1, 0, 15, true, true},
                      AdjustCase{"TriggerRamp", 2, 0, 20, 1, 1, 0, 20, false, true},
                      AdjustCase{"ControlRow", 5, 0, 20, 1, 2, 0, 20, true, false},
                      AdjustCase{"CloseRow", 19, 0, 20, -1, 2, 0, 20, true, false},
                      AdjustCase{"NoStep", 1, 0, 20, 0, 2, 0, 20, true, false}),
    [](const ::testing::TestParamInfo<AdjustCase>& info) { return info.param.name; });

TEST_F(BindingsScreenTest, AdjustDoesNothingWhileCapturing) {
    screen.row = 1;
    screen.capturing = true;
    // On this row the step would otherwise raise the dead zone to 25.
    screen.adjust(1, 1);
    EXPECT_EQ(screen.bindings.deadzone, 20);
    EXPECT_FALSE(screen.dirty);
}

TEST_F(BindingsScreenTest, ActivateByRow) {
    const Bindings before = screen.bindings;
    for (int32_t row : {0, 1}) {
        screen.row = row;
        EXPECT_EQ(screen.activate(), BindingsScreen::nothing);
    }
    EXPECT_EQ(screen.bindings, before);
    EXPECT_FALSE(screen.dirty);

    screen.row = 19;
    // `activate` just reports the wish to close, whereas `back` closes the screen itself.
    EXPECT_EQ(screen.activate(), BindingsScreen::close);
    EXPECT_EQ(screen.bindings, before);
    EXPECT_TRUE(screen.is_open);  // the host closes it

    screen.row = 2;
    EXPECT_EQ(screen.activate(), BindingsScreen::changed);
    EXPECT_FALSE(screen.bindings.trigger_ramp);
    EXPECT_TRUE(screen.dirty);

    screen.row = 9;
    // The result is `nothing` because starting a capture has not changed a binding yet.
    EXPECT_EQ(screen.activate(), BindingsScreen::nothing);
    EXPECT_TRUE(screen.capturing);
    screen.row = 2;  // the cursor cannot move while capturing, but activate is ignored anyway
    EXPECT_EQ(screen.activate(), BindingsScreen::nothing);
    EXPECT_FALSE(screen.bindings.trigger_ramp);
}

TEST_F(BindingsScreenTest, ResetRestoresOnlyTheChosenDevicesTables) {
    // Both devices get edits, and so do two settings outside the tables, so the comparison shows
    // what the reset leaves alone as well as what it restores.
    Bindings edited = default_bindings();
    edited.keyboard[PadControl::a] = key("P");
    edited.keyboard_second[PadControl::b] = {BindingKind::mouse, "left", 1};
    edited.gamepad[PadControl::x] = {};
    edited.deadzone = 40;
    edited.mouse_aim = true;
    screen.open(edited);
    screen.row = BindingsScreen::reset_row;
    EXPECT_EQ(screen.activate(), BindingsScreen::changed);
    EXPECT_TRUE(screen.dirty);
    Bindings expected = edited;
    expected.keyboard = default_bindings().keyboard;
    // The defaults have no second keyboard bindings, so the mouse button set above has to
    // disappear.
    expected.keyboard_second = BindingTable{};
    EXPECT_EQ(screen.bindings, expected);

    // The cursor is still on the reset row. `expected` keeps the keyboard tables from the first
    // reset, so just the gamepad table changes here.
    screen.device = 1;
    screen.activate();
    expected.gamepad = default_bindings().gamepad;
    EXPECT_EQ(screen.bindings, expected);
}

TEST_F(BindingsScreenTest, BackEndsTheCaptureFirst) {
    screen.row = 3;
    screen.activate();
    screen.back();
    EXPECT_FALSE(screen.capturing);
    EXPECT_TRUE(screen.is_open);
    screen.back();
    EXPECT_FALSE(screen.is_open);
}

TEST_F(BindingsScreenTest, CapturedKeyMovesFromEveryOtherSlotOfTheDevice) {
    // By default "Up" already serves dpad_up and stick_up. This adds a third holder in the second
    // table, to show that both tables of the device are searched.
    screen.bindings.keyboard_second[PadControl::b] = key("Up");
    screen.bindings.gamepad_second[PadControl::b] = key("Up");  // another device: stays
    screen.row = 3 + int32_t(PadControl::a);
    screen.activate();
    screen.on_captured_input(key("Up"), false);
    EXPECT_FALSE(screen.capturing);
    EXPECT_TRUE(screen.dirty);

    // The second keyboard slot for b needs no line here: it is empty in the defaults, and the
    // capture has to empty it again.
    Bindings expected = default_bindings();
    expected.keyboard[PadControl::a] = key("Up");
    expected.keyboard[PadControl::dpad_up] = {};
    expected.keyboard[PadControl::stick_up] = {};
    expected.gamepad_second[PadControl::b] = key("Up");
    EXPECT_EQ(screen.bindings, expected);
}

TEST_F(BindingsScreenTest, AxisHalvesAreDifferentInputs) {
    // Device 2 edits the same gamepad tables as device 1.
    screen.device = 2;
    screen.row = 3 + int32_t(PadControl::y);
    screen.activate();
    // The default stick_up holds this same half of the axis and loses it, just as a key would be
    // moved.
    screen.on_captured_input({BindingKind::axis, "lefty", -1}, false);
    Bindings expected = default_bindings();
    expected.gamepad[PadControl::y] = {BindingKind::axis, "lefty", -1};
    expected.gamepad[PadControl::stick_up] = {};
    EXPECT_EQ(screen.bindings, expected);  // stick_down keeps the positive half
}

TEST_F(BindingsScreenTest, CapturedKindIsNotComparedWithTheDevice) {
    screen.row = 3 + int32_t(PadControl::x);
    screen.activate();
    // A gamepad button is stored in the keyboard table because that device is chosen. The
    // gamepad's own use of the button stays, since duplicates are cleared within one device.
    screen.on_captured_input({BindingKind::button, "a", 1}, false);
    EXPECT_EQ(screen.bindings.keyboard[PadControl::x], (Binding{BindingKind::button, "a", 1}));
    EXPECT_EQ(screen.bindings.gamepad, default_bindings().gamepad);
}

TEST_F(BindingsScreenTest, CancelledOrUnaskedCapturesChangeNothing) {
    screen.row = 4;
    screen.on_captured_input(key("P"), false);  // not capturing
    screen.activate();
    // With `true` the capture counts as cancelled: it ends, but the key is dropped and the screen
    // stays open.
    screen.on_captured_input(key("P"), true);
    EXPECT_FALSE(screen.capturing);
    EXPECT_TRUE(screen.is_open);
    EXPECT_FALSE(screen.dirty);
    EXPECT_EQ(screen.bindings, default_bindings());
}

// Pixels of the screen drawn over a white picture.
class BindingsScreenDraw : public BindingsScreenTest {
protected:
    // The buffer is filled with white anew for each call, so nothing remains from an earlier
    // drawing. The width is passed twice, as the row stride and as the width to draw.
    void draw(uint32_t w, uint32_t h, const std::vector<std::string>& names = {"KEYBOARD"}) {
        width = w;
        pixels.assign(size_t(w) * h, 0xffffffff);
        screen.draw(pixels.data(), w, w, h, names);
    }
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }

    // `dim` is what the white picture turns into around the panel. The panel and the highlighted
    // text are as white as the untouched buffer, so a white pixel proves little without the
    // coloured ones checked next to it.
    static constexpr uint32_t dim = 0xff4b4b4b, panel = 0xffffffff, accent = 0xff2d8bee,
                              grey = 0xff8a8a8a, text = 0xff241e1c, highlighted = 0xffffffff;
    uint32_t width = 0;
    std::vector<uint32_t> pixels;
};

TEST_F(BindingsScreenDraw, LayoutAt640By480) {
    // The panel is centred: (640 - 500) / 2 = 70 and (480 - 456) / 2 = 12. The checks come in
    // pairs on both sides of an edge, so a shift by one pixel fails.
    draw(640, 480);
    // Scale 2, line height 18; panel 500 x 456 at (70, 12); header band 30 high.
    EXPECT_EQ(at(0, 0), dim);
    EXPECT_EQ(at(69, 12), dim);
    EXPECT_EQ(at(70, 11), dim);
    EXPECT_EQ(at(70, 12), accent);
    EXPECT_EQ(at(71, 13), accent);
    EXPECT_EQ(at(569, 41), accent);
    EXPECT_EQ(at(570, 41), dim);
    EXPECT_EQ(at(71, 42), panel);
    EXPECT_EQ(at(70, 467), panel);
    EXPECT_EQ(at(70, 468), dim);
    // The white square, 10 wide, at (82, 22); "CONTROLLER" from (104, 18): 'C' starts 0E.
    EXPECT_EQ(at(82, 22), panel);
    EXPECT_EQ(at(91, 31), panel);
    EXPECT_EQ(at(92, 22), accent);
    EXPECT_EQ(at(104, 18), accent);
    // 0E is 01110 in five columns, and each column is 2 pixels wide here. The first column is
    // clear, so the letter begins at 106 and not at 104.
    EXPECT_EQ(at(106, 18), highlighted);
    // Row 0 at y 54: "DEVICE" ('D' starts 1C) in the text colour, its value ending at x 558.
    EXPECT_EQ(at(82, 54), text);
    EXPECT_EQ(at(88, 54), panel);
    // The rule: (82, 112) 476 x 2, grey.
    EXPECT_EQ(at(82, 112), grey);
    EXPECT_EQ(at(557, 113), grey);
    EXPECT_EQ(at(558, 112), panel);
    EXPECT_EQ(at(82, 111), panel);
    EXPECT_EQ(at(82, 114), panel);
    // Row 3 (the cursor) at y 118: highlight (78, 116) 484 x 18; "A" and "Z" in white.
    EXPECT_EQ(at(78, 116), accent);
    EXPECT_EQ(at(77, 116), panel);
    EXPECT_EQ(at(561, 133), accent);
    EXPECT_EQ(at(562, 133), panel);
    EXPECT_EQ(at(84, 118), highlighted);
    EXPECT_EQ(at(82, 118), accent);
    EXPECT_EQ(at(546, 118), highlighted);  // 'Z' top row 1F over x 546..555
    EXPECT_EQ(at(555, 119), highlighted);
    EXPECT_EQ(at(556, 118), accent);
    // Row 4 below it is not highlighted: "B" ('B' 1E) in the text colour.
    EXPECT_EQ(at(82, 136), text);
    // The footer at (82, 450): "ARROWS ..." in grey, 'A' starts 0E.
    EXPECT_EQ(at(84, 450), grey);
    EXPECT_EQ(at(82, 450), panel);
}

TEST_F(BindingsScreenDraw, CapturedRowAsksForAnInput) {
    screen.activate();
    draw(640, 480);
    // "PRESS ANY INPUT" is 180 wide, right-aligned at 558: 'P' starts 1E at x 378.
    EXPECT_EQ(at(378, 118), highlighted);
    EXPECT_EQ(at(377, 118), accent);
    // The footer now begins "PRESS" ('P' 1E) where it began "ARROWS" ('A' 0E).
    EXPECT_EQ(at(82, 450), grey);
}

TEST_F(BindingsScreenDraw, ScaleFollowsTheWidth) {
    struct Case {
        uint32_t w, h;
        uint32_t px, py;
    };
    // The first two sizes are the 640x480 layout halved and doubled. At 639 the width is one short
    // of scale 2, so the panel is 250 wide again and starts at (639 - 250) / 2 = 194, rounded
    // down.
    for (const Case& c :
         {Case{320, 240, 35, 6}, Case{1280, 960, 140, 24}, Case{639, 480, 194, 121}}) {
        SCOPED_TRACE(c.w);
        draw(c.w, c.h);
        // Accent here with dim to the left and above pins down the panel's corner exactly.
        EXPECT_EQ(at(c.px, c.py), accent);
        EXPECT_EQ(at(c.px - 1, c.py), dim);
        EXPECT_EQ(at(c.px, c.py - 1), dim);
    }
}

TEST_F(BindingsScreenDraw, DeviceBeyondTheListShowsTheKeyboard) {
    // Every gamepad index edits the gamepad tables; only the name shown differs.
    screen.device = 1;
    draw(640, 480, {"KEYBOARD", "KEYBOARD"});
    // A copy is needed because the next `draw` overwrites `pixels`.
    const std::vector<uint32_t> named_keyboard = pixels;
    draw(640, 480, {"KEYBOARD", "PAD"});
    // Shows that the device's name is visible in the picture; without this the last comparison
    // could pass whatever name was drawn.
    EXPECT_NE(pixels, named_keyboard);
    screen.device = 5;
    draw(640, 480, {"KEYBOARD", "PAD"});
    EXPECT_EQ(pixels, named_keyboard);
}

TEST_F(BindingsScreenDraw, NothingWhenClosedOrWithoutPixels) {
    screen.back();
    draw(640, 480);
    // White and not `dim`: a closed screen does not even darken the picture.
    EXPECT_EQ(at(0, 0), 0xffffffffu);
    screen.open(default_bindings());
    screen.draw(nullptr, 640, 640, 480, {});
    // The 7 marks the one pixel, so a write despite a width or a height of 0 would show.
    std::vector<uint32_t> one(1, 7);
    screen.draw(one.data(), 1, 0, 1, {});
    screen.draw(one.data(), 1, 1, 0, {});
    EXPECT_EQ(one[0], 7u);
}

}  // namespace
}  // namespace korvid::input
