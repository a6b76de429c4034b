// Amplitude envelopes run to their ends, sample by sample, against the chip's envelope steps
// worked out here from its rate tables and its key rate scaling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "tests/sound/aica/rate_tables.h"
#include "tests/sound/aica/voice.h"
#include "tests/support/gtest/row_names.h"

namespace {

using korvid::test::effective_rate;
using korvid::test::kAttackDivisor;
using korvid::test::kDecayStep;
using korvid::test::key;
using korvid::test::play_constant;
using korvid::test::SoundRig;
using korvid::test::Voice;

constexpr std::int32_t kSilent = 0x3FF0000;  // attenuation 1023 x 65536

// One channel's amplitude envelope: attenuation x 65536 and its state.
struct EnvelopeModel {
    explicit EnvelopeModel(const Voice& v) {
        const auto rate = [&v](std::uint32_t r) { return effective_rate(r, v.krs, v.oct, v.fns); };
        attack = kAttackDivisor[rate(v.ar)];
        decay1 = kDecayStep[rate(v.d1r)];
        decay2 = kDecayStep[rate(v.d2r)];
        release = kDecayStep[rate(v.rr)];
        decay_level = v.dl * 32;
    }

    void step() {
        switch (state) {
            case 0:
                if (attack == 0) break;
                level -=
                    static_cast<std::int32_t>(static_cast<std::uint64_t>(level) * 65536 / attack) +
                    1;
                if (level <= 0xFFFF) {
                    level = 0;
                    state = 1;
                }
                break;
            case 1:
                level += decay1;
                if ((level >> 16) >= static_cast<std::int32_t>(decay_level)) state = 2;
                break;
            case 2:
                level += decay2;
                if (level >= kSilent) {
                    level = kSilent;
                    state = 3;
                    key_held = false;
                }
                break;
            default:
                level += release;
                if (level >= kSilent) {
                    level = kSilent;
                    playing = false;
                    key_held = false;
                }
                break;
        }
    }

