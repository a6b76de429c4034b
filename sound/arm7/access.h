// The core's memory paths, inline for the interpreter: address bit 23 goes to the sound
// processor's registers, every other address mirrors the 2 MB sound RAM.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "sound/arm7/arm_bus.h"

namespace korvid::aica::access {

constexpr std::uint32_t ram_mask = 0x1FFFFF;
constexpr std::uint32_t register_bit = 0x00800000;
constexpr std::uint32_t register_mask = 0x7FFF;

inline std::uint32_t load_le32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    return v;
}

inline void store_le32(std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big)
        v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    std::memcpy(p, &v, 4);
}

// Instruction fetch reads RAM whatever bit 23 says.
inline std::uint32_t fetch(const std::uint8_t* ram, std::uint32_t pc) {
    return load_le32(ram + (pc & 0x1FFFFC));
}

inline std::uint32_t read8(const std::uint8_t* ram, ArmBus& bus, std::uint32_t address) {
    if (address & register_bit) return bus.arm_read(address & register_mask, 1) & 0xFF;
    return ram[address & ram_mask];
}

inline std::uint32_t read16(const std::uint8_t* ram, ArmBus& bus, std::uint32_t address) {
    if (address & register_bit) return bus.arm_read(address & register_mask, 2) & 0xFFFF;
    const std::uint8_t* p = ram + (address & 0x1FFFFE);
    return p[0] | (p[1] << 8);
}

// An unaligned RAM word comes back rotated so the addressed byte is the lowest; register
// reads are not rotated.
inline std::uint32_t read32(const std::uint8_t* ram, ArmBus& bus, std::uint32_t address) {
    if (address & register_bit) return bus.arm_read(address & register_mask, 4);
    return std::rotr(load_le32(ram + (address & 0x1FFFFC)), static_cast<int>((address & 3) * 8));
}

// Aligned-word read for block transfers, whose addresses have their low bits cleared.
inline std::uint32_t read32_aligned(const std::uint8_t* ram, ArmBus& bus, std::uint32_t address) {
    if (address & register_bit) return bus.arm_read(address & register_mask, 4);
    return load_le32(ram + (address & 0x1FFFFC));
}

inline void write8(std::uint8_t* ram, ArmBus& bus, std::uint32_t address, std::uint32_t value) {
    if (address & register_bit)
        bus.arm_write(address & register_mask, value & 0xFF, 1);
    else
        ram[address & ram_mask] = static_cast<std::uint8_t>(value);
}

inline void write32(std::uint8_t* ram, ArmBus& bus, std::uint32_t address, std::uint32_t value) {
    if (address & register_bit)
        bus.arm_write(address & register_mask, value, 4);
    else
        store_le32(ram + (address & 0x1FFFFC), value);
}

}  // namespace korvid::aica::access
