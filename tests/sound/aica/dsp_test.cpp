// The effect processor (its memory format, program, delay ring and work registers) and the mixer
// (effect returns, master volume, mono, the 18-bit converter, soft clip and clamp).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/aica/dsp_format.h"
#include "tests/sound/aica/voice.h"

namespace {

using korvid::test::configure;
using korvid::test::fill16;
using korvid::test::key;
using korvid::test::play_constant;
using korvid::test::SoundRig;
using korvid::test::Voice;
namespace dsp = korvid::aica::dsp;

TEST(DspFormat, UnpackTellingWords) {
    struct Case {
        uint32_t word;
        int32_t value;
    };
    const Case cases[] = {
        {0x0000, 0x400000},   // exponent 0: the leading bit is implied
        {0x6000, 0},          // exponent 12
        {0x8000, -0x800000},  // negative, exponent 0
        {0x07FF, 0x7FF800},   // the largest value
        {0x0800, 0x200000},   // exponent 1
        {0x67FF, 0x7FF},      // exponent 12 keeps the mantissa unshifted
        {0xE7FF, -1},         // and negative
        {0x7800, 0},          // exponents above 12 read as 12
    };
    for (const Case& c : cases) EXPECT_EQ(dsp::unpack(c.word), c.value) << std::hex << c.word;
}

TEST(DspFormat, PackingAnUnpackedWordGivesItBack) {
    for (uint32_t w = 0; w < 0x10000; ++w) {
        if (((w >> 11) & 15) > 12) continue;
        ASSERT_EQ(dsp::pack(dsp::unpack(w)), w) << std::hex << w;
    }
    EXPECT_EQ(dsp::pack(0x7FFFFF), 0x07FFu);
    EXPECT_EQ(dsp::pack(-0x800000), 0x8000u);
    EXPECT_EQ(dsp::pack(0), 0x6000u);
    EXPECT_EQ(dsp::pack(-1), 0xE7FFu);
}

// The words of one program step.
struct Step {
    uint32_t w[4];
};

void load_program(SoundRig& rig, const std::vector<std::pair<uint32_t, Step>>& steps) {
    for (const auto& [i, s] : steps) {
        for (uint32_t k = 0; k < 4; ++k) rig.w16(0x3400 + 16 * i + 4 * k, s.w[k]);
    }
}

// Program words by field.
constexpr uint32_t xsel = 1u << 15;  // w1
constexpr uint32_t ysel_coef = 1u << 13;
constexpr uint32_t ira(uint32_t a) {
    return a << 7;
}
constexpr uint32_t iwt = 1u << 6;
constexpr uint32_t mwt = 1u << 14;  // w2
constexpr uint32_t mrd = 1u << 13;
constexpr uint32_t ewt = 1u << 12;
constexpr uint32_t zero = 1u << 1;
constexpr uint32_t masa(uint32_t k) {
    return k << 9;
}  // w3

// A delay line: the effect input goes into the ring, comes back `delay` samples later from a
// second address, through MEMS to effect output 0, which returns at full level.
void load_delay_line(SoundRig& rig, uint32_t delay, uint32_t read_step) {
    rig.w16(0x3200, 0);       // MADRS 0: write
    rig.w16(0x3204, delay);   // MADRS 1: read
    rig.w16(0x3000, 0x7FF8);  // COEF of step 0: 4095 / 4096
    rig.w16(0x3000 + 4 * 6, 0x7FF8);
    rig.w16(0x2804, 0x0100);  // ring at 0x80000, 8192 words
    // A cleared ring holds packed zeros (a zero word is 0x400000, the implied leading one).
    fill16(rig, 0x80000, 0x2000, 0x6000);
    rig.w16(0x2000, 15 << 8);  // effect return 0: EFSDL 15, centre
    load_program(rig, {
                          {0, {{0, xsel | ysel_coef | ira(32), zero, 0}}},
                          {1, {{0, 0, mwt | zero, masa(0)}}},
                          {read_step, {{0, 0, mrd | zero, masa(1)}}},
                          {5, {{0, iwt, zero, 0}}},
                          {6, {{0, xsel | ysel_coef | ira(0), zero, 0}}},
                          {7, {{0, 0, ewt | zero, 0}}},
                      });
}

TEST(Dsp, ADelayLineEchoesAfterItsLength) {
    for (const uint32_t delay : {1u, 37u, 500u}) {
        SoundRig rig;
        rig.w16(0x2800, 15);
        rig.put16(0x10002, 20000);  // an impulse, heard in the second rendered sample
        configure(rig, Voice{.loop = false, .lea = 0x4000, .imxl = 15});
        load_delay_line(rig, delay, 3);
        key(rig, 0, true);
        rig.ticks(delay + 100);
        for (size_t i = 0; i < rig.out.size(); ++i) {
            const int16_t v = rig.out[i].left;
            EXPECT_EQ(v, rig.out[i].right) << i;
            if (i == 1) {
                EXPECT_EQ(v, 20000) << "the dry impulse";
            } else if (i == 1 + delay) {
                // Two steps of 4095/4096 and the 11-bit mantissa of the ring.
                EXPECT_NEAR(v, 20000, 20) << "the echo after " << delay;
            } else {
                ASSERT_EQ(v, 0) << "delay " << delay << " at " << i;
            }
        }
    }
}

// Memory reads happen on odd steps only.
TEST(Dsp, AReadOnAnEvenStepDoesNothing) {
    SoundRig rig;
    rig.w16(0x2800, 15);
    rig.put16(0x10002, 20000);
    configure(rig, Voice{.loop = false, .lea = 0x4000, .imxl = 15});
    load_delay_line(rig, 10, 2);
    key(rig, 0, true);
    rig.ticks(50);
    for (size_t i = 2; i < rig.out.size(); ++i) ASSERT_EQ(rig.out[i].left, 0) << i;
}

TEST(Dsp, AnEmptyProgramAddsNoReturnsAndKeepsItsOrigin) {
    SoundRig rig;
    rig.w16(0x2800, 15);
    rig.w16(0x4580, 1000);  // EFREG 0
    rig.w16(0x2000, 15 << 8);
    rig.ticks(5);
    EXPECT_TRUE(rig.aica.generator.program_empty);
    EXPECT_EQ(rig.aica.generator.mdec_ct, 1);
    EXPECT_EQ(rig.out.back().left, 0);

    // Any step starts the program, and the same effect output comes back.
    load_program(rig, {{100, {{0, 0, 0, 1}}}});
    rig.ticks(1);
    EXPECT_FALSE(rig.aica.generator.program_empty);
    EXPECT_EQ(rig.aica.generator.step_count, 101);
    EXPECT_EQ(rig.out.back().left, 1000);
    EXPECT_EQ(rig.out.back().right, 1000);
}

TEST(Dsp, StepsRunToTheLastNonZeroOne) {
    SoundRig rig;
    load_program(rig, {{5, {{0, 0, 1, 0}}}});
    EXPECT_EQ(rig.aica.generator.mdec_ct, 1);
    rig.ticks(1);
    EXPECT_EQ(rig.aica.generator.step_count, 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(rig.aica.generator.steps[i].flags & korvid::aica::DspStep::empty) << i;
    }
    EXPECT_EQ(rig.aica.generator.mdec_ct, 0x8000) << "the first pass used 1";
    rig.ticks(1);
    EXPECT_EQ(rig.aica.generator.mdec_ct, 0x7FFF);
}

TEST(Dsp, WorkRegistersAsTheCpusSeeThem) {
    SoundRig rig;
    const uint32_t base = korvid::test::aica_base;
    korvid::aica::Aica& a = rig.aica;
    auto& g = rig.aica.generator;
    rig.w16(0x4004, 0x8123);  // TEMP 0, bits 8-23
    rig.w16(0x4000, 0x01AB);  // bits 0-7
    EXPECT_EQ(g.temp[0], static_cast<int32_t>(0xFF8123AB));
    EXPECT_EQ(a.read(base + 0x4004, 2), 0x8123u);
    EXPECT_EQ(a.read(base + 0x4000, 2), 0xABu);
    EXPECT_EQ(a.read(base + 0x4005, 1), 0x81u);
    EXPECT_EQ(a.read(base + 0x4004, 1), 0x23u);
    EXPECT_EQ(a.read(base + 0x4006, 2), 0u) << "upper halves read 0";
    rig.w8(0x4001, 0x77);  // ignored
    rig.w8(0x4004, 0x55);  // bits 8-15
    EXPECT_EQ(g.temp[0], static_cast<int32_t>(0xFF8155AB));
    rig.w8(0x4005, 0x12);  // bits 16-23, sign-extended
    EXPECT_EQ(g.temp[0], 0x1255AB);

    rig.w16(0x4408 + 4, 0x7FFF);  // MEMS 1
    EXPECT_EQ(g.mems[1], 0x7FFF00);
    rig.w16(0x4514, 0xFFFF);  // MIXS 2: bits 4-19
    rig.w16(0x4510, 0x0F);    // bits 0-3
    EXPECT_EQ(g.mixs[2], -1);
    EXPECT_EQ(a.read(base + 0x4514, 2), 0xFFFFu);
    EXPECT_EQ(a.read(base + 0x4510, 2), 0xFu);
    rig.w8(0x4515, 0x01);
    EXPECT_EQ(g.mixs[2], 0x1FFF);
    EXPECT_EQ(g.work_writes, 9u);
}

// A byte written to the odd address of the upper half is the entry's top byte, sign-extended
// through the rest of the 32-bit value: bits 16-23 of TEMP and MEMS, bits 12-19 of MIXS.
TEST(Dsp, OddByteWritesOfNegativeValuesSignExtend) {
    struct Case {
        const char* name;
        uint32_t address;  // the byte written
        uint8_t value;
        int32_t before;
    };
    const Case cases[] = {
        {"TEMP 3", 0x4000 + 8 * 3 + 5, 0x80, 0x0012AB},
        {"TEMP 127", 0x4000 + 8 * 127 + 5, 0xFF, 0x7FFFFF},
        {"MEMS 0", 0x4400 + 5, 0xC3, 0x005A5A},
        {"MEMS 31", 0x4400 + 8 * 31 + 5, 0x9E, -1},
        {"MIXS 5", 0x4500 + 8 * 5 + 5, 0x80, 0x00ABC},
        {"MIXS 15", 0x4500 + 8 * 15 + 5, 0xF7, -0x7FFFF},
    };
    for (const Case& c : cases) {
        SoundRig rig;
        auto& g = rig.aica.generator;
        const uint32_t k = (c.address & 0xFF) >> 3;
        const bool mixs = c.address >= 0x4500;
        int32_t* entry = c.address < 0x4400 ? &g.temp[((c.address - 0x4000) >> 3)]
                         : mixs             ? &g.mixs[k]
                                            : &g.mems[k];
        *entry = c.before;
        rig.w8(c.address, c.value);
        const int low_bits = mixs ? 12 : 16;  // the bits below the written byte
        const int32_t keep = c.before & ((1 << low_bits) - 1);
        const int32_t expected =
            static_cast<int32_t>(static_cast<int8_t>(c.value)) * (1 << low_bits) + keep;
        EXPECT_EQ(*entry, expected) << c.name;
        EXPECT_LT(*entry, 0) << c.name;
        // The CPUs read the upper half back with the new byte on top.
        const uint32_t upper = rig.r16(c.address - 1);
        EXPECT_EQ(upper >> 8, c.value) << c.name;
        EXPECT_EQ(upper & 0xFF, static_cast<uint32_t>(keep >> (low_bits - 8)) & 0xFF) << c.name;
    }
}

// One channel of 1000 on the left only into the master stage.
TEST(Mixer, MasterMonoVolumeAndConverter) {
    struct Case {
        const char* name;
        uint32_t master;
        int left;
        int right;
    };
    const Case cases[] = {{"MVOL 15 leaves the level", 0x000F, 1000, 0},
                          {"MONO averages", 0x800F, 500, 500},
                          {"MVOL 0 silences", 0x0000, 0, 0},
                          {"MVOL 13 is -6 dB", 0x000D, 500, 0},
                          {"DAC18B divides by 4", 0x010F, 250, 0},
                          {"MONO then the converter", 0x810F, 125, 125}};
    for (const Case& c : cases) {
        SoundRig rig;
        rig.w16(0x2800, c.master);
        play_constant(rig, Voice{.dipan = 0x1F}, 1000);
        rig.ticks(3);
        EXPECT_EQ(rig.out[2].left, c.left) << c.name;
        EXPECT_EQ(rig.out[2].right, c.right) << c.name;
        // The first sample is still 160 units into the attack: silent at this level.
        EXPECT_EQ(rig.aica.generator.nonzero_samples, c.left != 0 ? 2u : 0u) << c.name;
    }
}

TEST(Mixer, SoftClipBendsAboveThreeQuartersAndTheClampHolds) {
    struct Case {
        int32_t sum;
        int clipped;
        int clamped;
    };
    const Case cases[] = {{24576, 24576, 24576},    {30000, 29325, 30000},
                          {40000, 32396, 32767},    {-30000, -29325, -30000},
                          {-40000, -32396, -32768}, {-24576, -24576, -24576}};
    for (const bool on : {true, false}) {
        for (const Case& c : cases) {
            SoundRig rig;
            const bool flag = on;
            rig.aica.generator.soft_clip = &flag;
            rig.w16(0x2800, 15);
            fill16(rig, 0x10000, 100, static_cast<int16_t>(c.sum / 2));
            configure(rig, Voice{.channel = 0});
            configure(rig, Voice{.channel = 1});
            key(rig, 0, true);
            key(rig, 1, true);
            rig.ticks(3);
            const int expected = on ? c.clipped : c.clamped;
            EXPECT_EQ(rig.out[2].left, expected) << c.sum << (on ? " clipped" : " clamped");
            EXPECT_EQ(rig.out[2].right, expected) << c.sum;
        }
    }
}

}  // namespace
