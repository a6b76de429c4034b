// The sound chip's envelope rate tables as its documentation lists them, and the key rate
// scaling that picks an entry, for tests that work envelopes out for themselves.
#pragma once

#include <algorithm>
#include <cstdint>

namespace korvid::test {

// Attack divisors by effective rate 0-63.
inline constexpr std::uint32_t kAttackDivisor[64] = {
    0,          0,          0xD7F399F2, 0xB7F58323, 0x9FF6F208, 0x7FF8DB3A, 0x6AA4CC06, 0x5AA5C09E,
    0x4FFBB904, 0x3FFCAD9D, 0x3552A603, 0x2D532050, 0x27FE1C83, 0x1FFE96CF, 0x1AA99302, 0x16EE1059,
    0x14438E73, 0xFFF8B69,  0xD550982,  0xB77482E,  0xA22073B,  0x80005B6,  0x6AAC4C4,  0x5DE0432,
    0x51143A1,  0x40042DF,  0x377C27F,  0x2EF421E,  0x288E1D7,  0x20734AF,  0x1AE7AD9,  0x177E11A,
    0x141475C,  0x103DA68,  0xD413E4,   0xB8C707,   0xA44D63,   0x822D53,   0x66E07E,   0x593A16,
    0x5266E3,   0x40A831,   0x366B6D,   0x2EE98D,   0x2973D6,   0x209498,   0x1A7041,   0x17B577,
    0x14FAB3,   0x10E2A1,   0xE2800,    0xCCABB,    0xB6D81,    0x961CA,    0x804C8,    0x6DC46,
    0x650D0,    0x4F47F,    0x423EB,    0x387DE,    0x342AF,    0x2EC6E,    0x10000,    0x10000,
};

// Decay, release and filter-envelope increments (x 65536 per sample) by effective rate 0-63.
inline constexpr std::int32_t kDecayStep[64] = {
    0,      0,      13,     15,     17,     21,     26,     30,     34,     43,    51,
    60,     69,     86,     103,    120,    137,    171,    206,    242,    277,   346,
    411,    476,    543,    692,    845,    951,    1087,   1383,   1654,   1926,  2205,
    2767,   3308,   3902,   4476,   5636,   6616,   7609,   8951,   10870,  13834, 15528,
    17903,  22379,  26697,  31056,  35389,  44757,  54348,  60870,  69170,  84541, 108696,
    126812, 138340, 179029, 214330, 249466, 281804, 353894, 422706, 490885,
};

// A 5-bit rate field with key rate scaling: KRS 15 scales nothing; otherwise the octave (-8..7
// stored as 0..15 with the sign in bit 3) and KRS raise the rate, FNS bit 9 adds one.
inline std::uint32_t effective_rate(std::uint32_t rate, std::uint32_t krs, std::uint32_t oct,
                                    std::uint32_t fns) {
    if (krs == 15) return 2 * rate;
    const int s = 2 * (static_cast<int>(oct ^ 8) + static_cast<int>(krs));
    const int r =
        2 * static_cast<int>(rate) - 16 + static_cast<int>((fns >> 9) & 1) + std::max(s, 16);
    return static_cast<std::uint32_t>(std::min(r, 63));
}

}  // namespace korvid::test
