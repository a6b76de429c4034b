#pragma once

#include <cstdint>

#include "console/core/mmio.h"

namespace korvid::aica {

// The console's battery clock beside the sound processor: seconds since 1950-01-01 00:00, read
// as two 16-bit halves and set by the guest only after it unlocks the clock.
class Rtc : public mem::MmioHandler {
public:
    static constexpr std::uint32_t reg_high = 0x00;    // bits 16-31; writing it relocks
    static constexpr std::uint32_t reg_low = 0x04;     // bits 0-15
    static constexpr std::uint32_t reg_enable = 0x08;  // bit 0: the clock may be set

    Rtc(std::uint32_t seconds_, std::uint32_t write_enable_)
        : seconds(seconds_), write_enable(write_enable_) {}

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    std::uint32_t seconds = 0;
    std::uint32_t write_enable = 0;
};

}  // namespace korvid::aica
