#pragma once

#include <cstdint>

namespace korvid::aica {

// What the sound CPU reaches outside its own state: the 2 MB sound RAM it runs from and the
// sound processor's registers. The sound processor implements it.
class ArmBus {
public:
    virtual ~ArmBus() = default;

    // First byte of the 2 MB sound RAM, little-endian; valid for the bus's life.
    virtual std::uint8_t* sound_ram() = 0;

    // Register accesses; address is the register offset (address & 0x7FFF), size 1, 2 or 4.
    virtual std::uint32_t arm_read(std::uint32_t address, std::uint32_t size) = 0;
    virtual void arm_write(std::uint32_t address, std::uint32_t value, std::uint32_t size) = 0;
};

}  // namespace korvid::aica
