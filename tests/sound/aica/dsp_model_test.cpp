// The effect processor against a model of one pass written out here: a plain interpreter that
// reads each step's fields from the program words as it goes and does the step's work in the
// chip's order. Generated programs use every form of SHIFT, YSEL, FRCL, ADRL, TABLE, ADREB and
// NXADR; both run pass after pass over the same inputs, and every effect output, the temporary
// and input registers, the ring's origin and the delay ring in sound RAM must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/sound/aica/sound_rig.h"
#include "tests/support/gtest/row_names.h"

namespace {

using korvid::test::SoundRig;

constexpr std::uint32_t kSoundRam = 0x200000;

// Results keep their low 32 bits.
std::int32_t low32(std::int64_t v) {
    // Going through the unsigned type drops the high half modulo 2^32. Sums and products are
    // formed in 64 bits first, so no step depends on signed 32-bit overflow.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Saturates to the signed 24-bit range. An accumulator of 0x500000 doubled is 0xA00000: SHIFT 1
// passes it through here and gets 0x7FFFFF, while SHIFT 2 skips the clamp and keeps 0xA00000.
std::int32_t clamp24(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -0x800000, 0x7FFFFF));
}

// The 16-bit memory format: sign bit 15, exponent bits 11-14, mantissa bits 0-10.
std::int32_t unpack(std::uint32_t v) {
    // For exponents below 12 the bit after the sign is implied as the sign's opposite, and larger
    // exponents imply no such bit. So the word 0x0000 unpacks to 0x400000, not zero; zero is
    // stored as 0x6000, exponent 12 with an empty mantissa.
    const std::uint32_t s = (v >> 15) & 1;
    const std::uint32_t e = (v >> 11) & 15;
    const std::uint32_t m = v & 0x7FF;
    const auto w =
        static_cast<std::int32_t>((s << 31) | ((s ^ (e < 12 ? 1u : 0u)) << 30) | (m << 19));
    // The first shift brings the sign to bit 23 and extends it, the second scales by the exponent.
    // The shift stops at 11, so exponents 12 to 15 all give the mantissa in the low bits.
    return (w >> 8) >> std::min(e, 11u);
}

std::uint32_t pack(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    // A bit of t is set where a bit of v differs from the one below it, so the highest set bit at
    // or below 23 shows where the run of sign copies ends. That run's length is the exponent.
    const std::uint32_t t = v ^ (v << 1);
    std::uint32_t e = 12;
    if (t & (1u << 23)) {
        e = 0;
    } else {
        for (std::uint32_t k = 1; k <= 11; ++k) {
            if (t & (1u << (23 - k))) {
                e = k;
                break;
            }
        }
    }
    // The mask drops the bit that unpack() implies from the exponent. For 0x1234, bits 13 and 12
    // differ, so e is 10; 0x1234 << 10 is 0x48D000, the mantissa is 0x11A and the word is 0x511A,
    // which unpacks to 0x1234 again. Larger values lose their lowest bits.
    const std::uint32_t m = ((v << std::min(e, 11u)) >> 11) & 0x7FF;
    // The sign comes from bit 23, not bit 31. SHIFT 2 and 3 can hand over values wider than 24
    // bits, and their upper bits are ignored.
    return ((v >> 23) & 1) << 15 | e << 11 | m;
}

// The effect processor's registers and memory, and one pass interpreted straight from the
// program words in the chip's step order.
struct DspModel {
    std::array<std::array<std::uint16_t, 4>, 128> mpro{};
    std::array<std::int16_t, 128> coef{};
    std::array<std::uint16_t, 64> madrs{};
    // Holds the same word the test writes to 0x2804; ring_base() and ring_mask() split it into
    // origin and size.
    std::uint32_t ring_register = 0;
    std::array<std::int32_t, 2> exts{};
    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(kSoundRam);
    std::int32_t temp[128] = {};
    std::int32_t mems[32] = {};
    std::int32_t mixs[16] = {};
    std::uint16_t efreg[16] = {};
    // Starting at 1 makes the first pass reload the counter with the ring length. The test never
    // sets the processor's own counter, so this must match the value that one starts with.
    std::int32_t mdec_ct = 1;

