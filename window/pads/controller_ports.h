#pragma once

// The emulated controllers fed from the polled input: the condition of one port's controller,
// and the controllers on ports B to D that come and go with the second to fourth gamepad.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "console/maple/controller.h"
#include "window/input/input_poller.h"

namespace korvid::maple {
class Bus;
}

namespace korvid::input {

// Buttons, stick and triggers of `port` (0 to 3) from the poller's controls; the second stick
// is left as it is.
void read_pad(const InputPoller& input, maple::Controller::Condition& condition, uint32_t port);

// The vibration packs' way to the gamepads: (port, strength 0..1, milliseconds).
using RumbleSink = std::function<void(uint32_t port, float strength, uint32_t duration_ms)>;

// Ports B, C and D: the controllers the bus owns there, null while the port is empty.
struct HotPlugPorts {
    std::array<maple::Controller*, 3> controllers{};
    maple::Bus* bus = nullptr;
    const RumbleSink* rumble_sink = nullptr;
};

// Gives port B a controller (with a vibration pack) while a second gamepad is open, port C
// while a third is, port D while a fourth is, and takes them away again, printing
// "maple: controller connected on port B" or "... removed ...".
void connect_ports(size_t gamepad_count, HotPlugPorts& ports);

// The controllers after a poll: port A from the keyboard and the first gamepad, unless a
// scripted press holds some of its buttons this frame (any button reads pressed with a schedule
// given); then ports B to D connected or removed and read.
void update_controllers(const InputPoller& input, size_t gamepad_count, bool scripted_presses,
                        maple::Controller& port_a, HotPlugPorts& ports);

}  // namespace korvid::input
