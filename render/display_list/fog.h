#pragma once

#include <array>
#include <cstdint>

namespace korvid::render {

// The fog registers as the renderer uses them. Colours are R8G8B8A8 (red in bits 7-0).
struct FogParams {
    float density = 1.0f;
    std::uint32_t colour_table = 0;   // FOG_COL_RAM, the colour of table fog
    std::uint32_t colour_vertex = 0;  // FOG_COL_VERT, the colour of per-vertex fog
    std::array<std::uint8_t, 128> table_hi{};  // bits 15-8 of each FOG_TABLE entry
    std::array<std::uint8_t, 128> table_lo{};  // bits 7-0
};

// Resets `fog` to its defaults and, when the register block (2048 words) is given, fills it.
void read_fog_registers(const std::uint32_t* pvr_regs, FogParams& fog);

// Table fog for depth z (1/w): 0..1, interpolated between an entry's two bytes.
float fog_factor(const FogParams& fog, float z);

}  // namespace korvid::render
