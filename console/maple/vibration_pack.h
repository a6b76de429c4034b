#pragma once

#include <cstdint>
#include <functional>

#include "console/maple/device.h"

namespace korvid::maple {

// The rumble unit: turns the game's vibration settings into calls of the host's callback.
class VibrationPack : public Device {
public:
    static constexpr std::uint32_t stop_time_step_ms = 250;
    static constexpr std::uint32_t default_stop_time_ms = 5000;
    static constexpr std::uint32_t condition_info = 0x3B07E010;  // answered to media information

    std::uint32_t function_code() const override { return function_vibration; }
    std::uint8_t handle(std::uint8_t command, const std::uint32_t* payload, std::uint32_t count,
                        std::vector<std::uint8_t>& reply) override;

    // Intensity 0-1 and duration in milliseconds; (0, 0) stops the motor.
    std::function<void(float intensity, std::uint32_t duration_ms)> rumble;
    std::uint32_t last_condition = 0;
    std::uint32_t stop_time_ms = default_stop_time_ms;
    std::uint64_t settings_received = 0;

private:
    void apply_setting(std::uint32_t w);
};

}  // namespace korvid::maple
