/*
 * Decodes the game's vibration settings into an intensity and a duration for the rumble callback.
 * A set-condition command goes through apply_setting, which also remembers the raw word for
 * get-condition to return. The stop time set by a block write caps the duration of settings that
 * arrive later; it does not alter a vibration already handed to the host.
 */
#include "console/maple/vibration_pack.h"

#include <algorithm>

#include "console/maple/device_info.h"

namespace korvid::maple {

namespace {

constexpr DeviceInfo vibration_info = {
    function_vibration,
    {0x00000101, 0, 0},
    "Puru Puru Pack",
    200,
    1600,
    "Version 1.000,1998/11/10,315-6211-AH   ,Vibration Motor:1,Fm:4 - 30Hz,Pow:7     ",
};

// Fields of a vibration setting word.
constexpr std::uint32_t set_continuous = 1u << 0;  // continuous vibration
constexpr std::uint32_t set_ramp_up = 1u << 11;    // intensity rises by the step
constexpr std::uint32_t set_ramp_down = 1u << 15;  // intensity falls by the step

}  // namespace

std::uint8_t VibrationPack::handle(std::uint8_t command, const std::uint32_t* payload,
                                   std::uint32_t count, std::vector<std::uint8_t>& reply) {
    switch (command) {
        case cmd::device_request:
            append_device_info(reply, vibration_info, false);
            return cmd::device_status;
        case cmd::all_status_request:
            append_device_info(reply, vibration_info, true);
            return cmd::device_all_status;
        case cmd::reset:
        case cmd::shutdown:
            // Only the motor stops: the last setting and the stop time survive a reset.
            if (rumble) rumble(0.0f, 0);
            return cmd::acknowledge;
        case cmd::get_condition:
            put_u32(reply, function_vibration);
            put_u32(reply, last_condition);
            return cmd::data_transfer;
        case cmd::get_media_info:
            put_u32(reply, function_vibration);
            put_u32(reply, condition_info);
            return cmd::data_transfer;
        case cmd::block_read: {
            // Undoes the formula in block_write: the default 5000 ms gives (5000 - 250) / 250 =
            // 19.
            std::uint32_t v = (stop_time_ms - stop_time_step_ms) / stop_time_step_ms;
            put_u32(reply, function_vibration);
            put_u32(reply, 0);
            put_u8(reply, 2);
            put_u8(reply, 0);
            put_u8(reply, v & 0xFF);
            put_u8(reply, v >> 8);
            return cmd::data_transfer;
        }
        case cmd::block_write:
            if (count >= 3) {
                std::uint32_t byte10 = (payload[2] >> 16) & 0xFF;
                // The added step keeps the time above zero, so the range is 250 to 64,000 ms.
                stop_time_ms = byte10 * stop_time_step_ms + stop_time_step_ms;
            }
            return cmd::acknowledge;
        case cmd::set_condition:
            // A setting without its word is acknowledged but changes nothing.
            if (count >= 2) apply_setting(payload[1]);
            return cmd::acknowledge;
        default:
            return cmd::unknown_command;
    }
}

void VibrationPack::apply_setting(std::uint32_t w) {
    last_condition = w;
    ++settings_received;
    std::uint32_t c = (w >> 8) & 7;
    std::uint32_t d = (w >> 12) & 7;
    std::uint32_t f = (w >> 16) & 0xFF;
    std::int32_t i = static_cast<std::int32_t>(w >> 24);
    // The falling ramp wins if both ramp bits are set, and a step of 0 counts as no ramp.
    std::int32_t s = (w & set_ramp_down) ? -i : (w & set_ramp_up) ? i : 0;

    float intensity = std::min(static_cast<float>(c + d) / 7.0f, 1.0f);
    std::uint32_t duration = stop_time_ms;
    // Skipped for f = 0, which would divide by zero, and for continuous vibration without a ramp,
    // which runs for the whole stop time.
    if (f != 0 && !((w & set_continuous) && s == 0)) {
        std::uint32_t magnitude = static_cast<std::uint32_t>(s < 0 ? -s : s);
        // For example, 0x0210C000 has d = 4, a falling step of 2 and f = 16, so it lasts 4 * 2 *
        // 1000 / 16 = 500 ms. Without a ramp, f = 20 gives 1000 / 20 = 50 ms.
        std::uint32_t limit = s == 0 ? 1000 : std::max(c, d) * magnitude * 1000;
        duration = std::min(duration, limit / f);
    }
    // Zero intensity is sent with zero duration, the pair that stops the motor.
    if (rumble) rumble(intensity, intensity > 0.0f ? duration : 0);
}

}  // namespace korvid::maple
