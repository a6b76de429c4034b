/*
 * Gives the port typed access to guest memory: integers go through the runtime's accessors, floats
 * travel as their bit patterns, and points_into_ram checks a guest pointer before it is followed.
 */
#pragma once

#include <bit>
#include <cstdint>

#include "guest/runtime/memory.h"

namespace tovask {

// A guest pointer into main RAM (its low 29 bits in 0x0C000000..0x0CFFF000).
inline bool points_into_ram(std::uint32_t address) {
    // Dropping the top three bits makes the cached and uncached aliases compare equal: 0x8C206084
    // and 0xAC206084 both become 0x0C206084.
    const std::uint32_t physical = address & 0x1FFFFFFF;
    return physical >= 0x0C000000 && physical <= 0x0CFFF000;
}

inline std::uint32_t read8(korvid::Memory& mem, std::uint32_t address) {
    return korvid::sh4::guest_read8(mem, address);
}
inline std::uint32_t read16(korvid::Memory& mem, std::uint32_t address) {
    return korvid::sh4::guest_read16(mem, address);
}
inline std::uint32_t read32(korvid::Memory& mem, std::uint32_t address) {
    return korvid::sh4::guest_read32(mem, address);
}
inline void write32(korvid::Memory& mem, std::uint32_t address, std::uint32_t value) {
    korvid::sh4::guest_write32(mem, address, value);
}
inline float read_float(korvid::Memory& mem, std::uint32_t address) {
    return std::bit_cast<float>(read32(mem, address));
}
inline void write_float(korvid::Memory& mem, std::uint32_t address, float value) {
    write32(mem, address, std::bit_cast<std::uint32_t>(value));
}

}  // namespace tovask
