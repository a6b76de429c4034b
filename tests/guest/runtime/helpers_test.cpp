/*
 * Pins the SH-4 instruction helpers to known results at their edge cases: shifts, byte compare,
 * negate with carry, division steps, multiply-accumulate, the FR bank switch and the FSCA sine
 * table. Helpers that read or change T, S, Q, M or the accumulator get a GuestContext, which a
 * test either resets or deliberately carries into the next call. The table tests check the stored
 * half turn first and then the full table derived from it.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "guest/runtime/helpers.h"

namespace korvid::sh4 {
namespace {

TEST(Helpers, Shifts) {
    struct Case {
        uint32_t rn, rm, shad, shld;
    };
    // The sign of rm picks the direction. -32 has the same low five bits as 0, yet it shifts
    // everything out: shad leaves 32 copies of the sign and shld leaves 0, while rm = 0 changes
    // nothing.
    const Case cases[] = {
        {0x80000000, uint32_t(-32), 0xFFFFFFFF, 0},
        {0x7FFFFFFF, uint32_t(-32), 0, 0},
        {1, 31, 0x80000000, 0x80000000},
        {0x80000000, uint32_t(-1), 0xC0000000, 0x40000000},
        {0x12345678, 4, 0x23456780, 0x23456780},
        {0x12345678, 36, 0x23456780, 0x23456780},  // only the low five bits count
        {0x87654321, uint32_t(-4), 0xF8765432, 0x08765432},
        {0x87654321, 0, 0x87654321, 0x87654321},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(op_shad(c.rn, c.rm), c.shad) << std::hex << c.rn << " " << c.rm;
        EXPECT_EQ(op_shld(c.rn, c.rm), c.shld) << std::hex << c.rn << " " << c.rm;
    }
}

TEST(Helpers, CmpStr) {
    EXPECT_EQ(op_cmp_str(0x11223344, 0x55227788), 1u);  // third byte from the bottom
    EXPECT_EQ(op_cmp_str(0x11223344, 0x55667788), 0u);
    EXPECT_EQ(op_cmp_str(0x11223344, 0x11000000), 1u);
    EXPECT_EQ(op_cmp_str(0, 0xFFFFFF00), 1u);
}

TEST(Helpers, Negc) {
    struct Case {
        uint32_t rm, t, result, t_after;
    };
    // The result is 0 - rm - T, and T becomes the borrow. In the last row 0 - 0xFFFFFFFF - 1 wraps
    // round to 0 but still borrows.
    const Case cases[] = {
        {0, 0, 0, 0},          {0, 1, 0xFFFFFFFF, 1},          {1, 0, 0xFFFFFFFF, 1},
        {1, 1, 0xFFFFFFFE, 1}, {0x80000000, 0, 0x80000000, 1}, {0xFFFFFFFF, 1, 0, 1},
    };
    for (const Case& c : cases) {
        GuestContext ctx{};
        ctx.t = c.t;
        EXPECT_EQ(op_negc(ctx, c.rm), c.result) << std::hex << c.rm << " T " << c.t;
        EXPECT_EQ(ctx.t, c.t_after);
    }
}

TEST(Helpers, Div0sSetsQMAndT) {
    GuestContext ctx{};
    ctx.sr = sr_md | sr_s;
    // Q takes the sign of the first operand, M the sign of the second, and T is set when they
    // differ. MD and S must survive.
    op_div0s(ctx, 0x80000000, 0x1);
    EXPECT_EQ(ctx.sr, sr_md | sr_s | sr_q);
    EXPECT_EQ(ctx.t, 1u);
    op_div0s(ctx, 0x80000000, 0x80000000);
    EXPECT_EQ(ctx.sr, sr_md | sr_s | sr_q | sr_m);
    EXPECT_EQ(ctx.t, 0u);
    op_div0s(ctx, 0, 0);
    EXPECT_EQ(ctx.sr, sr_md | sr_s);
}

TEST(Helpers, Div1Steps) {
    GuestContext ctx{};
    // One step shifts T into rn and subtracts: 1 becomes 2, and 2 - 2 = 0 without a borrow, so the
    // quotient bit in T is 1.
    EXPECT_EQ(op_div1(ctx, 1, 2), 0u);
    EXPECT_EQ(ctx.sr & sr_q, 0u);
    EXPECT_EQ(ctx.t, 1u);
    ctx = {};
    // Here 0 - 2 borrows. Q records that the remainder went negative, which makes the next step
    // add the divisor instead of subtracting it.
    EXPECT_EQ(op_div1(ctx, 0, 2), 0xFFFFFFFEu);
    EXPECT_EQ(ctx.sr & sr_q, sr_q);
    EXPECT_EQ(ctx.t, 0u);
}

// 32-bit by 16-bit unsigned division as the processor manual gives it: the divisor shifted
// into the upper half, DIV0U, sixteen DIV1 steps, then ROTCL and EXTU.W.
TEST(Helpers, Div1SequenceDividesUnsigned) {
    const uint32_t cases[][2] = {{100, 7}, {0xFFFF, 1}, {12345, 123}, {0x7FFF, 0x7FFF}, {0, 3}};
    for (auto [dividend, divisor] : cases) {
        // The zeroed context stands for DIV0U, which clears Q, M and T.
        GuestContext ctx{};
        uint32_t r0 = dividend, r1 = divisor << 16;
        for (int i = 0; i < 16; ++i) r0 = op_div1(ctx, r0, r1);
        // Each step shifts the previous quotient bit in from T, so after sixteen steps the last
        // bit is still in T. Shifting it in and keeping 16 bits gives 14 for 100 / 7.
        uint32_t quotient = ((r0 << 1) | ctx.t) & 0xFFFF;
        EXPECT_EQ(quotient, dividend / divisor) << dividend << " / " << divisor;
    }
}

TEST(Helpers, MacWSaturatesOnlyMacl) {
    GuestContext ctx{};
    ctx.sr = sr_s;
    // Already the largest signed value, so adding 1 must leave MACL there and mark the overflow in
    // the lowest bit of MACH.
    ctx.macl = 0x7FFFFFFF;
    op_mac_w(ctx, 1, 1);
    EXPECT_EQ(ctx.macl, 0x7FFFFFFFu);
    EXPECT_EQ(ctx.mach, 1u);
    ctx = {};
    ctx.sr = sr_s;
    ctx.macl = 0x80000000;
    ctx.mach = 0x1234;
    op_mac_w(ctx, 0xFFFF, 1);  // -1
    EXPECT_EQ(ctx.macl, 0x80000000u);
    EXPECT_EQ(ctx.mach, 0x1235u);
    ctx = {};
    ctx.sr = sr_s;
    ctx.macl = 5;
    ctx.mach = 0xABCD;
    op_mac_w(ctx, 0x10000 | 0xFFFE, 3);  // only the low halfwords count: -2 * 3
    // 5 + (-6) = -1 fits in 32 bits, so nothing saturates and MACH keeps its value.
    EXPECT_EQ(ctx.macl, uint32_t(-1));
    EXPECT_EQ(ctx.mach, 0xABCDu);
    // Without S the product joins the 64-bit accumulator.
    ctx = {};
    ctx.macl = 0x7FFFFFFF;
    op_mac_w(ctx, 1, 1);
    EXPECT_EQ(ctx.macl, 0x80000000u);
    EXPECT_EQ(ctx.mach, 0u);
    ctx = {};
    // The carry out of MACL has to reach MACH, unlike the case above, where 0x80000000 still fits
    // in the low word.
    ctx.macl = 0xFFFFFFFF;
    op_mac_w(ctx, 1, 1);
    EXPECT_EQ(ctx.macl, 0u);
    EXPECT_EQ(ctx.mach, 1u);
}

TEST(Helpers, MacLSaturatesTo48Bits) {
    GuestContext ctx{};
    ctx.sr = sr_s;
    // 0x7FFFFFFFFFFF is the largest signed 48-bit value, so adding 6 leaves it unchanged.
    ctx.mach = 0x00007FFF;
    ctx.macl = 0xFFFFFFFF;
    op_mac_l(ctx, 2, 3);
    EXPECT_EQ(ctx.mach, 0x00007FFFu);
    EXPECT_EQ(ctx.macl, 0xFFFFFFFFu);
    // Bit 47 set: the accumulator is negative before the addition.
    ctx.mach = 0x00008000;
    ctx.macl = 0;
    op_mac_l(ctx, 1, 1);
    // The sum is -2^47 + 1, written back with bit 47 copied through the upper half of MACH.
    EXPECT_EQ(ctx.mach, 0xFFFF8000u);
    EXPECT_EQ(ctx.macl, 1u);
    ctx.mach = 0xFFFF8000;
    ctx.macl = 0;
    // One below -2^47, the smallest 48-bit value, so the accumulator stays at that limit.
    op_mac_l(ctx, uint32_t(-1), 1);
    EXPECT_EQ(ctx.mach, 0xFFFF8000u);
    EXPECT_EQ(ctx.macl, 0u);
    ctx = {};
    ctx.mach = 0x7FFFFFFF;
    ctx.macl = 0xFFFFFFFF;
    op_mac_l(ctx, 1, 1);  // without S: 64-bit wrap
    EXPECT_EQ(ctx.mach, 0x80000000u);
    EXPECT_EQ(ctx.macl, 0u);
    ctx = {};
    // -2^31 squared is 2^62, which is bit 30 of MACH.
    op_mac_l(ctx, 0x80000000, 0x80000000);
    EXPECT_EQ(ctx.mach, 0x40000000u);
    EXPECT_EQ(ctx.macl, 0u);
}

TEST(Helpers, FrchgSwapsBanksWithoutTheHostModes) {
    GuestContext ctx{};
    ctx.fr[3] = 1.0f;
    ctx.xf[3] = 2.0f;
    // Assigned directly so that no host mode changes. PR must survive both toggles of FR.
    ctx.fpscr = fpscr_pr;
    op_frchg(ctx);
    EXPECT_EQ(ctx.fr[3], 2.0f);
    EXPECT_EQ(ctx.xf[3], 1.0f);
    EXPECT_EQ(ctx.fpscr, fpscr_pr | fpscr_fr);
    op_frchg(ctx);
    EXPECT_EQ(ctx.fpscr, fpscr_pr);
}

// Compares floats by bit pattern, because 0.0f == -0.0f would hide a wrong sign in the table.
uint32_t bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

TEST(Fsca, KnownRows) {
    const uint32_t rows[][2] = {
        {0, 0},
        {2, 0x39491000},
        {4, 0x39C90E00},
        {6, 0x3A16CB00},
        {16383, 0x3F800000},
        {16384, 0x3F800000},
        {16385, 0x3F800000},
    };
    for (auto [i, expected] : rows) EXPECT_EQ(fsca_half_turn[i], expected) << i;
    EXPECT_NEAR(std::bit_cast<float>(fsca_half_turn[1]), 9.587407e-5f, 1e-11);
    // The mirror entry of index 1 is smaller by about 1.49e-8, which is 2^-26. The two quarters
    // are therefore not mirror images, and one cannot be generated from the other.
    EXPECT_NEAR(std::bit_cast<float>(fsca_half_turn[32767]), 9.585917e-5f, 1e-11);
}

TEST(Fsca, StoredValuesMeetTheBounds) {
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 32768; ++i) {
        double v = std::bit_cast<float>(fsca_half_turn[i]);
        ASSERT_NEAR(v, std::sin(2 * pi * i / 65536), 1.13e-7) << i;
        // Each value must be a whole multiple of 2^-26: scaled by 2^26, it has no fraction left.
        // Going through double adds no rounding of its own.
        ASSERT_EQ(std::ldexp(v, 26), std::floor(std::ldexp(v, 26))) << i;
    }
}

TEST(Fsca, TableIsBuiltFromTheHalfTurn) {
    const FscaTable* t = fsca_table();
    // Repeated calls must return the same table, so callers can hold on to the pointer.
    EXPECT_EQ(t, fsca_table());
    EXPECT_EQ(bits(t->entry[0].sine), 0u);
    EXPECT_EQ(bits(t->entry[0].cosine), 0x3F800000u);
    EXPECT_EQ(bits(t->entry[0x4000].sine), 0x3F800000u);
    EXPECT_EQ(bits(t->entry[0x4000].cosine), 0x80000000u);  // -0.0
    EXPECT_EQ(bits(t->entry[0x8000].sine), 0x80000000u);
    EXPECT_EQ(bits(t->entry[0x8000].cosine), 0xBF800000u);
    EXPECT_EQ(bits(t->entry[0xC000].sine), 0xBF800000u);
    EXPECT_EQ(bits(t->entry[0xC000].cosine), 0u);
    for (uint32_t i = 0; i < 65536; i += 97) {
        // A cosine is the sine a quarter turn, 0x4000 entries, further on. The mask wraps the last
        // quarter, so the cosine at 0xC000 is the sine at 0.
        EXPECT_EQ(bits(t->entry[i].cosine), bits(t->entry[(i + 0x4000) & 0xFFFF].sine));
        // The second half turn reuses the first with the sign bit flipped. The flip applies to
        // zero as well, which is why the sine at 0x8000 is -0.0.
        uint32_t expected = fsca_half_turn[i & 0x7FFF] ^ (i & 0x8000 ? 0x80000000u : 0u);
        EXPECT_EQ(bits(t->entry[i].sine), expected);
    }
    // Translated code indexes with fpul & 0xFFFF.
    EXPECT_EQ(&t->entry[0x00014000 & 0xFFFF], &t->entry[0x4000]);
}

}  // namespace
}  // namespace korvid::sh4