    // The low ten bits place the ring in steps of 0x800 bytes: 0x03E0 gives 0x1F0000.
    std::uint32_t ring_base() const { return (ring_register << 11) & 0x1FF800; }
    // Bits 13 and 14 choose 8K, 16K, 32K or 64K words. The length is a power of two, so the mask
    // wraps an address within the ring.
    std::uint32_t ring_mask() const { return (0x2000u << ((ring_register >> 13) & 3)) - 1; }

    void pass() {
        // Finds the last step with any bit set. Zero steps before it still run and change the
        // accumulator; those after it do not run at all.
        int last = -1;
        for (int i = 0; i < 128; ++i) {
            const auto& w = mpro[std::size_t(i)];
            if (w[0] | w[1] | w[2] | w[3]) last = i;
        }
        // An empty program ends the pass here, before the ring counter at the bottom is
        // decremented.
        if (last < 0) return;
        // These registers and the read buffer start at zero on each pass. Only TEMP, MEMS, the
        // effect outputs, the counter and sound RAM carry state to the next one.
        std::int32_t acc = 0, y_reg = 0, frc_reg = 0, adrs_reg = 0;
        std::int32_t read_buffer[4] = {};
        // TEMP is addressed relative to the counter, which falls by one per pass, so what one pass
        // writes at address a the next finds at a + 1. Ring lengths are multiples of 128, so
        // reloading the counter does not break this sequence.
        const auto t = [this](std::uint32_t a) -> std::int32_t& {
            return temp[(a + static_cast<std::uint32_t>(mdec_ct)) & 127];
        };
        for (int i = 0; i <= last; ++i) {
            const std::uint32_t w0 = mpro[std::size_t(i)][0], w1 = mpro[std::size_t(i)][1],
                                w2 = mpro[std::size_t(i)][2], w3 = mpro[std::size_t(i)][3];
            if ((w0 | w1 | w2 | w3) == 0) {
                // Same result as the full path with every field zero: B and X are both TEMP 0 and
                // Y is FRC_REG. The accumulator is recomputed, not kept.
                acc = low32(std::int64_t{t(0)} + ((std::int64_t{frc_reg} * t(0)) >> 12));
                continue;
            }
            const std::uint32_t tra = (w0 >> 9) & 0x7F, twa = (w0 >> 1) & 0x7F;
            const bool twt = w0 & (1u << 8);
            const bool xsel = w1 & (1u << 15), iwt = w1 & (1u << 6);
            const std::uint32_t ysel = (w1 >> 13) & 3, ira = (w1 >> 7) & 0x3F,
                                iwa = (w1 >> 1) & 0x1F;
            const bool table = w2 & (1u << 15), mwt = w2 & (1u << 14), mrd = w2 & (1u << 13),
                       ewt = w2 & (1u << 12), adrl = w2 & (1u << 7), frcl = w2 & (1u << 6),
                       yrl = w2 & (1u << 3), negb = w2 & (1u << 2), zero = w2 & (1u << 1),
                       bsel = w2 & 1u;
            const std::uint32_t ewa = (w2 >> 8) & 0xF, shift = (w2 >> 4) & 3;
            const std::uint32_t masa = (w3 >> 9) & 0x3F;
            const bool adreb = w3 & (1u << 8), nxadr = w3 & (1u << 7);

            // MIXS is scaled by 16 and EXTS by 256; an IRA of 50 or more reads zero. MEMS is read
            // before this step's IWT, so a step that reads and writes the same entry sees the old
            // value.
            std::int32_t inputs = 0;
            if (ira < 32) {
                inputs = mems[ira];
            } else if (ira < 48) {
                inputs = low32(std::int64_t{mixs[ira - 32]} * 16);
            } else if (ira < 50) {
                inputs = low32(std::int64_t{exts[ira - 48]} * 256);
            }
            // Stores the word read two steps earlier: a read on step 5 fills slot (5 & 3) ^ 2 = 3,
            // which step 7 picks up. Reads happen on odd steps only, so slots 0 and 2 stay zero
            // and IWT on an even step stores zero.
            if (iwt) mems[iwa] = read_buffer[i & 3];
            std::int32_t b = 0;
            if (!zero) {
                b = bsel ? acc : t(tra);
                if (negb) b = low32(-std::int64_t{b});
            }
            // B and X both take TEMP before TWT writes it below, so a step never sees its own TEMP
            // write.
            const std::int32_t x = xsel ? inputs : t(tra);
            std::int32_t y = 0;
            // Y is a factor in units of 1/4096, matching the >> 12 after the multiply: a
            // coefficient of 0x4000 becomes 0x800, one half. YSEL 2 takes the signed upper part of
            // Y_REG, YSEL 3 twelve bits as an unsigned value.
            switch (ysel) {
                case 0:
                    y = frc_reg;
                    break;
                case 1:
                    y = coef[std::size_t(i)] >> 3;
                    break;
                case 2:
                    y = y_reg >> 11;
                    break;
                default:
                    y = (y_reg >> 4) & 0xFFF;
                    break;
            }
            // Loaded after Y is chosen, so the new Y_REG first counts on the next step.
            if (yrl) y_reg = inputs;
            std::int32_t shifted = acc;
            // Works on the accumulator left by the previous step, since this step's sum is formed
            // only further down. TEMP, FRC_REG, memory and EFREG therefore all receive the earlier
            // result.
            switch (shift) {
                case 0:
                    shifted = clamp24(acc);
                    break;
                case 1:
                    shifted = clamp24(std::int64_t{acc} * 2);
                    break;
                case 2:
                    shifted = low32(std::int64_t{acc} * 2);
                    break;
                default:
                    break;
            }
            if (twt) t(twa) = shifted;
            // SHIFT 3 keeps the low 12 bits as an unsigned fraction; the other settings keep the
            // signed part above bit 10. Y was already picked, so the new value serves later steps.
            if (frcl) frc_reg = shift == 3 ? shifted & 0xFFF : shifted >> 11;
            // The delay ring is reached on odd steps only.
            if ((i & 1) && (mrd || mwt)) {
                // ADRS_REG still holds what an earlier step loaded. Its low 12 bits are added as
                // an unsigned offset, so -1 adds 0xFFF.
                const std::uint32_t a = madrs[masa] +
                                        (adreb ? static_cast<std::uint32_t>(adrs_reg) & 0xFFF : 0) +
                                        (nxadr ? 1 : 0);
                // TABLE addresses are fixed from the ring's origin, with a 64K-word reach whatever
                // the ring size. The others move with the counter: a word written at offset n is
                // found at n + 1 on the next pass, which makes the difference of two offsets a
                // delay in passes.
                const std::uint32_t word =
                    table ? a & 0xFFFF : (a + static_cast<std::uint32_t>(mdec_ct)) & ring_mask();
                // Turns the word index into an even byte address and wraps it at the end of sound
                // RAM, which a table address from a high origin can pass.
                const std::uint32_t at = (word * 2 + ring_base()) & 0x1FFFFE;
                // The read comes before the write, so a step that does both fetches the old word
                // and then replaces it.
                if (mrd)
                    read_buffer[(i & 3) ^ 2] = unpack(ram[at] | std::uint32_t{ram[at + 1]} << 8);
                if (mwt) {
                    const std::uint32_t p = pack(shifted);
                    ram[at] = static_cast<std::uint8_t>(p);
                    ram[at + 1] = static_cast<std::uint8_t>(p >> 8);
                }
            }
            // Must stay after every use of the shifted value. The product is formed in 64 bits and
            // shifted arithmetically, so negative results round down.
            acc = low32(std::int64_t{b} + ((std::int64_t{x} * y) >> 12));
            // Set after the memory access, so the new offset applies from the next step on. INPUTS
            // gives its part above bit 15, and SHIFT 3 the accumulator's part above bit 11.
            if (adrl) adrs_reg = shift == 3 ? shifted >> 12 : inputs >> 16;
            if (ewt) efreg[ewa] = static_cast<std::uint16_t>((shifted >> 8) & 0xFFFF);
        }
        // Moves TEMP and the delay ring on by one place; at zero the counter restarts at the
        // length selected at that moment.
        if (--mdec_ct == 0) mdec_ct = static_cast<std::int32_t>(ring_mask() + 1);
    }
};

