#include "render/display_list/fog.h"

#include <bit>
#include <cmath>

#include "console/pvr/registers.h"

namespace korvid::render {

namespace {

// ARGB with red and blue exchanged and alpha 255: R8G8B8A8 byte order.
std::uint32_t fog_colour(std::uint32_t argb) {
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16) | 0xFF000000u;
}

}  // namespace

void read_fog_registers(const std::uint32_t* pvr_regs, FogParams& fog) {
    fog = FogParams{};
    if (!pvr_regs) return;
    const std::uint32_t density = pvr_regs[pvr::reg::fog_density / 4];
    const int exponent = static_cast<std::int8_t>(density & 0xFF);
    fog.density = std::ldexp(static_cast<float>((density >> 8) & 0xFF) / 128.0f, exponent);
    fog.colour_table = fog_colour(pvr_regs[pvr::reg::fog_col_ram / 4]);
    fog.colour_vertex = fog_colour(pvr_regs[pvr::reg::fog_col_vert / 4]);
    for (std::uint32_t i = 0; i < pvr::reg::fog_table_entries; ++i) {
        const std::uint32_t entry = pvr_regs[pvr::reg::fog_table / 4 + i];
        fog.table_hi[i] = static_cast<std::uint8_t>(entry >> 8);
        fog.table_lo[i] = static_cast<std::uint8_t>(entry);
    }
}

float fog_factor(const FogParams& fog, float z) {
    // The table has 16 entries per power of two from 1 to 256, picked by the exponent and the
    // top four mantissa bits; the rest of the mantissa blends between an entry's two bytes.
    constexpr std::uint32_t top = 0x437FFFF9;  // just below 256
    const float x = z * fog.density;
    std::uint32_t bits = std::bit_cast<std::uint32_t>(1.0f);
    if (x > std::bit_cast<float>(top)) {
        bits = top;
    } else if (x >= 1.0f) {
        bits = std::bit_cast<std::uint32_t>(x);
    }
    std::uint32_t i = ((bits >> 19) & 0xFFF) - 2032;
    if (i > 127) i = 127;
    const float f = static_cast<float>(bits & 0x7FFFF) / 524288.0f;
    const float hi = fog.table_hi[i];
    const float lo = fog.table_lo[i];
    return (hi + (lo - hi) * f) / 255.0f;
}

}  // namespace korvid::render
