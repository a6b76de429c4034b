/*
 * Drives the bindings screen with simulated key presses and checks the selected row, the edited
 * bindings, the save flag and the closing. The fixture gives the poller the default bindings and
 * opens the screen on them. A press then goes through step, which polls the window first and hands
 * the result to the key handler, so the handler sees the keys of that same poll. Saving belongs to
 * close_bindings_screen, which the closing tests call separately.
 */
#include "window/bindings_screen/screen_keys.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files/scratch.h"
#include "tests/window/input/fake_input_devices.h"
#include "window/input/bindings_file.h"

namespace korvid::input {
namespace {

// The screen driven as the window host drives it: a key goes down, the window polls, the host
// hands that poll's pressed keys to the screen.
class ScreenKeys : public ::testing::Test {
protected:
    ScreenKeys() {
        // The bindings must be set before the screen opens, because opening copies them into the
        // screen.
        window.set_bindings(default_bindings());
        open_bindings_screen(screen, window, save_needed, escape_latch);
    }
    // Presses a key for one poll, its key-down event with it; true when the screen asked to
    // close.
    bool press(int32_t scancode) {
        devices.keys[size_t(scancode)] = 1;
        const bool close = step({key_down(scancode, keycode(scancode))});
        devices.keys[size_t(scancode)] = 0;
        // This second poll lets the window see the key released. Without it, two presses of the
        // same key in a row would look like one key held down.
        window.update(devices, {});
        return close;
    }
    static int32_t keycode(int32_t scancode) {
        switch (scancode) {
            case sc_escape:
                return sdl::key::escape;
            case sc_return:
                return sdl::key::return_;
            case sc_z:
                return sdl::key::z;
            // Keys that produce a character need a case of their own, as Z has. The test that
            // binds P passes its keycode directly.
            default:
                return sdl::key::from_scancode(scancode);
        }
    }
    bool step(const std::vector<sdl::Event>& events = {}) {
        window.update(devices, events);
        return handle_bindings_screen_keys(screen, window, window_devices, save_needed);
    }

    FakeDevices devices;
    InputPoller window;
    BindingsScreen screen;
    bool save_needed = false;
    bool escape_latch = false;
    size_t window_devices = 2;
};

TEST_F(ScreenKeys, OpeningTakesEscapeFromTheWindow) {
    EXPECT_TRUE(screen.is_open);
    EXPECT_FALSE(window.escape_quits);
    EXPECT_EQ(screen.bindings, window.bindings);
    // One step down reaches row 4, so the screen opens on row 3; two steps up then lead to row 2.
    EXPECT_FALSE(press(sc_down));
    EXPECT_EQ(screen.row, 4);
    EXPECT_FALSE(press(sc_up));
    EXPECT_FALSE(press(sc_up));
    EXPECT_EQ(screen.row, 2);
}

TEST_F(ScreenKeys, ChangesActAtOnce) {
    screen.row = 1;
    press(sc_right);
    // Right gives 25 here and left gives 15 in the close test, one step of 5 either side of 20.
    EXPECT_EQ(window.bindings.deadzone, 25);
    EXPECT_TRUE(save_needed);
    EXPECT_FALSE(screen.dirty);
    screen.row = 2;
    press(sc_z);  // Z activates like Return
    EXPECT_FALSE(window.bindings.trigger_ramp);
}

TEST_F(ScreenKeys, RebindingAKeyThroughTheWindowsCapture) {
    screen.row = 3;  // A
    press(sc_return);
    ASSERT_TRUE(window.capturing);
    // Only the event is sent and the key state stays up, so the captured binding comes from the
    // key-down event.
    EXPECT_FALSE(step({key_down(sc_p, sdl::key::p)}));
    EXPECT_FALSE(screen.capturing);
    EXPECT_EQ(window.bindings.keyboard[PadControl::a], (Binding{BindingKind::key, "P", 1}));
    EXPECT_TRUE(save_needed);

    // The new binding is then tried through the polled key state, which is what pad_button reads.
    devices.keys[sc_p] = 1;
    window.update(devices, {});
    EXPECT_TRUE(window.pad_button(0, PadControl::a));
}

TEST_F(ScreenKeys, EscapeCancelsTheCaptureThenCloses) {
    screen.row = 5;
    press(sc_return);
    ASSERT_TRUE(window.capturing);
    devices.keys[sc_escape] = 1;
    EXPECT_FALSE(step({key_down(sc_escape, sdl::key::escape)}));  // the cancelled capture
    EXPECT_TRUE(screen.is_open);
    EXPECT_FALSE(screen.capturing);
    // Escape has to be seen as released before the next press can count as a new one and close the
    // screen.
    devices.keys[sc_escape] = 0;
    window.update(devices, {});
    EXPECT_EQ(window.bindings, default_bindings());

    EXPECT_TRUE(press(sc_escape));
    EXPECT_FALSE(screen.is_open);
}

TEST_F(ScreenKeys, CloseRowClosesAndTheCloseSaves) {
    test::ScratchDir dir;
    const std::string path = dir.file("bindings.txt");
    screen.row = 1;
    press(sc_left);
    screen.row = BindingsScreen::close_row;
    // The handler only reports the request to close; nothing has been written at this point.
    ASSERT_TRUE(press(sc_return));

    ::testing::internal::CaptureStdout();
    close_bindings_screen(screen, window, save_needed, escape_latch, path);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "bindings saved to " + path + "\n");
    EXPECT_FALSE(screen.is_open);
    EXPECT_TRUE(escape_latch);
    EXPECT_FALSE(save_needed);
    EXPECT_EQ(parse_bindings(test::read_text(path), nullptr).deadzone, 15);
}

TEST_F(ScreenKeys, CloseWithoutChangesWritesNothing) {
    test::ScratchDir dir;
    ::testing::internal::CaptureStdout();
    close_bindings_screen(screen, window, save_needed, escape_latch, dir.file("bindings.txt"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // save_needed is still false, so closing prints nothing and creates no file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("bindings.txt")));
}

TEST_F(ScreenKeys, ClosingWithoutAPathKeepsTheEditsForThisRun) {
    screen.row = 2;
    press(sc_return);
    ::testing::internal::CaptureStdout();
    close_bindings_screen(screen, window, save_needed, escape_latch, "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "bindings changed for this run only: no file to save them in\n");
    // The edit went into the window's bindings when the key was pressed, so it does not depend on
    // a save.
    EXPECT_FALSE(window.bindings.trigger_ramp);
}

TEST_F(ScreenKeys, ClosingEndsTheWindowsCapture) {
    screen.row = 8;
    press(sc_return);
    ASSERT_TRUE(window.capturing);
    close_bindings_screen(screen, window, save_needed, escape_latch, "");
    // A capture left running would take a later key press although the screen is gone.
    EXPECT_FALSE(window.capturing);
}

TEST_F(ScreenKeys, DeviceRowCyclesThroughTheWindowsDevices) {
    screen.row = 0;
    // With two devices, left from device 0 wraps to 1 and right wraps back to 0. Choosing a device
    // is not an edit, so no save is asked for.
    press(sc_left);
    EXPECT_EQ(screen.device, 1u);
    press(sc_right);
    EXPECT_EQ(screen.device, 0u);
    EXPECT_FALSE(save_needed);
}

}  // namespace
}  // namespace korvid::input
