/*
 * Answers the bus's frames for the standard pad out of the condition the host last stored, and
 * converts host axis and trigger values into the bytes that condition holds. Polling reads the
 * condition without altering it, and only a successful poll is counted.
 */
#include "console/maple/controller.h"

#include <cmath>

#include "console/maple/device_info.h"

namespace korvid::maple {

namespace {

constexpr DeviceInfo controller_info = {
    function_controller,
    {0xFE060F00, 0, 0},
    "Dreamcast Controller",
    430,
    500,
    "Version 1.010,1998/09/28,315-6211-AB   ,Analog Module : The 4th Edition.5/8  +DF",
};

// Clamps to lo..1 and rounds half away from zero; a missing reading (NaN) counts as no input.
std::uint8_t scale_to_byte(float v, float lo) {
    // Without this test fmax would turn NaN into lo, which for an axis is full deflection.
    if (std::isnan(v)) v = 0.0f;
    v = std::fmin(std::fmax(v, lo), 1.0f);
    // An axis maps -1 to 0, 0 to 127.5, which rounds to 0x80, and 1 to 255.
    float scaled = lo < 0 ? v * 127.5f + 127.5f : v * 255.0f;
    return static_cast<std::uint8_t>(std::lround(scaled));
}

}  // namespace

std::uint8_t axis_to_byte(float negative, float positive) {
    // Both halves held equally cancel out to the centre.
    return scale_to_byte(positive - negative, -1.0f);
}

std::uint8_t trigger_to_byte(float value) {
    return scale_to_byte(value, 0.0f);
}

std::uint8_t Controller::handle(std::uint8_t command, const std::uint32_t* payload,
                                std::uint32_t count, std::vector<std::uint8_t>& reply) {
    switch (command) {
        case cmd::device_request:
            append_device_info(reply, controller_info, false);
            return cmd::device_status;
        case cmd::all_status_request:
            append_device_info(reply, controller_info, true);
            return cmd::device_all_status;
        case cmd::reset:
        case cmd::shutdown:
            return cmd::acknowledge;
        case cmd::get_condition:
            // The count is tested first so that an empty payload is not read.
            if (count < 1 || payload[0] != function_controller) return cmd::function_unsupported;
            put_u32(reply, function_controller);
            // The reply is twelve bytes, three bus words, with the right trigger before the left.
            put_u16(reply, condition.buttons | absent_buttons);
            put_u8(reply, condition.right_trigger);
            put_u8(reply, condition.left_trigger);
            put_u8(reply, condition.stick_x);
            put_u8(reply, condition.stick_y);
            put_u8(reply, condition.stick2_x);
            put_u8(reply, condition.stick2_y);
            ++pad_polls;
            return cmd::data_transfer;
        default:
            return cmd::unknown_command;
    }
}

}  // namespace korvid::maple