struct ProgramRun {
    const char* name;
    std::uint32_t seed;
    bool narrow;          // few registers and addresses, so steps feed each other often
    std::uint32_t steps;  // steps generated; the rest stay zero
    std::uint32_t ring_register;
    bool exts;           // EXTS0 and EXTS1 hold values
    bool change_midway;  // the program and the ring change halfway through the run
};

// GoogleTest calls this when it prints a parameter, so a failure shows the row's name.
void PrintTo(const ProgramRun& row, std::ostream* os) {
    *os << row.name;
}

std::array<std::uint16_t, 4> generate_step(std::mt19937& rng, bool narrow, std::uint32_t i) {
    // About one step in sixteen is zero and as many carry only ignored bits; the rest get random
    // words.
    const std::uint32_t kind = rng() % 16;
    if (kind == 0) return {0, 0, 0, 0};
    // Only bits no field uses: still a step to run, not a zero step.
    if (kind == 1) return {1, 0, 0, static_cast<std::uint16_t>(0x807F & rng())};
    std::array<std::uint16_t, 4> w{};
    for (auto& word : w) word = static_cast<std::uint16_t>(rng());
    if (narrow) {
        // TRA and TWA 0-7, IRA among a few MEMS, MIXS and EXTS inputs, IWA 0-3, EWA 0-3,
        // MASA 0-3.
        static constexpr std::uint32_t inputs[] = {0, 1, 2, 3, 32, 33, 34, 48, 49, 50};
        // The masks keep the random flag bits and clear just the address fields, which are then
        // filled from the small ranges.
        w[0] = static_cast<std::uint16_t>((w[0] & 0x0101) | (rng() % 8) << 9 | (rng() % 8) << 1);
        w[1] = static_cast<std::uint16_t>((w[1] & 0xE041) | inputs[rng() % 10] << 7 |
                                          (rng() % 4) << 1);
        // On odd steps a value of 1 to 3 is later ORed in at bit 13, which sets MRD, MWT or both.
        w[2] = static_cast<std::uint16_t>((w[2] & 0xF0FF) | (rng() % 4) << 8);
        w[3] = static_cast<std::uint16_t>((w[3] & 0x81FF) | (rng() % 4) << 9);
        // Reads and writes on most odd steps.
        if (i & 1) w[2] |= static_cast<std::uint16_t>((rng() % 3 + 1) << 13);
    }
    return w;
}

