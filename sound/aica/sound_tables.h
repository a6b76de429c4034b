#pragma once

#include <array>
#include <cstdint>

// The sound processor's constant tables: level and gain curves, envelope rates, filter
// resonance, ADPCM step scales, pitch LFO factors and the mixer's level steps.
namespace korvid::aica::tables {

// Attenuation of a 4-bit send or pan level (15 = none, 0 = silent), in gain-table units.
extern const std::array<std::int32_t, 16> level_attenuation;

// Gain by attenuation: 32768 halved every 16 units; entries 241 and up are silent.
extern const std::array<std::int32_t, 256> gain;

// Attack divisors by effective rate (0 and 1 never move).
extern const std::array<std::uint32_t, 64> attack_divisor;

// Per-sample decay and filter-envelope increments by effective rate.
extern const std::array<std::int32_t, 64> decay_step;

// Filter resonance coefficient by Q.
extern const std::array<std::int32_t, 32> resonance;

// ADPCM step scales (x/256) by the nibble's magnitude; the magnitude multipliers are 2k + 1.
extern const std::array<std::int32_t, 8> adpcm_scale;

// Pitch LFO factors (1024 = unmodulated) by depth and LFO value: a swing of 231 cents at depth
// 7, halving with each lower depth; depth 0 never modulates.
extern const std::array<std::array<std::int32_t, 256>, 8> pitch_lfo;

// Mixer levels for EFSDL, EFPAN and MVOL: 3 dB per step, 0 mutes, 15 = 32768.
extern const std::array<std::int32_t, 16> mixer_level;

}  // namespace korvid::aica::tables
