// The menu driven by SDL's own events on a display of its own: a virtual game controller comes
// and goes, its D-pad, stick and face buttons move and click, and the script words carry the
// scan codes of the display's keyboard layout.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "tests/ui/menu/menu_fixture.h"
#include "window/sdl/gamepad.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend::test {
namespace {

namespace sdl = korvid::sdl;

// SDL is brought up once for the suite and shut down after it, while the menu, the pad list and
// the event log are fresh for a test. What a virtual pad does reaches the menu when pump_until
// runs, so a test sets a button, pumps, then looks.
class PadSequence : public MenuTest {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_EQ(sdl::init_window_video(), 0) << sdl::error();
        ASSERT_EQ(sdl::init_subsystem(sdl::init_gamepad), 0) << sdl::error();
    }
    static void TearDownTestSuite() { sdl::quit(); }

    // Covers a test that an ASSERT ended early with pads still open; they close here, before
    // TearDownTestSuite shuts SDL down. A test that closes its pads itself has to clear `opened`,
    // or they would be closed twice.
    ~PadSequence() override {
        for (sdl::Gamepad* pad : opened) sdl::close_gamepad(pad);
    }

    // Hands SDL's events to the menu, opening pads as the host does, until `done` holds; false
    // after five seconds without it.
    bool pump_until(const std::function<bool()>& done) {
        // The deadline runs on real time because SDL's events do. The menu's clock `now` stands
        // still meanwhile, so waiting here brings on no auto-repeat.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            sdl::Event event;
            while (sdl::poll_event(event)) {
                seen.push_back(event.type);
                // Pushed together with the entry in `seen`, so one index in both vectors describes
                // one event; saw() relies on that.
                consumed.push_back(menu->handle(event, map_point));
                if (event.type == sdl::EventType::gamepad_added) open(event.gamepad);
                if (event.type == sdl::EventType::gamepad_axis &&
                    event.pad_axis == sdl::pad_axis::left_y)
                    left_y = event.axis_value;
            }
            // Asked after the queue is drained, so `done` judges the state after the whole batch.
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The event names the pad by instance id while open_gamepad takes a device index, hence the
    // search through the indices.
    void open(int32_t instance) {
        for (int i = 0; i < sdl::joystick_count(); ++i) {
            if (sdl::device_instance_id(i) != instance) continue;
            if (sdl::Gamepad* pad = sdl::open_gamepad(i)) opened.push_back(pad);
        }
    }
    // Searches everything since the test began, as the log is not cleared between pumps.
    bool saw(sdl::EventType type, bool consumed_it) {
        for (size_t i = 0; i < seen.size(); ++i) {
            if (seen[i] == type && consumed[i] == consumed_it) return true;
        }
        return false;
    }

    std::vector<sdl::Gamepad*> opened;
    std::vector<sdl::EventType> seen;
    std::vector<bool> consumed;
    int16_t left_y = 0;  // the last value the menu was given
};

TEST_F(PadSequence, AVirtualControllerDrivesTheLauncher) {
    start();
    ASSERT_TRUE(menu->controller_names().empty());
    ASSERT_EQ(focused(), "l-start");

    sdl::VirtualGamepad pad;
    ASSERT_TRUE(pad.attach("Menu Test Pad")) << sdl::error();
    // Waits for the open as well, because SDL sends button and axis events for opened gamepads.
    ASSERT_TRUE(pump_until([&] { return !menu->controller_names().empty() && !opened.empty(); }));
    EXPECT_EQ(menu->controller_names(), (std::vector<std::string>{"Menu Test Pad"}));
    EXPECT_TRUE(saw(sdl::EventType::gamepad_added, false)) << "the host opens the pad itself";

    pad.set_button(sdl::pad_button::dpad_down, true);
    ASSERT_TRUE(pump_until([&] { return focused() == "l-controls"; })) << focused();
    pad.set_button(sdl::pad_button::dpad_down, false);
    ASSERT_TRUE(pump_until([&] { return saw(sdl::EventType::gamepad_button_up, true); }));
    // Well past the 380 ms before a first repeat, so a direction still held would move the focus
    // on this tick.
    now += 1000;
    menu->tick();
    EXPECT_EQ(focused(), "l-controls") << "the release stopped the repetition";

    // 22937 is 0.7 of 32767, past the 0.6 at which the stick starts to point.
    pad.set_axis(sdl::pad_axis::left_y, 22937);
    ASSERT_TRUE(pump_until([&] { return focused() == "l-settings"; })) << focused();
    pad.set_axis(sdl::pad_axis::left_y, 0);
    // The release leaves the focus where it is, so the wait watches the axis value itself, which
    // the push had made non-zero.
    ASSERT_TRUE(pump_until([&] { return left_y == 0; }));
    now += 1000;
    menu->tick();
    EXPECT_EQ(focused(), "l-settings") << "the stick's release stopped the repetition";

    pad.set_button(sdl::pad_button::south, true);
    ASSERT_TRUE(pump_until([&] { return menu->panel_open(); }));
    pad.set_button(sdl::pad_button::south, false);
    menu->tick();
    EXPECT_NE(inner_text("phints").find("\u21A7"), std::string::npos)
        << "a connected pad shows the pad's hints";

    pad.set_button(sdl::pad_button::east, true);
    ASSERT_TRUE(pump_until([&] { return !menu->panel_open(); }));
    pad.set_button(sdl::pad_button::east, false);
    menu->tick();
    EXPECT_EQ(focused(), "l-settings");

    for (sdl::Gamepad* p : opened) sdl::close_gamepad(p);
    opened.clear();
    pad.detach();
    ASSERT_TRUE(pump_until([&] { return menu->controller_names().empty(); }));
    EXPECT_TRUE(saw(sdl::EventType::gamepad_removed, false));
}

TEST_F(PadSequence, APadWithoutANameIsAController) {
    start();
    sdl::VirtualGamepad pad;
    ASSERT_TRUE(pad.attach("")) << sdl::error();
    ASSERT_TRUE(pump_until([&] { return !menu->controller_names().empty(); }));
    // When SDL supplies a name of its own, the menu's fallback "Controller" cannot be seen, so the
    // test is skipped.
    const std::string sdl_name = sdl::gamepad_name_for_index(0);
    if (!sdl_name.empty()) GTEST_SKIP() << "SDL names a nameless virtual pad " << sdl_name;
    EXPECT_EQ(menu->controller_names(), (std::vector<std::string>{"Controller"}));
    for (sdl::Gamepad* p : opened) sdl::close_gamepad(p);
    opened.clear();
    pad.detach();
    pump_until([&] { return menu->controller_names().empty(); });
}

struct ScanCase {
    const char* word;
    int32_t scancode;  // SDL's scan code numbering (the USB usage ids)
};

TEST(ScriptWordScanCodes, KeysCarryTheirScanCodes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    // Outside the PadSequence fixture, so the test brings SDL's video up and down itself.
    ASSERT_EQ(sdl::init_window_video(), 0) << sdl::error();
    const ScanCase cases[] = {
        {"up", 82},  {"down", 81}, {"left", 80}, {"right", 79}, {"enter", 40},
        {"esc", 41}, {"f1", 58},   {"f2", 59},   {"tab", 43},   {"space", 44},
        {"s", 22},   {"p", 19},    {"q", 20},    {"e", 8},      {"k", 14},
    };
    for (const ScanCase& c : cases) {
        sdl::Event event;
        ASSERT_TRUE(parse_script_input(c.word, event)) << c.word;
        EXPECT_EQ(event.scancode, c.scancode) << c.word;
    }
    // A pad word stands for no key, so its scan code stays 0.
    sdl::Event pad;
    ASSERT_TRUE(parse_script_input("pad:a", pad));
    EXPECT_EQ(pad.scancode, 0);
    sdl::quit();
}

}  // namespace
}  // namespace lanterix::frontend::test