// Steps `from` to `to` of a row's program: the first one, or (phase 1) the steps that replace
// part of it halfway.
struct ProgramPart {
    std::uint32_t from, to;
    std::vector<std::array<std::uint16_t, 4>> steps;
};

ProgramPart program_part(const ProgramRun& row, std::uint32_t phase) {
    // Phase 1 covers steps 16 to 47 only, so the steps around them keep their old words and
    // coefficients.
    ProgramPart part{phase == 0 ? 0u : 16u, phase == 0 ? row.steps : 48u, {}};
    // A generator of its own, seeded by row and phase, makes the result repeatable: UseEveryForm
    // examines exactly the programs the comparison runs. Doubling the seed keeps the two phases of
    // neighbouring rows apart.
    std::mt19937 rng(row.seed * 2 + phase);
    for (std::uint32_t i = part.from; i < part.to; ++i)
        part.steps.push_back(generate_step(rng, row.narrow, i));
    return part;
}

// The program part, with coefficients for its steps, into the model and through the chip's
// register window.
void load_program(SoundRig& rig, DspModel& model, std::mt19937& rng, const ProgramPart& part) {
    for (std::uint32_t i = part.from; i < part.to; ++i) {
        model.mpro[i] = part.steps[i - part.from];
        // Each step takes 16 bytes of the window, one 16-bit word in every four bytes;
        // coefficients are also four bytes apart.
        for (std::uint32_t k = 0; k < 4; ++k) rig.w16(0x3400 + 16 * i + 4 * k, model.mpro[i][k]);
        model.coef[i] = static_cast<std::int16_t>(rng());
        rig.w16(0x3000 + 4 * i, static_cast<std::uint16_t>(model.coef[i]));
    }
}

