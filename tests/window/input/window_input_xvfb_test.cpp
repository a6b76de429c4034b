// The window's input on a real X display: key presses made by xdotool reach the keyboard state
// the poller reads (pushed events would not), and a virtual gamepad drives the same controller.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "console/maple/controller.h"
#include "tests/render/vk/vk_test.h"
#include "window/pads/controller_ports.h"
#include "window/sdl/gamepad.h"
#include "window/vk/window.h"

namespace korvid::render::vk {
namespace {

using test::keep_drivers_loaded;

const char* const title = "korvid input test";

bool xdotool(const std::string& args) {
    return std::system(("xdotool " + args + " > /dev/null 2>&1").c_str()) == 0;
}

class WindowInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    }
    void SetUp() override {
        keep_drivers_loaded();
        ASSERT_TRUE(window.create(title, 320, 240, false)) << window.error;
        // Escape is one of the inputs observed here, so it must not close the window under test.
        window.escape_quits = false;
        poll_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(
            xdotool(std::string("search --sync --name '^") + title + "$' windowfocus --sync"));
        // The window is not polled while xdotool waits for the focus, so the events that piled up
        // are taken in before a test sends its keys.
        poll_for(std::chrono::milliseconds(100));
    }
    // Held keys belong to the X server and would outlast the test, so they are released whatever
    // its result.
    void TearDown() override { xdotool("keyup z Return p"); }

    // Polls until `done` holds or five seconds have passed.
    template <typename F>
    bool poll_until(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            window.poll();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void poll_for(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) window.poll();
    }
    // Starts from a fresh condition on each call, so the result holds what is pressed at the last
    // poll and nothing from an earlier read.
    maple::Controller::Condition port_a() {
        maple::Controller::Condition c;
        input::read_pad(window, c, 0);
        return c;
    }

    Window window;
};

TEST_F(WindowInput, KeyPressesDriveTheControllerAndTheHostKeys) {
    ASSERT_TRUE(xdotool("keydown z"));
    ASSERT_TRUE(poll_until([&] { return window.pad_button(0, input::PadControl::a); }));
    // A is bit 2 and a press clears it: 0xFFFF & ~4 = 0xFFFB.
    EXPECT_EQ(port_a().buttons, 0xFFFB);
    EXPECT_TRUE(window.key_held(host_key::z));

    ASSERT_TRUE(xdotool("keyup z"));
    ASSERT_TRUE(poll_until([&] { return !window.pad_button(0, input::PadControl::a); }));
    EXPECT_EQ(port_a().buttons, 0xFFFF);

    ASSERT_TRUE(xdotool("keydown Return"));
    EXPECT_TRUE(poll_until([&] { return window.key_pressed(host_key::enter); }));
    // Return acts twice: as the host's Enter key and as Start on port A, whose bit is clear while
    // the key is held.
    EXPECT_FALSE(port_a().buttons & maple::button::start);
    ASSERT_TRUE(xdotool("keyup Return"));
}

TEST_F(WindowInput, CapturesARealKey) {
    window.begin_capture();
    // Press and release are sent together, so both may be over by the next poll; the capture must
    // not depend on the key still being held.
    ASSERT_TRUE(xdotool("key p"));
    input::Binding binding;
    // Starts as true so that the check below proves the capture wrote it.
    bool cancelled = true;
    ASSERT_TRUE(poll_until([&] { return window.take_captured_input(binding, cancelled); }));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(binding, (input::Binding{input::BindingKind::key, "P", 1}));
}

TEST_F(WindowInput, KeyboardAndAVirtualGamepadShareFirstPort) {
    sdl::VirtualGamepad pad;
    ASSERT_TRUE(pad.attach("virtual pad")) << sdl::error();
    ASSERT_TRUE(poll_until([&] { return window.gamepads.size() == 1; }));
    EXPECT_EQ(window.device_names.back(), "virtual pad");

    pad.set_axis(sdl::pad_axis::left_x, -32768);
    ASSERT_TRUE(xdotool("keydown z"));
    // Full left, -32768, becomes 0, and bit value 4 is A from the keyboard, so one read must show
    // both devices.
    ASSERT_TRUE(poll_until([&] { return port_a().stick_x == 0 && !(port_a().buttons & 4); }));

    pad.set_button(sdl::pad_button::east, true);
    // East also acts twice, as the host's Escape and as the controller's B.
    ASSERT_TRUE(poll_until([&] { return window.key_pressed(host_key::escape); }));
    EXPECT_FALSE(port_a().buttons & maple::button::b);
    ASSERT_TRUE(xdotool("keyup z"));

    pad.detach();
    ASSERT_TRUE(poll_until([&] { return window.gamepads.empty(); }));
    // Back at the centre: the last deflection must not stay behind when the gamepad goes.
    EXPECT_EQ(port_a().stick_x, 0x80);
}

}  // namespace
}  // namespace korvid::render::vk
