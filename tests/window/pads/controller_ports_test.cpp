/*
 * Checks how gamepad state becomes controller conditions and how the number of gamepads decides
 * which Maple ports are occupied. A test changes its virtual pads and calls pump(), which applies
 * the changes and polls; connect() then adjusts the ports to the new count, and read() turns one
 * port's inputs into a condition. Without pump() in between, the later calls would still see the
 * old state. Rumble travels the other way, from a vibration pack through the sink and the poller
 * to a gamepad. SDL's gamepad subsystem is started once and shared by the whole suite.
 */
#include "window/pads/controller_ports.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "console/core/dc_memory.h"
#include "console/core/holly_intc.h"
#include "console/core/scheduler.h"
#include "console/core/sh4_intc.h"
#include "console/maple/bus.h"
#include "console/maple/vibration_pack.h"
#include "window/input/sdl_input_devices.h"
#include "window/sdl/events.h"
#include "window/sdl/sdl.h"

namespace korvid::input {
namespace {

namespace pb = sdl::pad_button;
namespace pa = sdl::pad_axis;

// Buttons, stick X and Y, left and right trigger, and the second stick's X (left alone).
using Fields = std::array<int, 6>;
// One array lets a single comparison cover the whole state and print all six values when it
// differs.
Fields fields(const maple::Controller::Condition& c) {
    return {c.buttons, c.stick_x, c.stick_y, c.left_trigger, c.right_trigger, c.stick2_x};
}

// Virtual gamepads seen through SDL's game-controller API, polled as a windowed run polls them.
class ControllerPorts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(sdl::init_subsystem(sdl::init_gamepad), 0) << sdl::error();
    }
    static void TearDownTestSuite() { sdl::quit_subsystem(sdl::init_gamepad); }

    ControllerPorts() { input.set_bindings(default_bindings()); }
    // The virtual pads go first, then the handles opened on them, and the last pump() drains the
    // events this caused. The members are still alive here, so devices and input can be used.
    ~ControllerPorts() override {
        pads.clear();
        close_gamepads(gamepads, names);
        pump();  // leave no events for the next test
    }

    // The pads are held by pointer so that the returned reference stays valid when a later attach
    // makes the vector grow. A failed attach is recorded but does not stop the test, as a fatal
    // assertion cannot be used in a function that returns a value.
    sdl::VirtualGamepad& attach(const std::string& name) {
        pads.push_back(std::make_unique<sdl::VirtualGamepad>());
        EXPECT_TRUE(pads.back()->attach(name)) << sdl::error();
        return *pads.back();
    }
    // Takes SDL's events (which also applies the virtual pads' new state) and polls.
    void pump() {
        std::vector<sdl::Event> events;
        sdl::Event e;
        while (sdl::poll_event(e)) events.push_back(e);
        input.update(devices, events);
    }
    std::string connect() {
        ::testing::internal::CaptureStdout();
        connect_ports(devices.gamepad_count(), ports);
        return ::testing::internal::GetCapturedStdout();
    }
    maple::Controller::Condition read(uint32_t port) {
        maple::Controller::Condition c;
        read_pad(input, c, port);
        return c;
    }

    std::vector<sdl::Gamepad*> gamepads;
    // The keyboard takes the first name, so gamepad names start at index 1.
    std::vector<std::string> names{"KEYBOARD"};
    SdlInputDevices devices{gamepads, names};
    InputPoller input;
    std::vector<std::unique_ptr<sdl::VirtualGamepad>> pads;

    mem::DcMemory memory;
    sched::Scheduler scheduler;
    sh4::Intc sh4;
    holly::Intc holly{sh4};
    mem::DmaBus dma_bus{scheduler};
    maple::Bus bus{scheduler, holly, memory, dma_bus};
    RumbleSink sink = [this](uint32_t port, float strength, uint32_t ms) {
        input.rumble(devices, port, strength, ms);
    };
    // Starts with no controllers connected; the bus and the sink are given by address and must
    // outlive it.
    HotPlugPorts ports{{}, &bus, &sink};
};

TEST_F(ControllerPorts, SecondGamepadConnectsPortB) {
    attach("first pad");
    pump();
    ASSERT_EQ(devices.gamepad_count(), 1u);
    EXPECT_EQ(names, (std::vector<std::string>{"KEYBOARD", "first pad"}));
    // A lone gamepad shares port A with the keyboard, so no port is added and nothing is printed.
    EXPECT_EQ(connect(), "");

    sdl::VirtualGamepad& second = attach("second pad");
    pump();
    ASSERT_EQ(devices.gamepad_count(), 2u);
    EXPECT_EQ(connect(), "maple: controller connected on port B\n");
    ASSERT_NE(ports.controllers[0], nullptr);
    // The bus owns the controller and ports holds a plain pointer to the same object. That is why
    // both are expected to be null after the removal: a pointer left in ports would dangle.
    EXPECT_EQ(bus.main_units[1].get(), ports.controllers[0]);
    EXPECT_NE(dynamic_cast<maple::VibrationPack*>(bus.sub_unit_devices[1][1].get()), nullptr);
    EXPECT_EQ(connect(), "");  // nothing changes while the pads stay

    second.detach();
    pump();
    EXPECT_EQ(devices.gamepad_count(), 1u);
    EXPECT_EQ(connect(), "maple: controller removed on port B\n");
    EXPECT_EQ(ports.controllers[0], nullptr);
    EXPECT_EQ(bus.main_units[1], nullptr);
    EXPECT_EQ(bus.sub_unit_devices[1][1], nullptr);
}

