// Captures for the controller profile from SDL's own events of a virtual game controller, on a
// display of the test's own: a button, a stick pushed past half way, and Back cancelling.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "tests/ui/menu/pad_menu_fixture.h"
#include "window/input/bindings_file.h"
#include "window/sdl/gamepad.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend::test {
namespace {

namespace sdl = korvid::sdl;
using korvid::input::Binding;
using korvid::input::BindingKind;
using korvid::input::PadControl;

// Exercises the path from a virtual SDL controller through the menu to the bindings file. Each
// test owns its pad; start_capture() attaches it and leaves the menu waiting for an input for A.
// The test then changes a button or an axis and uses pump_until() to wait for the capture to end,
// before it checks the output or the file.
class PadCapture : public PadMenuTest {
protected:
    // Opens the controller profile's editor and starts a capture of A's first box.
    void start_capture(sdl::VirtualGamepad& pad) {
        start();
        ASSERT_TRUE(pad.attach("Capture Pad")) << sdl::error();
        // The menu has to know the controller before the editor opens: with none, the same
        // ctl-edit:0 leads to the keyboard and mouse profile.
        ASSERT_TRUE(pump_until([&] { return !menu->controller_names().empty(); }));
        menu->open_panel("controls");
        menu->dispatch("ctl-edit:0", nullptr);
        ASSERT_EQ(menu->edited_device(), 1);
        menu->dispatch("bind:" + std::to_string(int(PadControl::a)) + ":0", nullptr);
        menu->tick();
        ASSERT_TRUE(menu->capturing());
    }
    Binding first_box() {
        // Read from disk each time, so this is meaningful only once a capture has ended and been
        // saved.
        const auto b = korvid::input::parse_bindings(
            korvid::test::read_text(dir.path() / "bindings.txt"), nullptr);
        return b.gamepad[PadControl::a];
    }
};

TEST_F(PadCapture, AButtonOfTheControllerIsBound) {
    sdl::VirtualGamepad pad;
    start_capture(pad);
    testing::internal::CaptureStdout();
    pad.set_button(sdl::pad_button::north, true);
    const bool bound = pump_until([&] { return !menu->capturing(); });
    // The output is collected before the ASSERT, which could otherwise return with stdout still
    // redirected.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bound);
    EXPECT_NE(out.find("controls: controller A slot 1 = button:y"), std::string::npos) << out;
    EXPECT_EQ(first_box().kind, BindingKind::button);
    EXPECT_EQ(first_box().name, "y");
}

TEST_F(PadCapture, AStickPastHalfWayIsBoundWithItsDirection) {
    sdl::VirtualGamepad pad;
    start_capture(pad);
    // An SDL axis runs from -32768 to 32767, so half way is about 16384: -12000 falls short of it
    // and -30000 goes past.
    pad.set_axis(sdl::pad_axis::right_x, -12000);  // under half way: nothing yet
    ASSERT_TRUE(pump_until([&] { return true; }));
    // The condition above holds at once and so waits for nothing; the pause and the second call
    // give a late event time to end the capture wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(pump_until([&] { return true; }));
    EXPECT_TRUE(menu->capturing());
    testing::internal::CaptureStdout();
    pad.set_axis(sdl::pad_axis::right_x, -30000);
    const bool bound = pump_until([&] { return !menu->capturing(); });
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bound);
    EXPECT_EQ(first_box().kind, BindingKind::axis);
    EXPECT_EQ(first_box().name, "rightx");
    // The sign of the push is kept apart from the axis name: -30000 gives direction -1.
    EXPECT_EQ(first_box().direction, -1);
}

TEST_F(PadCapture, BackCancels) {
    sdl::VirtualGamepad pad;
    start_capture(pad);
    testing::internal::CaptureStdout();
    pad.set_button(sdl::pad_button::back, true);
    const bool ended = pump_until([&] { return !menu->capturing(); });
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_NE(out.find("controls: capture cancelled"), std::string::npos) << out;
    // Back ends the capture instead of being bound, so no file may appear.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "bindings.txt"));
    EXPECT_TRUE(menu->panel_open()) << "Back went to the capture, not to the menu";
}

}  // namespace
}  // namespace lanterix::frontend::test