    std::uint32_t attack = 0;
    std::int32_t decay1 = 0, decay2 = 0, release = 0;
    std::uint32_t decay_level = 0;
    std::int32_t level = 0x280 << 16;  // key on starts at attenuation 640
    std::uint32_t state = 0;
    bool playing = true;
    bool key_held = true;  // KYONB
};

// A constant sample that interpolates to itself at any fraction of the position.
constexpr std::int16_t kSample = 31 * 1024;

// That sample (x = kSample x 16) at the envelope's attenuation alone.
int expected_output(std::int32_t level) {
    const int a = std::min(255, level >> 18);
    const auto g = static_cast<std::int64_t>(std::floor(32768.0 * std::exp2(-a / 16.0)));
    return static_cast<int>((g * kSample * 16) >> 19);
}

struct EnvelopeCase {
    const char* name;
    Voice voice;
    std::uint32_t samples;
    std::uint32_t key_off_at = 0;  // the sample before which KYONB is cleared; 0 for never
    std::uint32_t final_state;     // where the model ends, so each row runs to its end
    bool stops;
};

void PrintTo(const EnvelopeCase& row, std::ostream* os) {
    *os << row.name;
}

class ChannelEnvelopeRun : public testing::TestWithParam<EnvelopeCase> {};

TEST_P(ChannelEnvelopeRun, FollowsTheRatesSampleBySample) {
    const EnvelopeCase& c = GetParam();
    SoundRig rig;
    rig.w16(0x2800, 15);
    rig.w16(0x280C, 0);  // the monitor shows channel 0
    play_constant(rig, c.voice, kSample);
    EnvelopeModel model(c.voice);
    for (std::uint32_t k = 0; k < c.samples; ++k) {
        if (c.key_off_at && k == c.key_off_at) {
            key(rig, 0, false);
            model.key_held = false;
            if (model.playing) model.state = 3;
        }
        const int heard = model.playing ? expected_output(model.level) : 0;
        if (model.playing) model.step();
        rig.ticks(1);
        ASSERT_EQ(rig.out.back().left, heard) << c.name << ": sample " << k;
        const std::uint32_t monitor = rig.r16(0x2810);
        const std::int32_t eg = model.level >> 16;
        ASSERT_EQ(monitor & 0x1FFF, eg < 960 ? static_cast<std::uint32_t>(eg) : 0x1FFFu)
            << c.name << ": level after sample " << k;
        ASSERT_EQ((monitor >> 13) & 3, model.state) << c.name << ": state after sample " << k;
        ASSERT_EQ((rig.stored16(0) & 0x4000) != 0, model.key_held)
            << c.name << ": KYONB after sample " << k;
        ASSERT_EQ(rig.aica.generator.active_voices(), model.playing ? 1u : 0u)
            << c.name << ": playing after sample " << k;
    }
    EXPECT_EQ(model.state, c.final_state) << c.name;
    EXPECT_EQ(!model.playing, c.stops) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChannelEnvelopeRun,
    testing::Values(
        // Effective rate 24: about 8,400 samples from attenuation 640 to full level.
        EnvelopeCase{"attack at a mid-range rate to its end", Voice{.ar = 12}, 8600, 0, 2, false},
        // Rate 7 (AR 3, KRS 0 at octave 0 with FNS bit 9) lands on exactly 0xFFFF after 146,250
        // samples, which already counts as the end of the attack.
        EnvelopeCase{"attack ending on exactly 0xFFFF", Voice{.fns = 0x200, .ar = 3, .krs = 0},
                     146300, 0, 2, false},
        // KRS 2 at octave 1 with FNS bit 9: 2 x 10 - 16 + 1 + 2 x (9 + 2) = 27 for the attack, and
        // the zero decay rates become 7.
        EnvelopeCase{"attack with key rate scaling and FNS bit 9",
                     Voice{.oct = 1, .fns = 0x200, .ar = 10, .krs = 2}, 5100, 0, 2, false},
        // Decay 1 (rate 36) to DL 12, decay 2 (rate 32) to silence, which clears KYONB; release
        // then ends the channel one sample later even at RR 0.
        EnvelopeCase{"decay 1 then decay 2 to its end",
                     Voice{.d1r = 18, .d2r = 16, .dl = 12, .rr = 0}, 24700, 0, 3, true},
        // KRS 0 at octave -8 is below the floor of 16: each rate is 2R + 1 with FNS bit 9.
        EnvelopeCase{"key rate scaling below the floor with FNS bit 9",
                     Voice{.oct = 8, .fns = 0x200, .d1r = 18, .d2r = 31, .dl = 31, .krs = 0}, 11600,
                     0, 3, true},
        // KRS 14 at octave 7 adds 42: the attack at rate 52, decay 1 limited to 63.
        EnvelopeCase{"scaled rates are limited to 63",
                     Voice{.oct = 7, .ar = 5, .d1r = 12, .d2r = 4, .dl = 20, .krs = 14}, 700, 0, 3,
                     true},
        // KRS 5 at octave 3 with FNS bit 9: decay 1 at rate 0 still falls (rate 17), release 37.
        EnvelopeCase{"release with key rate scaling after a key off",
                     Voice{.oct = 3, .fns = 0x200, .d1r = 0, .dl = 31, .rr = 10, .krs = 5}, 13900,
                     2000, 3, true}),
    korvid::test::RowName());

TEST(ChannelEnvelopeRates, KeyRateScalingFormula) {
    EXPECT_EQ(effective_rate(12, 15, 7, 0x200), 24u) << "KRS 15 scales nothing";
    EXPECT_EQ(effective_rate(10, 2, 1, 0x200), 27u);
    EXPECT_EQ(effective_rate(18, 0, 8, 0x200), 37u);
    EXPECT_EQ(effective_rate(0, 5, 3, 0x200), 17u);
    EXPECT_EQ(effective_rate(12, 14, 7, 0), 63u);
    EXPECT_EQ(effective_rate(3, 0, 0, 0x200), 7u);
}

}  // namespace
