/*
 * Holds the sound processor's lookup tables, some typed in and two computed at start-up from
 * exponential formulas. Attenuations add up as indexes into gain, which turns them into a factor;
 * gain and mixer_level both use 32768 for unity, so a product is scaled back by a 15-bit shift.
 * Static initialisers in other files must not rely on gain or pitch_lfo being filled yet.
 */
#include "sound/aica/sound_tables.h"

#include <cmath>

namespace korvid::aica::tables {

namespace {

// Entry 0 is 32768, entry 8 is 23170 and entry 16 is 16384. Entry 240 is exactly 1, and flooring
// makes the later ones 0.
std::array<std::int32_t, 256> make_gain() {
    std::array<std::int32_t, 256> g{};
    for (int a = 0; a < 256; ++a) {
        g[a] = static_cast<std::int32_t>(std::floor(32768.0 * std::exp2(-a / 16.0)));
    }
    return g;
}

std::array<std::array<std::int32_t, 256>, 8> make_pitch_lfo() {
    std::array<std::array<std::int32_t, 256>, 8> t{};
    // Row 0 is filled apart because the formula below would still give it a swing of 231 / 128
    // cents.
    t[0].fill(1024);
    for (int row = 1; row < 8; ++row) {
        const double cents = 231.0 / std::exp2(7 - row);
        for (int i = 0; i < 256; ++i) {
            // Entry 128 is exactly 1024. In row 7, entry 0 is 231 cents down, or 896, while entry
            // 255 stops at 127/128 of the upward swing.
            t[row][i] = static_cast<std::int32_t>(
                std::floor(1024.0 * std::exp2(((i - 128) / 128.0) * cents / 1200.0)));
        }
    }
    // The chip's own table rounds this entry up; its exact value is a hair below 1035.
    t[4][210] = 1035;
    return t;
}

}  // namespace

// A step is 8 units, so two steps halve the gain; entry 0 jumps to 255, where gain is 0.
const std::array<std::int32_t, 16> level_attenuation = {255, 112, 104, 96, 88, 80, 72, 64,
                                                        56,  48,  40,  32, 24, 16, 8,  0};

const std::array<std::int32_t, 256> gain = make_gain();

// The first two entries are zero and cannot be divided by; a rate of 0 or 1 has to be handled
// before the division.
const std::array<std::uint32_t, 64> attack_divisor = {
    0,          0,          0xD7F399F2, 0xB7F58323, 0x9FF6F208, 0x7FF8DB3A, 0x6AA4CC06, 0x5AA5C09E,
    0x4FFBB904, 0x3FFCAD9D, 0x3552A603, 0x2D532050, 0x27FE1C83, 0x1FFE96CF, 0x1AA99302, 0x16EE1059,
    0x14438E73, 0xFFF8B69,  0xD550982,  0xB77482E,  0xA22073B,  0x80005B6,  0x6AAC4C4,  0x5DE0432,
    0x51143A1,  0x40042DF,  0x377C27F,  0x2EF421E,  0x288E1D7,  0x20734AF,  0x1AE7AD9,  0x177E11A,
    0x141475C,  0x103DA68,  0xD413E4,   0xB8C707,   0xA44D63,   0x822D53,   0x66E07E,   0x593A16,
    0x5266E3,   0x40A831,   0x366B6D,   0x2EE98D,   0x2973D6,   0x209498,   0x1A7041,   0x17B577,
    0x14FAB3,   0x10E2A1,   0xE2800,    0xCCABB,    0xB6D81,    0x961CA,    0x804C8,    0x6DC46,
    0x650D0,    0x4F47F,    0x423EB,    0x387DE,    0x342AF,    0x2EC6E,    0x10000,    0x10000,
};

// The increment doubles about every four rates: 13 at rate 2, 26 at 6, 51 at 10.
const std::array<std::int32_t, 64> decay_step = {
    0,      0,      13,     15,     17,     21,     26,     30,     34,     43,    51,
    60,     69,     86,     103,    120,    137,    171,    206,    242,    277,   346,
    411,    476,    543,    692,    845,    951,    1087,   1383,   1654,   1926,  2205,
    2767,   3308,   3902,   4476,   5636,   6616,   7609,   8951,   10870,  13834, 15528,
    17903,  22379,  26697,  31056,  35389,  44757,  54348,  60870,  69170,  84541, 108696,
    126812, 138340, 179029, 214330, 249466, 281804, 353894, 422706, 490885,
};

const std::array<std::int32_t, 32> resonance = {
    2048,  1536,  1024,  512,   0,     -256,  -512,  -768,  -1024, -1280, -1536,
    -1792, -2048, -2176, -2304, -2432, -2560, -2688, -2816, -2944, -3072, -3136,
    -3200, -3264, -3328, -3392, -3456, -3520, -3584, -3648, -3712, -3776,
};

// Magnitudes 0-3 shrink the step to about 0.9, while 4-7 grow it by 1.2 up to 2.4.
const std::array<std::int32_t, 8> adpcm_scale = {230, 230, 230, 230, 307, 409, 512, 614};

const std::array<std::array<std::int32_t, 256>, 8> pitch_lfo = make_pitch_lfo();

const std::array<std::int32_t, 16> mixer_level = {
    0, 256, 362, 512, 724, 1024, 1448, 2048, 2896, 4096, 5792, 8192, 11585, 16384, 23170, 32768};

}  // namespace korvid::aica::tables
