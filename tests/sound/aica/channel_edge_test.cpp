// Channel behaviour at its edges: key on and off, sample ends and loops, addressing, envelopes,
// VOFF, the filter and its bypass, the effect send, and the monitor registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/sound/aica/rate_tables.h"
#include "tests/sound/aica/voice.h"

namespace {

using korvid::test::configure;
using korvid::test::fill16;
using korvid::test::key;
using korvid::test::play_constant;
using korvid::test::SoundRig;
using korvid::test::Voice;

const korvid::aica::Channel& channel(SoundRig& rig, uint32_t n) {
    return rig.aica.generator.channels[n];
}

// Reads the monitor for a channel: MSLC, then the 16-bit register.
uint32_t monitor(SoundRig& rig, uint32_t ch, uint32_t offset, uint32_t size = 2) {
    // The write selects the channel and must come first. The read takes its side effects with it:
    // LoopFlagIsReadToClear depends on that, so a second call may not see the same value.
    rig.w16(0x280C, ch << 8);
    return rig.aica.read(korvid::test::aica_base + offset, size);
}

TEST(ChannelKeys, KeyOnRestartsOnlyReleasedChannels) {
    SoundRig rig;
    fill16(rig, 0x10000, 0x1000, 1000);
    for (uint32_t ch = 0; ch < 3; ++ch) {
        // Channel 2 is configured but not keyed. RR 0 keeps a released channel from fading out, so
        // channel 1 can still be found playing after its key off.
        configure(rig, Voice{.channel = ch, .lea = 0x1000, .rr = 0});
    }
    key(rig, 0, true);
    key(rig, 1, true);
    rig.ticks(50);
    ASSERT_EQ(channel(rig, 0).position, 50u);
    EXPECT_EQ(rig.aica.generator.key_ons, 2u);

    // Channel 1 loses KYONB, channel 2 gains it, and an execute comes through channel 9's byte.
    rig.w16(korvid::test::channel_base(1), rig.stored16(korvid::test::channel_base(1)) & ~0x4000u);
    // A changed KYONB does nothing until an execute. The 0x80 written to channel 9's upper byte is
    // bit 15 of its first register, and it applies the KYONB bits of the other channels too: 0
    // stays as it is, 1 goes into release, 2 starts.
    rig.w16(korvid::test::channel_base(2), rig.stored16(korvid::test::channel_base(2)) | 0x4000u);
    rig.w8(korvid::test::channel_base(9) + 1, 0x80);
    EXPECT_EQ(channel(rig, 0).position, 50u) << "a playing channel is not restarted";
    EXPECT_EQ(channel(rig, 0).aeg_state, 2u);
    EXPECT_EQ(channel(rig, 1).aeg_state, 3u) << "keyed off";
    EXPECT_EQ(channel(rig, 1).playing, 1u) << "and still in its release";
    EXPECT_EQ(channel(rig, 2).playing, 1u) << "keyed on";
    EXPECT_EQ(rig.aica.generator.key_ons, 3u);
    EXPECT_EQ(rig.aica.generator.key_offs, 1u);
    EXPECT_EQ(rig.stored16(korvid::test::channel_base(9)) & 0x8000, 0u) << "KYONEX clears";

    // A channel in its release starts again from the beginning.
    rig.ticks(20);
    // A release counts as off here, so this key-on takes effect where the execute above left
    // playing channel 0 alone.
    key(rig, 1, true);
    EXPECT_EQ(channel(rig, 1).position, 0u);
    EXPECT_EQ(channel(rig, 1).aeg_state, 0u);
}

TEST(ChannelKeys, AWriteWithoutExecuteKeysNothing) {
    SoundRig rig;
    configure(rig, Voice{});
    rig.w16(0, rig.stored16(0) | 0x4000);
    EXPECT_EQ(rig.aica.generator.active_voices(), 0u);
    rig.w8(0, rig.stored16(0) & 0xFF);  // byte 0 carries no execute test
    EXPECT_EQ(rig.aica.generator.active_voices(), 0u);
    // The upper byte still holds KYONB, 0x40, from the word write; adding 0x80 executes it, so a
    // byte write alone can start a channel.
    rig.w8(1, (rig.stored16(0) >> 8) | 0x80);
    EXPECT_EQ(rig.aica.generator.active_voices(), 1u);
}

TEST(ChannelEnds, SamplesStopOrLoopAtTheirEnd) {
    struct Case {
        const char* name;
        bool loop;
        uint32_t lsa;
        uint32_t lea;
        uint32_t stops_after;  // rendered samples; 0: keeps playing
    };
    const Case cases[] = {
        {"one shot", false, 0, 100, 100},
        {"loop", true, 0, 100, 0},
        {"loop start past the end: plays to it", true, 200, 100, 200},
        {"one shot with the loop start past the end", false, 200, 100, 200},
    };
    for (const Case& c : cases) {
        SoundRig rig;
        rig.w16(0x2800, 15);
        play_constant(rig, Voice{.loop = c.loop, .lsa = c.lsa, .lea = c.lea}, 1000);
        const uint32_t until = c.stops_after ? c.stops_after : 1000;
        // Stops one tick short of the expected end, so that the next tick pins the exact sample:
        // with LSA 200 and LEA 100 the channel is still active after 199 ticks and idle after 200.
        rig.ticks(until - 1);
        EXPECT_EQ(rig.aica.generator.active_voices(), 1u) << c.name;
        rig.ticks(1);
        EXPECT_EQ(rig.aica.generator.active_voices(), c.stops_after ? 0u : 1u) << c.name;
        // Set on reaching the end, whether the channel loops or stops.
        EXPECT_EQ(channel(rig, 0).looped, 1u) << c.name;
        if (c.stops_after) {
            EXPECT_EQ(rig.out.back().left, 1000) << c.name << ": the last sample still sounds";
            rig.ticks(1);
            EXPECT_EQ(rig.out.back().left, 0) << c.name;
            EXPECT_EQ(rig.stored16(0) & 0x4000, 0u) << c.name << ": KYONB cleared";
        }
    }
}

TEST(ChannelAddressing, SampleKindsAndStartAddresses) {
    struct Case {
        const char* name;
        uint32_t pcms;
        uint32_t start;
        int expected;
    };
    // Two equal samples at each start, so the slow pitch interpolates between equals: 16-bit
    // 0x1000 at 0x10000, 8-bit 0x40 at 0x10011 and 0x80 at 0x10021 (8-bit samples count x 256).
    const Case cases[] = {
        {"16-bit", 0, 0x10000, 0x1000},
        {"16-bit at an odd start reads the even address below", 0, 0x10001, 0x1000},
        {"8-bit", 1, 0x10011, 0x4000},
        {"8-bit negative", 1, 0x10021, -0x8000}};
    for (const Case& c : cases) {
        SoundRig rig;
        rig.w16(0x2800, 15);
        rig.put16(0x10000, 0x1000);
        rig.put16(0x10002, 0x1000);
        rig.ram()[0x10011] = rig.ram()[0x10012] = 0x40;
        rig.ram()[0x10021] = rig.ram()[0x10022] = 0x80;
        // OCT 8 is -8 in its signed four bits, a step of 2^-8, so three ticks do not leave the
        // first pair of samples.
        configure(rig, Voice{.start = c.start, .pcms = c.pcms, .oct = 8});  // a step per 256
        key(rig, 0, true);
        rig.ticks(3);
        EXPECT_EQ(rig.out[2].left, c.expected) << c.name;
    }
}

TEST(ChannelEnvelope, LinkedDecayStartsAtTheLoopStartEvenMidAttack) {
    SoundRig rig;
    // AR 2 is slow enough for the attack to be unfinished after 40 samples. aeg_level is an
    // attenuation, 0 being full level, so the last check proves that the loop start ended the
    // attack and not its completion.
    play_constant(rig, Voice{.lsa = 40, .lea = 0x100, .ar = 2, .lpslnk = true}, 1000);
    rig.ticks(39);
    EXPECT_EQ((monitor(rig, 0, 0x2810) >> 13) & 3, 0u) << "attack";
    rig.ticks(1);
    EXPECT_EQ((monitor(rig, 0, 0x2810) >> 13) & 3, 1u) << "decay 1 at LSA";
    EXPECT_GT(channel(rig, 0).aeg_level, 0);
}

TEST(ChannelEnvelope, LinkedAttackHoldsAtFullLevelUntilTheLoopStart) {
    SoundRig rig;
    // The fast D1R would show as attenuation at tick 30 if the decay had begun early, and DL 31
    // puts its end far enough away that tick 45, five past LSA, still finds decay 1.
    play_constant(rig, Voice{.lsa = 40, .lea = 0x100, .d1r = 31, .dl = 31, .lpslnk = true}, 1000);
    rig.ticks(30);
    EXPECT_EQ(channel(rig, 0).aeg_state, 0u);
    EXPECT_EQ(channel(rig, 0).aeg_level, 0);
    rig.ticks(15);
    EXPECT_EQ(channel(rig, 0).aeg_state, 1u);
}

TEST(ChannelLevels, VoffIgnoresEnvelopeLfoAndTotalLevel) {
    SoundRig rig;
    rig.w16(0x2800, 15);
    // AR 0 leaves the attack at its starting level and TL 255 is the deepest setting, so either
    // would spoil the output if it applied. Even the first sample has to be exact.
    play_constant(rig, Voice{.ar = 0, .lfo = 31 << 10 | 7, .tl = 255, .voff = true}, 1000);
    rig.ticks(300);
    for (const auto& f : rig.out) ASSERT_EQ(f.left, 1000);
}

// A full-scale sample at no attenuation: 32767 x 16 x 32768 >> 19 dry and >> 15 to the send.
TEST(ChannelLevels, FullScaleDryAndSend) {
    SoundRig rig;
    rig.w16(0x2800, 15);
    play_constant(rig, Voice{.imxl = 15, .isel = 3}, 32767);
    rig.ticks(2);
    EXPECT_EQ(rig.out[1].left, 32767);
    EXPECT_EQ(rig.aica.generator.mixs[3], 524272);
    EXPECT_EQ(rig.aica.generator.mixs[0], 0);
}

TEST(ChannelFilter, BypassConditions) {
    struct Case {
        const char* name;
        bool lpoff;
        uint32_t flv;
        uint32_t q;
        bool on;
    };
    const Case cases[] = {{"LPOFF", true, 0x0100, 8, false},
                          {"open with Q 4", false, 0x1FFF, 4, false},
                          {"open but with bits 0-2 clear", false, 0x1FF8, 4, false},
                          {"open with resonance", false, 0x1FFF, 5, true},
                          {"one level below open", false, 0x1FF0, 4, true}};
    for (const Case& c : cases) {
        SoundRig rig;
        configure(rig, Voice{.filter = !c.lpoff, .q = c.q});
        // For LPOFF just the last FLV is lowered; the other rows below 0x1FFF get all five lowered
        // next. Nothing is keyed or ticked, so filter_on has to follow the register writes
        // themselves.
        for (uint32_t i = 0; i < 5; ++i) rig.w16(0x2C + 4 * i, i == 4 ? c.flv : 0x1FFF);
        if (c.flv != 0x1FFF && !c.lpoff) {
            for (uint32_t i = 0; i < 5; ++i) rig.w16(0x2C + 4 * i, c.flv);
        }
        EXPECT_EQ(channel(rig, 0).filter_on != 0, c.on) << c.name;
    }
}

// The filter's resonance coefficients by Q.
constexpr int64_t kResonance[32] = {2048,  1536,  1024,  512,   0,     -256,  -512,  -768,
                                    -1024, -1280, -1536, -1792, -2048, -2176, -2304, -2432,
                                    -2560, -2688, -2816, -2944, -3072, -3136, -3200, -3264,
                                    -3328, -3392, -3456, -3520, -3584, -3648, -3712, -3776};

// The filter's recurrence, worked out here in 64-bit arithmetic: with every FLV the same the
// cut-off stays put and the output follows a fixed second-order recurrence.
TEST(ChannelFilter, FollowsItsRecurrence) {
    struct Case {
        uint32_t flv;
        uint32_t q;
    };
    const Case cases[] = {{0x0100, 0}, {0x0A55, 12}, {0x1E00, 31}, {0x17FF, 4}};
    for (const Case& c : cases) {
        SoundRig rig;
        rig.w16(0x2800, 15);
        fill16(rig, 0x10000, 100, 20000);
        configure(rig, Voice{.filter = true, .q = c.q});
        for (uint32_t i = 0; i < 5; ++i) rig.w16(0x2C + 4 * i, c.flv);
        key(rig, 0, true);
        rig.ticks(400);

        // FLV is a small floating-point number: nine bits of mantissa m under an exponent e.
        // 0x0A55 gives m = 85 and e = 5.
        const int64_t m = c.flv & 0x1FF;
        const int64_t e = c.flv >> 9;
        const int64_t b = (512 + m) << (e + 5);
        // The pair of shifts amounts to (512 + m) << 2e and stays valid up to e = 15, the largest
        // that 13 bits give. For 0x0A55 the result is 74 * 611328 >> 17 = 345. At e = 0 the
        // product is at most 127 * 1023 = 129921, below 2^17, so a is 0.
        const int64_t a = (((m + 511) >> 3) * (((512 + m) << 30) >> (30 - 2 * e))) >> 17;
        // The division rounds a negative product toward zero, where a shift would round down.
        const int64_t qt = kResonance[c.q] * b / 4096;
        // 1 << 30 stands for 1.0. c1 and c2 add up to 1.0 - a, so the steady state for a constant
        // x is y = -x: the filter inverts its input.
        const int64_t c1 = (int64_t{1} << 31) - a - b - qt;
        const int64_t c2 = b + qt - (int64_t{1} << 30);
        int64_t y1 = 0;
        int64_t y2 = 0;
        int64_t carried = 0;
        const int64_t x = 20000 * 16;
        for (size_t k = 0; k < rig.out.size(); ++k) {
            const int64_t acc = c1 * y1 + c2 * y2 - a * x + (e == 0 ? 0 : carried);
            // The low 30 bits that the next shift drops go into the following sum. They are taken
            // before the clamp, so saturation does not alter them, and y2 has to be copied before
            // y1 is replaced.
            carried = acc & 0x3FFFFFFF;
            y2 = y1;
            y1 = std::clamp<int64_t>(acc >> 30, -0x80000, 0x7FFFF);
            // The first sample is still attenuated by the attack.
            if (k == 0) continue;
            const int64_t expected = (32768 * y1) >> 19;
            ASSERT_EQ(rig.out[k].left, expected) << "FLV " << c.flv << " Q " << c.q << " at " << k;
        }
    }
}

// The filter with its envelope moving between FLV0 and FLV1 (at FAR, the other rates 0), its
// output read where it leaves the channel: the effect send at full level passes it unchanged.
// At exponent 0 the coefficient A is 0 and the carried remainder is not added, so a filter that
// falls into exponent 0 rings on from its last two outputs alone.
TEST(ChannelFilter, ExponentZeroOnItsOwnOutput) {
    struct Case {
        const char* name;
        uint32_t flv0;
        uint32_t flv1;  // also FLV2-FLV4
        uint32_t far;
        uint32_t q;
        uint32_t samples;
    };
    const Case cases[] = {
        {"falling from exponent 6 into exponent 0", 0x0C00, 0x0040, 28, 12, 3000},
        {"exponent 0 throughout", 0x01FF, 0x01FF, 0, 8, 500},
        {"rising out of exponent 0", 0x0000, 0x0800, 24, 20, 4500},
    };
    for (const Case& c : cases) {
        SoundRig rig;
        fill16(rig, 0x10000, 101, 20000);
        configure(rig, Voice{.imxl = 15, .isel = 2, .filter = true, .q = c.q});
        for (uint32_t i = 0; i < 5; ++i) rig.w16(0x2C + 4 * i, i == 0 ? c.flv0 : c.flv1);
        rig.w16(0x40, c.far << 8);
        rig.w16(0x44, 0);
        ASSERT_EQ(channel(rig, 0).filter_on, 1u) << c.name;
        key(rig, 0, true);

        const uint32_t flv[5] = {c.flv0, c.flv1, c.flv1, c.flv1, c.flv1};
        // Indexed by the envelope state. The first entry is the attack's step per sample, looked
        // up at twice FAR; the zeros hold the level in the later states.
        const int64_t rates[4] = {korvid::test::kDecayStep[2 * c.far], 0, 0, 0};
        // The level has the 13-bit FLV above 16 fraction bits, so the exponent starts at bit 16 +
        // 9 = 25. 0x0C00 begins at e = 6 and m = 0.
        uint32_t feg = (c.flv0 << 16) & 0x1FFF0000;
        uint32_t feg_state = 0;
        int64_t y1 = 0, y2 = 0, carried = 0;
        uint32_t ringing_at_zero = 0;
        const int64_t x = 20000 * 16;
        for (uint32_t k = 0; k < c.samples; ++k) {
            const int64_t m = (feg >> 16) & 0x1FF;
            const int64_t e = feg >> 25;
            const int64_t b = (512 + m) << (e + 5);
            const int64_t a = (((m + 511) >> 3) * (((512 + m) << 30) >> (30 - 2 * e))) >> 17;
            const int64_t qt = kResonance[c.q] * b / 4096;
            const int64_t c1 = (int64_t{1} << 31) - a - b - qt;
            const int64_t c2 = b + qt - (int64_t{1} << 30);
            const int64_t acc = c1 * y1 + c2 * y2 - a * x + (e == 0 ? 0 : carried);
            carried = acc & 0x3FFFFFFF;
            y2 = y1;
            y1 = std::clamp<int64_t>(acc >> 30, -0x80000, 0x7FFFF);
            if (e == 0 && y1 != 0) ++ringing_at_zero;

            rig.ticks(1);
            // The first sample is still at attenuation 160 of the attack (gain 32).
            const int64_t send = k == 0 ? (32 * y1) >> 15 : y1;
            ASSERT_EQ(rig.aica.generator.mixs[2], send) << c.name << " at " << k;

            // The step comes after the comparison, so a sample uses the level its predecessor
            // left. std::min lands exactly on the target, and the state advances one sample later,
            // when the two are found equal. It stops at 2: without a key off there is no release,
            // which keeps the index into flv at 3 or below.
            const uint32_t target = (flv[feg_state + 1] << 16) & 0x1FFF0000;
            const auto rate = static_cast<uint32_t>(rates[feg_state]);
            if (target > feg) {
                feg += std::min(target - feg, rate);
            } else if (target < feg) {
                feg -= std::min(feg - target, rate);
            } else if (feg_state < 2) {
                ++feg_state;
            }
        }
        // In the falling row the outputs from higher exponents ring on. In the other two, samples
        // at exponent 0 follow outputs of 0 with a = 0, so the sum stays 0 and no output can
        // begin.
        if (c.flv0 > c.flv1) {
            EXPECT_GT(ringing_at_zero, 1000u) << c.name;
        } else {
            EXPECT_EQ(ringing_at_zero, 0u) << c.name;
        }
    }
}

TEST(ChannelMonitor, LoopFlagIsReadToClear) {
    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t size;
        bool clears;
    };
    const Case cases[] = {{"word read", 0x2810, 2, true},
                          {"byte read of the low half", 0x2810, 1, false},
                          {"byte read of the high half", 0x2811, 1, true},
                          {"long read", 0x2810, 4, true}};
    for (const Case& c : cases) {
        SoundRig rig;
        configure(rig, Voice{.channel = 5, .loop = false, .lea = 10});
        key(rig, 5, true);
        rig.ticks(12);
        ASSERT_EQ(channel(rig, 5).looped, 1u);
        const uint32_t first = monitor(rig, 5, c.offset, c.size);
        // Flag 0x8000, release 3 << 13 = 0x6000 and silence 0x1FFF fill all 16 bits, so each byte
        // on its own reads 0xFF. The low-byte row is narrowed in the check below.
        const uint32_t expected =
            c.offset == 0x2811 ? 0x80 | 0x60 | 0x1F : 0x8000 | 0x6000 | 0x1FFF;
        EXPECT_EQ(first & (c.size == 1 ? 0xFF : 0xFFFF),
                  c.size == 1 && c.offset == 0x2810 ? 0xFF : expected)
            << c.name;
        // Looks at the channel itself, because another monitor read could clear the flag under
        // test.
        EXPECT_EQ(channel(rig, 5).looped, c.clears ? 0u : 1u) << c.name;
    }
}