testing::AssertionResult same_state(SoundRig& rig, const DspModel& model) {
    const auto& g = rig.aica.generator;
    for (std::uint32_t n = 0; n < 16; ++n) {
        // Each output occupies four bytes: the value in the low half, and a high half that must
        // read zero.
        const std::uint32_t low = rig.stored16(0x4580 + 4 * n), high = rig.stored16(0x4582 + 4 * n);
        if (low != model.efreg[n] || high != 0) {
            return testing::AssertionFailure() << "EFREG " << n << " is 0x" << std::hex << high
                                               << low << ", the model has 0x" << model.efreg[n];
        }
    }
    // Checked before TEMP because TEMP is compared by physical index: a counter out of step would
    // otherwise show up as puzzling TEMP differences.
    if (g.mdec_ct != model.mdec_ct) {
        return testing::AssertionFailure()
               << "MDEC_CT " << g.mdec_ct << ", the model has " << model.mdec_ct;
    }
    for (std::uint32_t k = 0; k < 128; ++k) {
        if (g.temp[k] != model.temp[k]) {
            return testing::AssertionFailure()
                   << "TEMP " << k << " is " << g.temp[k] << ", the model has " << model.temp[k];
        }
    }
    for (std::uint32_t k = 0; k < 32; ++k) {
        if (g.mems[k] != model.mems[k]) {
            return testing::AssertionFailure()
                   << "MEMS " << k << " is " << g.mems[k] << ", the model has " << model.mems[k];
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult same_ram(SoundRig& rig, const DspModel& model) {
    const std::uint8_t* ram = rig.ram();
    // Walks over a million 16-bit words, which is why the test calls this only every 50th pass.
    for (std::uint32_t at = 0; at < kSoundRam; at += 2) {
        if (ram[at] != model.ram[at] || ram[at + 1] != model.ram[at + 1]) {
            return testing::AssertionFailure()
                   << "sound RAM at 0x" << std::hex << at << " holds 0x"
                   << (ram[at] | ram[at + 1] << 8) << ", the model has 0x"
                   << (model.ram[at] | model.ram[at + 1] << 8);
        }
    }
    return testing::AssertionSuccess();
}

class DspAgainstModel : public testing::TestWithParam<ProgramRun> {};

TEST_P(DspAgainstModel, EveryPassGivesTheModelsOutputs) {
    const ProgramRun& row = GetParam();
    std::mt19937 rng(row.seed);
    SoundRig rig;
    DspModel model;
    auto& g = rig.aica.generator;

    // Both sides get the same random contents, so reads from places the program has not yet
    // written also count in the comparison.
    for (std::uint32_t at = 0; at < kSoundRam; at += 4) {
        const std::uint32_t v = rng();
        std::memcpy(rig.ram() + at, &v, 4);
        std::memcpy(model.ram.data() + at, &v, 4);
    }
    for (std::uint32_t k = 0; k < 128; ++k) {
        // Shifting up and back sign-extends 24 random bits: 0x800000 becomes -0x800000.
        g.temp[k] = model.temp[k] = static_cast<std::int32_t>(rng() << 8) >> 8;
    }
    for (std::uint32_t k = 0; k < 32; ++k) {
        g.mems[k] = model.mems[k] = static_cast<std::int32_t>(rng() << 8) >> 8;
    }
    for (std::uint32_t k = 0; k < 64; ++k) {
        model.madrs[k] = static_cast<std::uint16_t>(rng());
        rig.w16(0x3200 + 4 * k, model.madrs[k]);
    }
    model.ring_register = row.ring_register;
    rig.w16(0x2804, row.ring_register);
    if (row.exts) {
        for (std::uint32_t n = 0; n < 2; ++n) {
            model.exts[n] = static_cast<std::int32_t>(rng() << 8) >> 8;
            std::memcpy(rig.aica.registers + 0x45C0 + 4 * n, &model.exts[n], 4);
        }
    }
    load_program(rig, model, rng, program_part(row, 0));

    constexpr std::uint32_t passes = 400;
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        // Falls just after the RAM comparison of pass 199, so later differences in RAM arose under
        // the new program or ring.
        if (row.change_midway && pass == passes / 2) {
            load_program(rig, model, rng, program_part(row, 1));
            // Flips both size bits and leaves the origin alone: 0x0300 goes from 8K to 64K words,
            // 0x2010 from 16K to 32K.
            model.ring_register = row.ring_register ^ 0x6000;
            rig.w16(0x2804, model.ring_register);
        }
        for (std::uint32_t n = 0; n < 16; ++n) {
            // Fresh signed 20-bit inputs for each pass; the scaling by 16 brings them to 24 bits.
            g.mixs[n] = model.mixs[n] = static_cast<std::int32_t>(rng() << 12) >> 12;
        }
        g.run_dsp();
        model.pass();
        ASSERT_TRUE(same_state(rig, model)) << row.name << ", pass " << pass;
        // Includes the last pass, 399, so the final RAM contents are compared too.
        if (pass % 50 == 49) {
            ASSERT_TRUE(same_ram(rig, model)) << row.name << ", pass " << pass;
        }
    }
}

// The 32K ring at 0x03E0 starts at 0x1F0000 and takes 0x10000 bytes, ending exactly at the end of
// sound RAM.
const ProgramRun kRuns[] = {
    {"wide fields on an 8K ring", 1, false, 128, 0x0080, false, false},
    {"narrow fields on a 16K ring", 2, true, 128, 0x2000 | 0x0100, false, false},
    {"narrow fields on a 32K ring at the top of sound RAM", 3, true, 128, 0x4000 | 0x03E0, true,
     false},
    {"wide fields on a 64K ring with external inputs", 4, false, 128, 0x6000 | 0x0200, true, false},
    {"a short program", 5, true, 21, 0x0040, false, false},
    {"narrow fields, a new program and ring halfway", 6, true, 96, 0x0300, false, true},
    {"wide fields, a new program and ring halfway", 7, false, 128, 0x2000 | 0x0010, true, true},
    {"narrow fields on the default ring", 8, true, 128, 0x0000, false, false},
};

INSTANTIATE_TEST_SUITE_P(Programs, DspAgainstModel, testing::ValuesIn(kRuns),
                         korvid::test::RowName());

// The generated programs reach every form of the fields that choose between behaviours, on the
// steps that run.
TEST(DspAgainstModelPrograms, UseEveryForm) {
    std::set<std::uint32_t> shift, ysel, frcl, adrl, memory;
    bool zero_step = false, ignored_bits_step = false;
    for (const ProgramRun& row : kRuns) {
        for (std::uint32_t phase = 0; phase < (row.change_midway ? 2u : 1u); ++phase) {
            const ProgramPart part = program_part(row, phase);
            for (std::uint32_t i = part.from; i < part.to; ++i) {
                const auto& w = part.steps[i - part.from];
                // Zero steps are left out of the sets, so a SHIFT or YSEL of 0 counts only when a
                // nonzero step uses it.
                if ((w[0] | w[1] | w[2] | w[3]) == 0) {
                    zero_step = true;
                    continue;
                }
                if (w[0] == 1 && w[1] == 0 && w[2] == 0) ignored_bits_step = true;
                const std::uint32_t s = (w[2] >> 4) & 3;
                shift.insert(s);
                ysel.insert((w[1] >> 13) & 3);
                if (w[2] & (1u << 6)) frcl.insert(s == 3);
                if (w[2] & (1u << 7)) adrl.insert(s == 3);
                // Same condition as the model's memory access. TABLE, ADREB and NXADR form a
                // three-bit key, hence the eight entries expected below.
                if ((i & 1) && (w[2] & (3u << 13)))
                    memory.insert((w[2] >> 15) << 2 | ((w[3] >> 8) & 1) << 1 | ((w[3] >> 7) & 1));
            }
        }
    }
    EXPECT_EQ(shift, (std::set<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(ysel, (std::set<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(frcl, (std::set<std::uint32_t>{0, 1})) << "FRCL with SHIFT 3 and with the others";
    EXPECT_EQ(adrl, (std::set<std::uint32_t>{0, 1})) << "ADRL with SHIFT 3 and with the others";
    EXPECT_EQ(memory.size(), 8u) << "every TABLE, ADREB and NXADR choice on a memory step";
    EXPECT_TRUE(zero_step);
    EXPECT_TRUE(ignored_bits_step);
}

}  // namespace
