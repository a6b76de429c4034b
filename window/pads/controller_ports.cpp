/*
 * Turns polled keyboard and gamepad state into the conditions of up to four emulated controllers.
 * update_controllers is the step after each poll: it reads port A, lets connect_ports fit the bus
 * to the number of gamepads, then reads the ports in use. HotPlugPorts carries the state between
 * calls. Its controller pointers are borrowed from the bus, so a slot has to be null once the bus
 * has given its controller up.
 */
#include "window/pads/controller_ports.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "console/maple/bus.h"
#include "console/maple/vibration_pack.h"

namespace korvid::input {

void read_pad(const InputPoller& input, maple::Controller::Condition& condition, uint32_t port) {
    struct ButtonRow {
        PadControl control;
        uint16_t bit;
    };
    static constexpr ButtonRow buttons[] = {
        {PadControl::a, maple::button::a},
        {PadControl::b, maple::button::b},
        {PadControl::x, maple::button::x},
        {PadControl::y, maple::button::y},
        {PadControl::start, maple::button::start},
        {PadControl::dpad_up, maple::button::up},
        {PadControl::dpad_down, maple::button::down},
        {PadControl::dpad_left, maple::button::left},
        {PadControl::dpad_right, maple::button::right},
    };
    uint16_t held = 0;
    for (const ButtonRow& row : buttons) {
        if (input.pad_button(port, row.control)) held |= row.bit;
    }
    // Active low; C, Z, D and the upper bits always read released.
    condition.buttons = uint16_t(~held);
    auto value = [&](PadControl c) { return input.pad_value(port, c); };
    condition.stick_x =
        maple::axis_to_byte(value(PadControl::stick_left), value(PadControl::stick_right));
    condition.stick_y =
        maple::axis_to_byte(value(PadControl::stick_up), value(PadControl::stick_down));
    condition.left_trigger = maple::trigger_to_byte(value(PadControl::ltrigger));
    condition.right_trigger = maple::trigger_to_byte(value(PadControl::rtrigger));
}

void connect_ports(size_t gamepad_count, HotPlugPorts& ports) {
    // The first gamepad shares port A with the keyboard.
    const size_t wanted = std::min<size_t>(gamepad_count == 0 ? 1 : gamepad_count, 4);
    // Port A is never attached or removed here. Three gamepads fill ports 1 and 2, that is B and
    // C; none or one leaves B to D empty.
    for (uint32_t port = 1; port <= 3; ++port) {
        maple::Controller*& slot = ports.controllers[port - 1];
        const bool should = wanted > port;
        const char letter = char('A' + port);
        if (should && !slot) {
            auto controller = std::make_unique<maple::Controller>();
            // The plain pointer is taken before the move, which leaves the unique_ptr empty.
            slot = controller.get();
            ports.bus->attach(port, std::move(controller));
            auto pack = std::make_unique<maple::VibrationPack>();
            const RumbleSink* sink = ports.rumble_sink;
            // The lambda copies the sink pointer, so the RumbleSink must outlive the pack. The
            // function behind it is tested at each call and may be empty.
            pack->rumble = [sink, port](float strength, uint32_t duration) {
                if (sink && *sink) (*sink)(port, strength, duration);
            };
            ports.bus->attach_sub_unit(port, 1, std::move(pack));
            std::printf("maple: controller connected on port %c\n", letter);
        } else if (!should && slot) {
            // Cleared along with the bus entry, or the next update would write through a pointer
            // to a controller that is gone.
            slot = nullptr;
            ports.bus->attach(port, nullptr);
            ports.bus->attach_sub_unit(port, 1, nullptr);
            std::printf("maple: controller removed on port %c\n", letter);
        }
    }
}

void update_controllers(const InputPoller& input, size_t gamepad_count, bool scripted_presses,
                        maple::Controller& port_a, HotPlugPorts& ports) {
    // With a schedule given, port A is read only if its buttons are all released; otherwise its
    // stick and triggers keep their values too.
    if (!scripted_presses || port_a.condition.buttons == 0xFFFF) {
        read_pad(input, port_a.condition, 0);
    }
    connect_ports(gamepad_count, ports);
    // Runs after connect_ports, so a new controller is read in the same update.
    for (uint32_t port = 1; port <= 3; ++port) {
        if (maple::Controller* c = ports.controllers[port - 1]) read_pad(input, c->condition, port);
    }
}

}  // namespace korvid::input
