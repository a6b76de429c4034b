#pragma once

#include <cstdint>

#include "console/maple/device.h"

namespace korvid::maple {

// Controller button bits in Condition::buttons; a 0 bit means pressed.
namespace button {
inline constexpr std::uint16_t b = 1u << 1;
inline constexpr std::uint16_t a = 1u << 2;
inline constexpr std::uint16_t start = 1u << 3;
inline constexpr std::uint16_t up = 1u << 4;
inline constexpr std::uint16_t down = 1u << 5;
inline constexpr std::uint16_t left = 1u << 6;
inline constexpr std::uint16_t right = 1u << 7;
inline constexpr std::uint16_t y = 1u << 9;
inline constexpr std::uint16_t x = 1u << 10;
}  // namespace button

// The standard pad; the host writes its condition once per frame.
class Controller : public Device {
public:
    struct Condition {
        std::uint16_t buttons = 0xFFFF;
        std::uint8_t right_trigger = 0;
        std::uint8_t left_trigger = 0;
        std::uint8_t stick_x = 0x80;
        std::uint8_t stick_y = 0x80;
        std::uint8_t stick2_x = 0x80;
        std::uint8_t stick2_y = 0x80;
    };

    // Buttons the pad does not have always read as released.
    static constexpr std::uint16_t absent_buttons = 0xF901;

    std::uint32_t function_code() const override { return function_controller; }
    std::uint8_t handle(std::uint8_t command, const std::uint32_t* payload, std::uint32_t count,
                        std::vector<std::uint8_t>& reply) override;

    Condition condition{};
    std::uint64_t pad_polls = 0;
};

// An analogue axis from its two half-axis controls (0-1 each): 0 is 0x80.
std::uint8_t axis_to_byte(float negative, float positive);
// A trigger control (0-1) as its condition byte.
std::uint8_t trigger_to_byte(float value);

}  // namespace korvid::maple
