#pragma once

// The menu on a display of its own with SDL's gamepad subsystem running, fed with SDL's own
// events the way a host feeds it: every event goes to the menu, and added pads are opened.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "tests/ui/menu/menu_fixture.h"
#include "window/sdl/gamepad.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend::test {

class PadMenuTest : public MenuTest {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_EQ(korvid::sdl::init_window_video(), 0) << korvid::sdl::error();
        ASSERT_EQ(korvid::sdl::init_subsystem(korvid::sdl::init_gamepad), 0)
            << korvid::sdl::error();
    }
    static void TearDownTestSuite() { korvid::sdl::quit(); }

    ~PadMenuTest() override {
        for (korvid::sdl::Gamepad* pad : opened) korvid::sdl::close_gamepad(pad);
    }

    // Hands SDL's events to the menu until `done` holds; false after five seconds without it
    // (a guard against a hang, not a measure of speed).
    bool pump_until(const std::function<bool()>& done) {
        namespace sdl = korvid::sdl;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            sdl::Event event;
            while (sdl::poll_event(event)) {
                const bool used = menu->handle(event, map_point);
                if (event.type == sdl::EventType::gamepad_added) open(event.gamepad);
                on_event(event, used);
            }
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // What a test wants to see of each event after the menu had it.
    virtual void on_event(const korvid::sdl::Event&, bool) {}

    std::vector<korvid::sdl::Gamepad*> opened;

private:
    void open(int32_t instance) {
        for (int i = 0; i < korvid::sdl::joystick_count(); ++i) {
            if (korvid::sdl::device_instance_id(i) != instance) continue;
            if (korvid::sdl::Gamepad* pad = korvid::sdl::open_gamepad(i)) opened.push_back(pad);
        }
    }
};

}  // namespace lanterix::frontend::test