TEST_F(ControllerPorts, FiveGamepadsFillPortsBToD) {
    for (int i = 0; i < 5; ++i) attach("pad " + std::to_string(i));
    pump();
    // The first gamepad plays on port A and the next three fill B to D; the fifth is counted but
    // gets no port.
    ASSERT_EQ(devices.gamepad_count(), 5u);
    EXPECT_EQ(connect(),
              "maple: controller connected on port B\n"
              "maple: controller connected on port C\n"
              "maple: controller connected on port D\n");
    // Unplugging the first renumbers the others; the highest port goes first.
    pads[0]->detach();
    pads[1]->detach();
    pads[2]->detach();
    pump();
    // Two gamepads are left, enough for ports A and B. B therefore keeps its controller, now
    // driven by "pad 4", and C and D are removed.
    EXPECT_EQ(names, (std::vector<std::string>{"KEYBOARD", "pad 3", "pad 4"}));
    EXPECT_EQ(connect(),
              "maple: controller removed on port C\n"
              "maple: controller removed on port D\n");
}

TEST_F(ControllerPorts, ButtonsSticksAndTriggers) {
    sdl::VirtualGamepad& pad = attach("pad");
    pump();
    EXPECT_EQ(fields(read(0)), (Fields{0xFFFF, 0x80, 0x80, 0, 0, 0x80}));

    pad.set_button(pb::south, true);
    pump();
    EXPECT_EQ(read(0).buttons, 0xFFFB);

    for (int b : {pb::east, pb::west, pb::north, pb::start, pb::dpad_up, pb::dpad_down,
                  pb::dpad_left, pb::dpad_right}) {
        pad.set_button(b, true);
    }
    pad.set_button(pb::left_shoulder, true);  // bound to nothing
    pad.set_axis(pa::left_x, 32767);
    pad.set_axis(pa::left_y, -32768);
    pad.set_axis(pa::right_trigger, 32767);
    pump();
    // 0xF901 is 0xFFFF with 0x06FE cleared: nine bits for south and the eight buttons of the loop,
    // none for the shoulder. Stick Y runs from 0x00 at -32768, and the second stick stays centred.
    EXPECT_EQ(fields(read(0)), (Fields{0xF901, 0xFF, 0x00, 0, 0xFF, 0x80}));
    EXPECT_EQ(read(1).buttons, 0xFFFF);

    pad.set_axis(pa::right_trigger, 16384);  // half way: (0.5 - 0.2) / 0.8 past the dead zone
    pump();
    // That is 0.375 of the range past the dead zone, and 0.375 * 255 = 95.6 rounds to 96.
    EXPECT_EQ(read(0).right_trigger, 96);
}

TEST_F(ControllerPorts, RumbleReachesThePad) {
    sdl::VirtualGamepad& pad = attach("pad");
    pump();
    input.rumble_scale = 0.4f;
    input.rumble(devices, 0, 0.5f, 100);
    // 0.5 * 0.4 * 65535 = 13107 on both motors.
    EXPECT_EQ(pad.rumble_low, 13107);
    EXPECT_EQ(pad.rumble_high, 13107);
    // Zero strength has to reach the gamepad as well, or the earlier rumble would run on until its
    // time is up.
    input.rumble(devices, 0, 0.0f, 100);
    EXPECT_EQ(pad.rumble_low, 0);
    EXPECT_EQ(pad.rumble_high, 0);
}

TEST_F(ControllerPorts, PortBsVibrationPackRumblesTheSecondPad) {
    sdl::VirtualGamepad& first = attach("first");
    sdl::VirtualGamepad& second = attach("second");
    pump();
    connect();
    auto* pack = dynamic_cast<maple::VibrationPack*>(bus.sub_unit_devices[1][1].get());
    ASSERT_NE(pack, nullptr);
    pack->rumble(1.0f, 250);
    // No scale is set here, so full strength gives the full 65535, and the pack on port B must
    // leave port A's gamepad alone.
    EXPECT_EQ(second.rumble_low, 65535);
    EXPECT_EQ(first.rumble_calls, 0u);
}

TEST_F(ControllerPorts, UpdateReadsEveryPortUnlessAScriptedPressHoldsPortA) {
    sdl::VirtualGamepad& first = attach("first");
    sdl::VirtualGamepad& second = attach("second");
    first.set_button(pb::north, true);
    second.set_button(pb::start, true);
    pump();
    maple::Controller port_a;
    ::testing::internal::CaptureStdout();
    // One call does both jobs, connecting port B and reading it, so the new controller already
    // carries Start in the frame it appears.
    update_controllers(input, devices.gamepad_count(), false, port_a, ports);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "maple: controller connected on port B\n");
    EXPECT_EQ(port_a.condition.buttons, 0xFFFF & ~maple::button::y);
    ASSERT_NE(ports.controllers[0], nullptr);
    EXPECT_EQ(ports.controllers[0]->condition.buttons, 0xFFFF & ~maple::button::start);

    // A frame the press schedule holds A on: the player does not override it.
    port_a.condition.buttons = 0xFFFF & ~maple::button::a;
    // The flag alone does not block the player: what counts is also the buttons port A holds on
    // entry. With A's bit cleared the value is kept, and below, with 0xFFFF and the same flag, Y
    // comes through.
    update_controllers(input, devices.gamepad_count(), true, port_a, ports);
    EXPECT_EQ(port_a.condition.buttons, 0xFFFF & ~maple::button::a);
    // A frame with nothing scripted held: the player's buttons again.
    port_a.condition.buttons = 0xFFFF;
    update_controllers(input, devices.gamepad_count(), true, port_a, ports);
    EXPECT_EQ(port_a.condition.buttons, 0xFFFF & ~maple::button::y);
}

}  // namespace
}  // namespace korvid::input
