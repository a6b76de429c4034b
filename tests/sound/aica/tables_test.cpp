// The computed tables: every entry against its formula in extended precision, and the entries
// that sit on a rounding boundary or are the chip's own exceptions.
#include <gtest/gtest.h>

#include <cmath>

#include "sound/aica/sound_tables.h"

namespace {

namespace tables = korvid::aica::tables;

TEST(SoundTables, GainHalvesEvery16Units) {
    for (int a = 0; a < 256; ++a) {
        const long double exact = 32768.0L * std::exp2(-a / 16.0L);
        EXPECT_EQ(tables::gain[a], static_cast<int32_t>(std::floor(exact))) << a;
    }
    // Every 16th entry is exact, so floor must not fall a step short of it.
    for (int a = 0; a <= 240; a += 16) EXPECT_EQ(tables::gain[a], 32768 >> (a / 16)) << a;
    EXPECT_EQ(tables::gain[241], 0);
    EXPECT_EQ(tables::gain[255], 0);
}

TEST(SoundTables, PitchLfoSwing) {
    for (int row = 0; row < 8; ++row) {
        for (int i = 0; i < 256; ++i) {
            const long double cents = row == 0 ? 0 : 231.0L / std::exp2(7 - row);
            const long double exact = 1024.0L * std::exp2(((i - 128) / 128.0L) * cents / 1200.0L);
            const int32_t expected =
                (row == 4 && i == 210) ? 1035 : static_cast<int32_t>(std::floor(exact));
            ASSERT_EQ(tables::pitch_lfo[row][i], expected) << "row " << row << " entry " << i;
        }
    }
    EXPECT_EQ(tables::pitch_lfo[7][0], 896);
    EXPECT_EQ(tables::pitch_lfo[7][128], 1024);
    EXPECT_EQ(tables::pitch_lfo[7][255], 1168);
    // Both sit a hair below 1035 (1034.99999044...); only row 4's is the chip's exception.
    EXPECT_EQ(tables::pitch_lfo[4][210], 1035);
    EXPECT_EQ(tables::pitch_lfo[5][169], 1034);
}

TEST(SoundTables, MixerLevelsStepBy3Db) {
    EXPECT_EQ(tables::mixer_level[0], 0);
    for (int k = 1; k < 16; ++k) {
        const long double exact = 32768.0L * std::exp2(-(15 - k) / 2.0L);
        EXPECT_EQ(tables::mixer_level[k], static_cast<int32_t>(std::floor(exact))) << k;
    }
}

}  // namespace
