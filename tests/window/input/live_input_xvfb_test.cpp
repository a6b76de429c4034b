// A windowed run's input step on a real X display: the window host polls, reads port A from
// the keyboard and the first gamepad, connects port B for a second gamepad and forwards its
// vibration pack's rumble; F1 and Escape open and close the bindings screen.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "console/core/system.h"
#include "console/maple/bus.h"
#include "console/maple/controller.h"
#include "console/maple/vibration_pack.h"
#include "console/pvr/core.h"
#include "tests/render/vk/vk_test.h"
#include "window/live/live.h"
#include "window/sdl/gamepad.h"

namespace {

const char* const title = "korvid live input test";

// True only when the command ran and exited with status zero. The call blocks until xdotool ends,
// so the window is not polled meanwhile. The arguments pass through a shell, which is why the
// window name pattern is put in single quotes.
bool xdotool(const std::string& args) {
    return std::system(("xdotool " + args + " > /dev/null 2>&1").c_str()) == 0;
}

class LiveInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        korvid::render::vk::test::keep_drivers_loaded();
        ASSERT_TRUE(live->open(1, false, title, 0, false)) << live->error;
        auto controller = std::make_unique<korvid::maple::Controller>();
        // The raw pointer is taken before the move, because the bus owns the controller from then
        // on; port_a stays usable only while the bus keeps it attached.
        port_a = controller.get();
        bus.attach(0, std::move(controller));
        pads.port_a = port_a;
        pads.hot_plug.bus = &bus;
        pads.hot_plug.rumble_sink = &sink;
        step();
        ASSERT_TRUE(
            xdotool(std::string("search --sync --name '^") + title + "$' windowfocus --sync"));
    }
    // Lets go of the keys these tests hold down, even when an assertion ended the test early. The
    // X server would otherwise keep them pressed and the next test would start with them held.
    void TearDown() override { xdotool("keyup z Escape F1 Right"); }

    // One frame's input step, its console output kept.
    void step() {
        ::testing::internal::CaptureStdout();
        // The output is gathered over many steps, because a connection message appears in just one
        // of them and the tests search for it afterwards.
        live->update_pads(pads);
        output += ::testing::internal::GetCapturedStdout();
    }
    // Key presses and device events arrive some time after they are sent, so the condition is
    // tried after each step instead of once. False means it did not hold within five seconds.
    template <typename F>
    bool step_until(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool present() {
        ::testing::internal::CaptureStdout();
        const bool open = live->present(0, 0);
        output += ::testing::internal::GetCapturedStdout();
        return open;
    }

    // The order of these members matters: pvr, bus and live are built from parts of system, so it
    // has to be constructed first and destroyed last.
    korvid::System system;
    korvid::pvr::Core pvr{system.scheduler, system.holly_intc, system.spg, system.memory};
    korvid::maple::Bus bus{system.scheduler, system.holly_intc, system.memory, system.dma_bus};
    std::unique_ptr<Live> live = std::make_unique<Live>(system.memory, pvr);
    korvid::maple::Controller* port_a = nullptr;
    // Looks live up when it is called, and pads.hot_plug keeps the address of this member, so both
    // must exist for as long as a pack may rumble.
    korvid::input::RumbleSink sink = [this](uint32_t port, float strength, uint32_t ms) {
        rumble_gamepad(*live, port, strength, ms);
    };
    PadContext pads;
    std::string output;
};

TEST_F(LiveInput, KeyboardAndGamepadsDriveTheControllers) {
    korvid::sdl::VirtualGamepad first, second;
    ASSERT_TRUE(first.attach("first pad"));
    ASSERT_TRUE(second.attach("second pad"));
    // Entry 0 is port B, since port A's controller is held separately in port_a.
    ASSERT_TRUE(step_until([&] { return pads.hot_plug.controllers[0] != nullptr; }));
    EXPECT_NE(output.find("maple: controller connected on port B\n"), std::string::npos);
    EXPECT_EQ(live->window.device_names.size(), 3u);

    ASSERT_TRUE(xdotool("keydown z"));
    first.set_axis(korvid::sdl::pad_axis::left_y, 32767);
    second.set_button(korvid::sdl::pad_button::start, true);
    korvid::maple::Controller* port_b = pads.hot_plug.controllers[0];
    ASSERT_TRUE(step_until([&] {
        // Buttons are active low: 0xFFFF is nothing pressed, and a press clears its bit. The A bit
        // comes from the keyboard and the stick from the first gamepad, so port A has to merge
        // both, while the second gamepad's Start must show on port B alone.
        return port_a->condition.buttons == (0xFFFF & ~korvid::maple::button::a) &&
               port_a->condition.stick_y == 0xFF &&
               port_b->condition.buttons == (0xFFFF & ~korvid::maple::button::start);
    }));
    ASSERT_TRUE(xdotool("keyup z"));
    EXPECT_GT(live->pacing.input_time, 0);

    auto* pack = dynamic_cast<korvid::maple::VibrationPack*>(bus.sub_unit_devices[1][1].get());
    ASSERT_NE(pack, nullptr);
    live->window.rumble_scale = 0.4f;
    pack->rumble(0.5f, 100);
    // Strength times scale times full range: 0.5 * 0.4 * 65535 = 13107, the same for both motors.
    EXPECT_EQ(second.rumble_low, 13107);
    EXPECT_EQ(second.rumble_high, 13107);
    EXPECT_EQ(first.rumble_calls, 0u);

    second.detach();
    ASSERT_TRUE(step_until([&] { return pads.hot_plug.controllers[0] == nullptr; }));
    EXPECT_NE(output.find("maple: controller removed on port B\n"), std::string::npos);
    EXPECT_EQ(bus.main_units[1], nullptr);
}

TEST_F(LiveInput, F1OpensTheBindingsScreenAndEscapeClosesItWithoutQuitting) {
    // Host keys are read from the keyboard state, so a key counts while it is held at a poll.
    live->bindings_path.clear();
    ASSERT_TRUE(xdotool("keydown F1"));
    // Each round makes an input step and then presents, as a frame does, so the screen sees the
    // key state just polled.
    ASSERT_TRUE(step_until([&] {
        present();
        return live->bindings_screen.is_open;
    }));
    ASSERT_TRUE(xdotool("keyup F1"));
    EXPECT_FALSE(live->window.escape_quits);

    // Down to the dead zone and Right: the change acts at once.
    live->bindings_screen.row = 1;
    ASSERT_TRUE(xdotool("keydown Right"));
    ASSERT_TRUE(step_until([&] {
        present();
        return live->window.bindings.deadzone == 25;
    }));
    ASSERT_TRUE(xdotool("keyup Right"));

    // The press that closes the screen is still held on the following frames. If escape_quits came
    // back at once, that same press would also close the window.
    ASSERT_TRUE(xdotool("keydown Escape"));
    ASSERT_TRUE(step_until([&] {
        present();
        return !live->bindings_screen.is_open;
    }));
    EXPECT_TRUE(live->window.open);
    EXPECT_FALSE(live->window.escape_quits);  // until Escape is released
    ASSERT_TRUE(xdotool("keyup Escape"));
    ASSERT_TRUE(step_until([&] {
        present();
        return live->window.escape_quits;
    }));
    // The path was cleared at the start, so the dead zone change can only last for this run and
    // the message has to say so.
    EXPECT_NE(output.find("bindings changed for this run only: no file to save them in\n"),
              std::string::npos);
}

}  // namespace
