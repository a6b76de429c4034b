/*
 * Runs an InputPoller against scripted devices and checks the pad values, mouse aim, rumble,
 * binding capture, host keys and window commands it produces. A test sets device state and the
 * clock, passes events to one update, then reads the poller. Held keys and gamepad state come from
 * the devices, mouse buttons and motion from the events, and host-key presses can come from
 * either. The clock must be moved between polls wherever a ramp or decay is expected. Some reads
 * consume what they return, so their order matters, and a poller that has closed stays closed.
 */
#include "window/input/input_poller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "tests/support/gtest/row_names.h"
#include "tests/window/input/fake_input_devices.h"
#include "window/sdl/gamepad.h"

namespace korvid::input {
namespace {

namespace pb = sdl::pad_button;
namespace pa = sdl::pad_axis;

// Starts with the default bindings installed and no gamepads. poll returns false once the poller
// wants the program to end, and value reads port 0 unless told otherwise.
class InputPollerTest : public ::testing::Test {
protected:
    InputPollerTest() { input.set_bindings(default_bindings()); }
    bool poll(const std::vector<sdl::Event>& events = {}) { return input.update(devices, events); }
    float value(PadControl c, uint32_t port = 0) const { return input.pad_value(port, c); }

    FakeDevices devices;
    InputPoller input;
};

TEST_F(InputPollerTest, TriggerRampsOverPollsFiftyMillisecondsApart) {
    devices.keys[sc_q] = 1;  // the default key of the left trigger
    // A trigger driven by a key reaches full travel in 150 ms. The first poll has no earlier time
    // to measure from and gives 0; then 50 ms add a third at each poll, and the value stops at 1.
    const float expected[] = {0.0f, 1.0f / 3, 2.0f / 3, 1.0f, 1.0f};
    for (float e : expected) {
        poll();
        EXPECT_NEAR(value(PadControl::ltrigger), e, 1e-4);
        devices.now += 50 * ms;
    }
    // Release has no ramp: the value falls to 0 at the next poll, although 50 ms have passed.
    devices.keys[sc_q] = 0;
    poll();
    EXPECT_EQ(value(PadControl::ltrigger), 0.0f);
    EXPECT_FALSE(input.pad_button(0, PadControl::ltrigger));

    // With the ramp off, the first poll that sees the key down gives full travel. Had the ramp
    // still applied, it would give at most a third.
    Bindings no_ramp = default_bindings();
    no_ramp.trigger_ramp = false;
    input.set_bindings(no_ramp);
    devices.keys[sc_q] = 1;
    devices.now += 50 * ms;
    poll();
    EXPECT_EQ(value(PadControl::ltrigger), 1.0f);
}

TEST_F(InputPollerTest, AnalogueTriggerKeepsItsOwnValueUnderTheRamp) {
    devices.pads.resize(1);
    // 16384 is half of the range. With the default dead zone of 20 percent, (0.5 - 0.2) / 0.8 =
    // 0.375. This is a first poll, where a ramp would still give 0, so the value must have
    // bypassed it.
    devices.pads[0].axes[pa::right_trigger] = 16384;
    poll();
    EXPECT_NEAR(value(PadControl::rtrigger), 0.375, 1e-3);
}

// One raw axis reading and the values expected for the two halves of that axis. At most one of
// them is above 0.
struct DeadZoneCase {
    const char* name;
    int16_t raw;
    float right;
    float left;
};

void PrintTo(const DeadZoneCase& c, std::ostream* os) {
    *os << c.name;
}

// The base is already a test fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DeadZone : public InputPollerTest, public ::testing::WithParamInterface<DeadZoneCase> {};

TEST_P(DeadZone, HalfAxisBeyondTheDeadZoneIsRescaled) {
    const DeadZoneCase& c = GetParam();
    devices.pads.resize(1);
    // The same reading goes to both sticks: the left one through the bindings, the right one
    // directly into right_stick.
    devices.pads[0].axes[pa::left_x] = c.raw;
    devices.pads[0].axes[pa::right_x] = c.raw;
    poll();
    EXPECT_NEAR(value(PadControl::stick_right), c.right, 1e-3);
    EXPECT_NEAR(value(PadControl::stick_left), c.left, 1e-3);
    EXPECT_EQ(input.pad_button(0, PadControl::stick_right), c.right > 0);
    // right_stick is signed where the controls are split in halves, so "half left" gives 0 - 0.375
    // = -0.375. Matching results show that both paths use the same dead zone and scaling.
    EXPECT_NEAR(input.right_stick.x, c.right - c.left, 1e-3);
}

// 6000 is about 18 percent of the range and falls inside the 20 percent dead zone. The range is
// uneven: -32768 lies one step beyond -32767, and it still has to come out as 1.
INSTANTIATE_TEST_SUITE_P(Raw, DeadZone,
                         ::testing::Values(DeadZoneCase{"half right", 16384, 0.375f, 0.0f},
                                           DeadZoneCase{"inside the dead zone", 6000, 0.0f, 0.0f},
                                           DeadZoneCase{"half left", -16384, 0.0f, 0.375f},
                                           DeadZoneCase{"full right", 32767, 1.0f, 0.0f},
                                           DeadZoneCase{"full left", -32768, 0.0f, 1.0f}),
                         test::RowName{});

TEST_F(InputPollerTest, NoRightStickWithTheDeadZoneNearFull) {
    Bindings b = default_bindings();
    // At 99 the right stick stays at 0 even when fully deflected, where the usual rescaling would
    // give (1 - 0.99) / 0.01 = 1.
    b.deadzone = 99;
    input.set_bindings(b);
    devices.pads.resize(1);
    devices.pads[0].axes[pa::right_y] = -32768;
    poll();
    EXPECT_EQ(input.right_stick.y, 0.0f);
}

// The base constructor has already installed the plain defaults, so this second set_bindings
// switches mouse aim from off to on.
class MouseAim : public InputPollerTest {
protected:
    MouseAim() {
        Bindings b = default_bindings();
        b.mouse_aim = true;
        input.set_bindings(b);
    }
};

TEST_F(MouseAim, MotionDrivesTheStickAndDecays) {
    poll();  // first poll: dt 0
    devices.now += 16 * ms;
    // Ten counts at the default sensitivity of 50 give a deflection of 0.29. The poll also puts
    // the mouse into relative mode.
    poll({motion(10, 0)});
    EXPECT_TRUE(devices.relative);
    EXPECT_NEAR(value(PadControl::stick_right), 0.29, 1e-5);
    EXPECT_EQ(value(PadControl::stick_left), 0.0f);

    devices.now += 20 * ms;
    poll();
    // Without new motion the deflection shrinks by exp(-18 * seconds). After 20 ms the factor is
    // about 0.698, so 0.29 becomes about 0.202.
    EXPECT_NEAR(value(PadControl::stick_right), 0.29 * std::exp(-18 * 0.020), 1e-5);

    // A gap of a second counts as a quarter.
    devices.now += 1000 * ms;
    poll();
    // The step is capped at 0.25 s, a factor of about 0.011, leaving roughly 0.0022. Uncapped, a
    // whole second would leave practically nothing, hence the tighter tolerance.
    EXPECT_NEAR(value(PadControl::stick_right), 0.29 * std::exp(-18 * 0.020) * std::exp(-18 * 0.25),
                1e-6);

    // The raw motion is kept apart from the stick: it does not decay, and the two polls without
    // motion have not cleared it.
    host::AimInput aim = input.aim_input();
    EXPECT_EQ(aim.dx, 10.0f);
    EXPECT_TRUE(aim.active);
    EXPECT_EQ(aim.sensitivity, 50);
    EXPECT_EQ(input.aim_input().dx, 0.0f);  // the query cleared it
}

TEST_F(MouseAim, StickOffKeepsTheMotionForTheGame) {
    // This switch affects the emulated stick alone. The game can still take the counts through
    // aim_input, with their signs and without scaling.
    input.mouse_stick_enabled = false;
    poll({motion(-4, 3)});
    EXPECT_EQ(value(PadControl::stick_left), 0.0f);
    const host::AimInput aim = input.aim_input();
    EXPECT_EQ(aim.dx, -4.0f);
    EXPECT_EQ(aim.dy, 3.0f);
}

TEST_F(MouseAim, EndsWithoutFocusOrWithTheOverlayOrItsSwitch) {
    struct Case {
        const char* name;
        void (*apply)(FakeDevices&, InputPoller&);
    };
    // Ways to end mouse aim. The alt-m row needs an update of its own, because it acts through an
    // event; the others change a flag or call a method that the next update notices.
    const Case cases[] = {
        {"focus", [](FakeDevices& d, InputPoller&) { d.focus = false; }},
        {"overlay", [](FakeDevices&, InputPoller& p) { p.overlay_visible = true; }},
        {"capture", [](FakeDevices&, InputPoller& p) { p.begin_capture(); }},
        {"alt-m",
         [](FakeDevices& d, InputPoller& p) {
             p.update(d, {key_down(sc_m, sdl::key::m, sdl::key_mod::lalt)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device set and poller for each row hide the fixture's members, so one row's switch
        // cannot affect the next.
        FakeDevices devices;
        InputPoller input;
        Bindings b = default_bindings();
        b.mouse_aim = true;
        input.set_bindings(b);
        input.update(devices, {motion(5, 5)});
        // Aim must be running first, or the checks below would pass without anything having ended.
        ASSERT_TRUE(devices.relative);
        input.update(devices, {motion(5, 5)});
        c.apply(devices, input);
        input.update(devices, {motion(5, 5)});
        EXPECT_FALSE(devices.relative);
        EXPECT_FALSE(input.aim_active);
        // Motion gathered before the change is dropped along with the new motion, so nothing jumps
        // when aim comes back.
        EXPECT_EQ(input.aim_motion.x, 0.0f);
        EXPECT_EQ(input.mouse_stick.x, 0.0f);
    }
}

TEST_F(InputPollerTest, AltMNeedsMouseAimInTheBindings) {
    poll({key_down(sc_m, sdl::key::m, sdl::key_mod::ralt)});
    // Mouse aim is off in the defaults, so the shortcut leaves the player's switch as it was.
    EXPECT_TRUE(input.mouse_aim_on);

    Bindings b = default_bindings();
    b.mouse_aim = true;
    input.set_bindings(b);
    poll({key_down(sc_m, sdl::key::m, sdl::key_mod::ralt)});
    EXPECT_FALSE(input.mouse_aim_on);
    // Switching mouse aim on in the bindings turns the player's switch back on.
    input.set_bindings(default_bindings());
    input.set_bindings(b);
    EXPECT_TRUE(input.mouse_aim_on);
}

TEST_F(InputPollerTest, AimInputIsZeroUnderTheOverlayAndStillDiscardsMotion) {
    Bindings b = default_bindings();
    b.mouse_aim = true;
    b.mouse_sensitivity = 80;
    input.set_bindings(b);
    poll({motion(7, 0)});
    input.overlay_visible = true;
    // Under the overlay the query returns no motion and reports aim as inactive, but still passes
    // on the sensitivity. It also empties the stored 7 counts: no poll runs before the overlay is
    // hidden again, and the next query finds 0.
    const host::AimInput aim = input.aim_input();
    EXPECT_EQ(aim.dx, 0.0f);
    EXPECT_FALSE(aim.active);
    EXPECT_EQ(aim.sensitivity, 80);
    input.overlay_visible = false;
    EXPECT_EQ(input.aim_input().dx, 0.0f);
}

// scale is the user's setting and strength the game's request. amplitude and duration are what
// should reach the device.
struct RumbleCase {
    const char* name;
    float scale;
    float strength;
    uint16_t amplitude;
    uint32_t duration;
};

void PrintTo(const RumbleCase& c, std::ostream* os) {
    *os << c.name;
}

class RumbleAmplitude : public InputPollerTest, public ::testing::WithParamInterface<RumbleCase> {};

TEST_P(RumbleAmplitude, BothMotors) {
    const RumbleCase& c = GetParam();
    devices.pads.resize(1);
    input.rumble_scale = c.scale;
    input.rumble(devices, 0, c.strength, 100);
    ASSERT_EQ(devices.rumbles.size(), 1u);
    EXPECT_EQ(devices.rumbles[0].low, c.amplitude);
    EXPECT_EQ(devices.rumbles[0].high, c.amplitude);
    EXPECT_EQ(devices.rumbles[0].ms, c.duration);
}

// The amplitude is scale * strength * 65535 with the fraction cut off: 0.5 * 0.5 gives 16383.75,
// so 16383, and 0.4 * 0.5 gives 13107. Strength is limited to 1. Zero, negative and NaN strengths
// are sent as a stop, with amplitude and duration both 0, in place of the 100 ms asked for.
INSTANTIATE_TEST_SUITE_P(
    Strengths, RumbleAmplitude,
    ::testing::Values(RumbleCase{"half of half", 0.5f, 0.5f, 16383, 100},
                      RumbleCase{"half at scale 0.4", 0.4f, 0.5f, 13107, 100},
                      RumbleCase{"beyond full is full", 1.0f, 3.0f, 65535, 100},
                      RumbleCase{"zero stops", 1.0f, 0.0f, 0, 0},
                      RumbleCase{"negative stops", 1.0f, -1.0f, 0, 0},
                      RumbleCase{"not a number stops", 1.0f, NAN, 0, 0}),
    test::RowName{});

TEST_F(InputPollerTest, RumbleWithoutAGamepadOnThePortDoesNothing) {
    devices.pads.resize(1);
    // Port 1 needs a second gamepad. The fake records whatever pad number it gets, so the empty
    // list shows that the poller checked the port itself.
    input.rumble(devices, 1, 1.0f, 100);
    EXPECT_TRUE(devices.rumbles.empty());
}

// captured says whether the events finish the capture, cancelled whether they end it without a
// binding. binding is compared just when it was captured and not cancelled.
struct CaptureCase {
    const char* name;
    std::vector<sdl::Event> events;
    bool captured;
    bool cancelled;
    Binding binding;
};

void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.name;
}

class Capture : public InputPollerTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(Capture, FirstQualifyingEventWins) {
    const CaptureCase& c = GetParam();
    input.begin_capture();
    poll(c.events);
    Binding binding;
    bool cancelled = false;
    ASSERT_EQ(input.take_captured_input(binding, cancelled), c.captured);
    if (!c.captured) {
        // Events that do not qualify leave the capture waiting, so a later poll can still finish
        // it.
        EXPECT_TRUE(input.capturing);
        return;
    }
    EXPECT_FALSE(input.capturing);
    EXPECT_EQ(cancelled, c.cancelled);
    if (!c.cancelled) {
        EXPECT_EQ(binding, c.binding);
    }
    EXPECT_FALSE(input.take_captured_input(binding, cancelled));  // handed over once
}

// An axis counts beyond 20000 in either direction: 20000 is ignored and 20001 is taken. The sign
// of the value gives the direction, so -25000 on the left stick's vertical axis becomes "lefty"
// with -1. Escape cancels, and so does a key without a name, since there would be nothing to
// store. Mouse button 6 has no name either, but it is skipped and the next event wins.
INSTANTIATE_TEST_SUITE_P(
    Events, Capture,
    ::testing::Values(
        CaptureCase{"Escape", {key_down(sc_escape, sdl::key::escape)}, true, true, {}},
        CaptureCase{"KeyWithoutName", {key_down(0, 0)}, true, true, {}},
        CaptureCase{"Key", {key_down(sc_p, sdl::key::p)}, true, false, {BindingKind::key, "P", 1}},
        CaptureCase{"SmallAxisMotionIgnored",
                    {pad_axis_event(pa::left_x, 15000), pad_axis_event(pa::left_x, 20000)},
                    false,
                    false,
                    {}},
        CaptureCase{"NegativeAxis",
                    {pad_axis_event(pa::left_x, 15000), pad_axis_event(pa::left_y, -25000)},
                    true,
                    false,
                    {BindingKind::axis, "lefty", -1}},
        CaptureCase{"PositiveAxis",
                    {pad_axis_event(pa::right_trigger, 20001)},
                    true,
                    false,
                    {BindingKind::axis, "righttrigger", 1}},
        CaptureCase{"PadButton",
                    {pad_button_event(pb::left_shoulder)},
                    true,
                    false,
                    {BindingKind::button, "leftshoulder", 1}},
        CaptureCase{"MouseButtonSixIgnored",
                    {mouse_button(6), mouse_button(3)},
                    true,
                    false,
                    {BindingKind::mouse, "right", 1}},
        CaptureCase{"MouseX1", {mouse_button(4)}, true, false, {BindingKind::mouse, "x1", 1}},
        CaptureCase{"FirstOfTwoKeys",
                    {key_down(sc_z, sdl::key::z), key_down(sc_p, sdl::key::p)},
                    true,
                    false,
                    {BindingKind::key, "Z", 1}}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

TEST_F(InputPollerTest, EventsAfterTheCaptureActAsUsual) {
    input.begin_capture();
    // The capture takes the first key alone. Escape comes later in the same batch and quits as
    // usual, so poll returns false.
    EXPECT_FALSE(poll({key_down(sc_p, sdl::key::p), key_down(sc_escape, sdl::key::escape)}));
}

TEST_F(InputPollerTest, CaptureReleasesEveryControlAndEndCaptureForgets) {
    devices.keys[sc_z] = 1;
    poll();
    ASSERT_TRUE(input.pad_button(0, PadControl::a));
    // The key is still down in the device state, yet the control reads as released, so choosing a
    // binding does not also act in the game.
    input.begin_capture();
    poll();
    EXPECT_FALSE(input.pad_button(0, PadControl::a));
    // This poll completes the capture, and end_capture then throws the result away before it has
    // been collected.
    poll({key_down(sc_p, sdl::key::p)});
    input.end_capture();
    Binding b;
    bool cancelled;
    EXPECT_FALSE(input.take_captured_input(b, cancelled));
}

TEST_F(InputPollerTest, EscapeQuitsOnlyWhenAllowed) {
    // With quitting off, Escape becomes an ordinary host key: pressed at the poll that brings it,
    // then merely held while the keyboard state shows it down.
    input.escape_quits = false;
    devices.keys[sc_escape] = 1;
    EXPECT_TRUE(poll({key_down(sc_escape, sdl::key::escape)}));
    EXPECT_TRUE(input.key_held(host_key::escape));
    EXPECT_TRUE(input.key_pressed(host_key::escape));
    EXPECT_TRUE(poll());
    EXPECT_TRUE(input.key_held(host_key::escape));
    EXPECT_FALSE(input.key_pressed(host_key::escape));

    input.escape_quits = true;
    EXPECT_FALSE(poll({key_down(sc_escape, sdl::key::escape)}));
    EXPECT_FALSE(poll());  // closed for good
}

TEST_F(InputPollerTest, QuitAndCloseBypassTheFilter) {
    int offered = 0;
    // Returning true means the event is consumed. The Escape therefore does not quit, and the
    // mouse button is not recorded.
    input.event_filter = [&](const sdl::Event*) {
        ++offered;
        return true;
    };
    EXPECT_TRUE(poll({key_down(sc_escape, sdl::key::escape), mouse_button(1)}));
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(input.mouse_buttons, 0u);
    EXPECT_FALSE(poll({of_type(sdl::EventType::window_close)}));
    // The count has not moved, so the close request was not offered to the filter, which could
    // otherwise have kept the window open.
    EXPECT_EQ(offered, 2);

    // The first poller is closed by now and would return false whatever it was given, so quit
    // needs a new one. The copied filter would consume the event if it were asked.
    InputPoller other;
    other.event_filter = input.event_filter;
    EXPECT_FALSE(other.update(devices, {of_type(sdl::EventType::quit)}));
}

TEST_F(InputPollerTest, AltEnterTogglesFullscreenOncePerPress) {
    // One batch with a press, its automatic repeat and a Return without Alt. Just the first may
    // toggle; if the repeat counted as well, the window would be back where it began.
    poll({key_down(sc_return, sdl::key::return_, sdl::key_mod::lalt),
          key_down(sc_return, sdl::key::return_, sdl::key_mod::lalt, true),
          key_down(sc_return, sdl::key::return_)});
    EXPECT_TRUE(devices.full);
    EXPECT_EQ(devices.fullscreen_requests, 1);
    poll({key_down(sc_return, sdl::key::return_, sdl::key_mod::ralt)});
    EXPECT_FALSE(devices.full);

    // Without a window the shortcut makes no request, so the count stays at 2.
    devices.window = false;
    poll({key_down(sc_return, sdl::key::return_, sdl::key_mod::ralt)});
    EXPECT_EQ(devices.fullscreen_requests, 2);
}

TEST_F(InputPollerTest, GamepadButtonsDriveHostKeys) {
    devices.pads.resize(2);
    // The buttons are on the second gamepad while the first is idle, so host keys are not tied to
    // the first pad.
    devices.pads[1].buttons[pb::east] = true;
    devices.pads[1].buttons[pb::back] = true;
    poll();
    EXPECT_TRUE(input.key_pressed(host_key::escape));
    EXPECT_TRUE(input.key_held(host_key::x));
    EXPECT_TRUE(input.key_pressed(host_key::f1));
    EXPECT_FALSE(input.key_held(host_key::a));

    // The buttons stay down. Turning the option off releases f1 at the next poll and leaves escape
    // held.
    input.back_opens_bindings = false;
    poll();
    EXPECT_FALSE(input.key_held(host_key::f1));
    EXPECT_TRUE(input.key_held(host_key::escape));
}

// Each key-down of a host key acts at exactly one poll: a tap that is over before the poll
// reads the keyboard, a key still held at the next polls, a key the keyboard state shows down
// before its event has been handed over, and two taps between the same two polls.
TEST_F(InputPollerTest, EveryHostKeyPressIsReportedAtExactlyOnePoll) {
    const int32_t sc_f12 = 69, sc_f11 = 68;
    const auto presses = [&](int key) {
        return input.key_pressed(key) ? 1 : 0;
    };
    sdl::Event up = key_down(sc_f12, sdl::key::f12);
    up.type = sdl::EventType::key_up;
    // The keyboard state never shows this tap, since down and up arrive in the same poll. It still
    // counts as a press, but not as held.
    poll({key_down(sc_f12, sdl::key::f12), up});
    EXPECT_EQ(presses(host_key::f12), 1);
    EXPECT_FALSE(input.key_held(host_key::f12));
    poll();
    EXPECT_EQ(presses(host_key::f12), 0);

    devices.keys[sc_f11] = 1;
    poll();  // down in the keyboard state, its event still on the way
    EXPECT_TRUE(input.key_held(host_key::f11));
    // The sum runs over all four polls: the press may be reported from the state or from the late
    // event, but not from both. The repeat must not add to it either.
    int f11 = presses(host_key::f11);
    poll({key_down(sc_f11, sdl::key::from_scancode(sc_f11))});
    f11 += presses(host_key::f11);
    poll({key_down(sc_f11, sdl::key::from_scancode(sc_f11), 0, true)});  // the key repeating
    f11 += presses(host_key::f11);
    poll();
    f11 += presses(host_key::f11);
    EXPECT_EQ(f11, 1);

    devices.keys[sc_f11] = 0;
    // key_pressed can report one press per poll, so the second tap has to wait for a later one.
    // Over four polls the two taps must add up to 2, neither merged nor lost.
    poll({key_down(sc_f12, sdl::key::f12), up, key_down(sc_f12, sdl::key::f12), up});
    int f12 = presses(host_key::f12);
    for (int i = 0; i < 3; ++i) {
        poll();
        f12 += presses(host_key::f12);
    }
    EXPECT_EQ(f12, 2);
}

// A key event the overlay's filter consumes still presses the host key, as it did when host keys
// came from the keyboard state alone.
TEST_F(InputPollerTest, HostKeysCountEventsTheFilterTakes) {
    input.event_filter = [](const sdl::Event*) { return true; };
    // The keyboard state is left empty, so the press can come from the event alone.
    poll({key_down(sc_up, sdl::key::up)});
    EXPECT_TRUE(input.key_pressed(host_key::up));
}

TEST_F(InputPollerTest, PortsFollowTheGamepads) {
    devices.pads.resize(2);
    devices.keys[sc_z] = 1;                     // keyboard: port A only
    devices.pads[1].buttons[pb::south] = true;  // second gamepad: port B only
    // Up is the negative half of the axis, and -32767 is full deflection.
    devices.pads[1].axes[pa::left_y] = -32767;
    poll();
    EXPECT_TRUE(input.pad_button(0, PadControl::a));
    EXPECT_TRUE(input.pad_button(1, PadControl::a));
    EXPECT_FALSE(input.pad_button(0, PadControl::stick_up));
    EXPECT_EQ(value(PadControl::stick_up, 1), 1.0f);
    // A port with no gamepad behind it reads as released, and so does a port number as high as 4.
    EXPECT_FALSE(input.pad_button(2, PadControl::a));
    EXPECT_FALSE(input.pad_button(4, PadControl::a));

    devices.keys[sc_z] = 0;
    devices.pads[0].buttons[pb::south] = true;  // the first gamepad shares port A
    poll();
    EXPECT_TRUE(input.pad_button(0, PadControl::a));

    input.overlay_visible = true;
    // There is no poll in between: the overlay hides the pads at the moment they are read, and
    // does not wait for the next update.
    EXPECT_FALSE(input.pad_button(0, PadControl::a));
    EXPECT_EQ(value(PadControl::a), 0.0f);
}

TEST_F(InputPollerTest, SecondSlotsAndMouseButtonsAddUp) {
    Bindings b = default_bindings();
    b.keyboard_second[PadControl::b] = {BindingKind::mouse, "right", 1};
    b.gamepad_second[PadControl::b] = {BindingKind::button, "rightshoulder", 1};
    b.gamepad[PadControl::x] = {BindingKind::key, "P", 1};      // never acts from a gamepad table
    b.keyboard[PadControl::y] = {BindingKind::button, "a", 1};  // nor a button from a keyboard one
    input.set_bindings(b);
    devices.pads.resize(2);
    // P and the first pad's south button are both down, so x and y read as released because of the
    // kind of table their bindings stand in, not for lack of input.
    devices.keys[sc_p] = 1;
    devices.pads[0].buttons[pb::south] = true;
    devices.pads[1].buttons[pb::right_shoulder] = true;
    poll({mouse_button(3)});
    EXPECT_TRUE(input.pad_button(0, PadControl::b));
    EXPECT_TRUE(input.pad_button(1, PadControl::b));
    EXPECT_FALSE(input.pad_button(0, PadControl::x));
    EXPECT_FALSE(input.pad_button(0, PadControl::y));
    // Mouse buttons are tracked from events, so the release has to arrive as an event before b is
    // let go on the first port.
    poll({mouse_button(3, false)});
    EXPECT_FALSE(input.pad_button(0, PadControl::b));
}

TEST_F(InputPollerTest, ResolvesNamesToCodes) {
    Bindings b = default_bindings();
    b.keyboard[PadControl::a] = {BindingKind::key, "No Such Key", 1};
    b.keyboard[PadControl::b] = {BindingKind::mouse, "x2", 1};
    b.gamepad_second[PadControl::x] = {BindingKind::axis, "righty", -1};
    b.gamepad_second[PadControl::y] = {BindingKind::button, "misc2", 1};
    input.set_bindings(b);
    // The index selects the table: 0 is keyboard, 2 is gamepad and 3 is gamepad_second. Within a
    // table the slots follow the numeric order of the controls, so kb[2] is x.
    const auto& kb = input.resolved[0];
    const auto& pad2 = input.resolved[3];
    // A name that cannot be resolved becomes an empty slot and does no harm to its neighbours. The
    // same happens to "misc2" below.
    EXPECT_EQ(kb[0].kind, BindingKind::none);
    EXPECT_EQ(kb[1].kind, BindingKind::mouse);
    EXPECT_EQ(kb[1].code, 5);
    EXPECT_EQ(kb[2].code, 4);  // "A"
    EXPECT_EQ(pad2[2].kind, BindingKind::axis);
    EXPECT_EQ(pad2[2].code, pa::right_y);
    EXPECT_EQ(pad2[2].direction, -1);
    EXPECT_EQ(pad2[3].kind, BindingKind::none);
    // The default for stick_up is the negative half of its axis, and the sign must survive
    // resolving.
    EXPECT_EQ(input.resolved[2][size_t(PadControl::stick_up)].direction, -1);
}

TEST_F(InputPollerTest, HotPlugReopensThePadsAndReleasesEverything) {
    devices.pads.resize(1);
    devices.keys[sc_q] = 1;
    poll();
    devices.now += 100 * ms;
    poll();
    // 100 ms of a 150 ms ramp gives about 0.67.
    ASSERT_GT(value(PadControl::ltrigger), 0.5f);
    // The clock stands still from here on, so a ramp that kept its state would still read 0.67. A
    // value of 0 with the key down shows that it was cleared.
    poll({of_type(sdl::EventType::gamepad_added)});  // ramp restarts from 0 with this dt
    EXPECT_EQ(devices.refreshes, 1);
    EXPECT_EQ(value(PadControl::ltrigger), 0.0f);
    poll({of_type(sdl::EventType::gamepad_removed)});
    EXPECT_EQ(devices.refreshes, 2);
}

TEST_F(InputPollerTest, FocusLossForgetsTheMouse) {
    poll({mouse_button(1)});
    // Button n is stored as bit n, so button 1 gives 2.
    ASSERT_EQ(input.mouse_buttons, 2u);
    // A button let go while another window has the focus may send no release here. Without
    // clearing the mask it could stay down.
    poll({of_type(sdl::EventType::window_focus_lost)});
    EXPECT_EQ(input.mouse_buttons, 0u);
}

}  // namespace
}  // namespace korvid::input