TEST(ChannelMonitor, EnvelopeLevelAndCurrentAddress) {
    SoundRig rig;
    play_constant(rig, Voice{.lsa = 0, .lea = 100, .ar = 0}, 1000);
    rig.ticks(10);
    // AR 0 does not move the level, and state 0 adds no bits, so the word is the bare attenuation.
    EXPECT_EQ(monitor(rig, 0, 0x2810), 640u) << "attack at attenuation 640";
    EXPECT_EQ(monitor(rig, 0, 0x2814), 10u);
    rig.ticks(88);
    EXPECT_EQ(monitor(rig, 0, 0x2814), 97u) << "up to LEA - 3 the position itself";
    rig.ticks(1);
    EXPECT_EQ(monitor(rig, 0, 0x2814), 97u) << "past LEA - 3: LEA - 3";
    rig.w16(0x10, 31);  // AR 31: full level
    rig.ticks(2);
    // The mask keeps the level alone: after 101 ticks with LEA 100 the flag and state bits may be
    // set.
    EXPECT_EQ(monitor(rig, 0, 0x2810) & 0x1FFF, 0u);
    configure(rig, Voice{.channel = 1});
    EXPECT_EQ(monitor(rig, 1, 0x2810), 0x6000u | 0x1FFF) << "idle: release, silent";
}

}  // namespace
