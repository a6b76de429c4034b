#pragma once

#include <bit>
#include <cstdint>

// The effect processor's 16-bit memory format: sign in bit 15, exponent (0-12) in bits 11-14,
// mantissa in bits 0-10, against its 24-bit signed working values.
namespace korvid::aica::dsp {

inline std::int32_t unpack(std::uint32_t word) {
    const std::uint32_t sign = (word >> 15) & 1;
    const std::uint32_t exponent = (word >> 11) & 15;
    const std::uint32_t mantissa = word & 0x7FF;
    // Below exponent 12 the leading bit is implied: the opposite of the sign.
    const auto w = static_cast<std::int32_t>(
        (sign << 31) | ((sign ^ (exponent < 12 ? 1u : 0u)) << 30) | (mantissa << 19));
    return (w >> 8) >> (exponent < 11 ? exponent : 11);
}

inline std::uint32_t pack(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    const std::uint32_t t = v ^ (v << 1);
    // The exponent counts the leading bits equal to the sign, up to 12.
    std::uint32_t exponent = 0;
    if (!(t & (1u << 23))) {
        const std::uint32_t below = (t << 9) & 0xFFE00000;  // bits 22-12 at the top
        exponent = below ? static_cast<std::uint32_t>(std::countl_zero(below)) + 1 : 12;
    }
    const std::uint32_t mantissa = ((v << (exponent < 11 ? exponent : 11)) >> 11) & 0x7FF;
    return ((v >> 23) & 1) << 15 | exponent << 11 | mantissa;
}

}  // namespace korvid::aica::dsp
