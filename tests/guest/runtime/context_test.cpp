/*
 * Checks what a write to the guest's SR or FPSCR does beyond storing the value: register banks
 * trade places, the cycle deadline may drop to 0, and the host's own floating-point modes change.
 * The SR tests need only a local GuestContext. The FPSCR tests share a fixture, because host modes
 * outlive the context that set them. The last test follows one double from a register pair through
 * guest memory and back.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstring>

#include "fake_memory.h"
#include "guest/runtime/context.h"
#include "guest/runtime/host_fpu.h"
#include "guest/runtime/memory.h"

namespace korvid::sh4 {
namespace {

// Gives every register a value that names its bank and index, so r[3] is 0x103 and r_bank[3] is
// 0x203, and a missed or doubled exchange shows up as the wrong hundreds digit.
GuestContext banked_context() {
    GuestContext ctx{};
    for (uint32_t i = 0; i < 8; ++i) {
        ctx.r[i] = 0x100 + i;
        ctx.r_bank[i] = 0x200 + i;
    }
    ctx.deadline = 12345;
    return ctx;
}

TEST(SrWrite, BankExchangeOnlyWhenRbChanges) {
    GuestContext ctx = banked_context();
    write_sr(ctx, sr_rb | sr_md);
    EXPECT_EQ(ctx.r[0], 0x200u);
    EXPECT_EQ(ctx.r[7], 0x207u);
    EXPECT_EQ(ctx.r_bank[0], 0x100u);
    // Same RB again: the banks stay where they are.
    write_sr(ctx, sr_rb | sr_md | sr_s);
    EXPECT_EQ(ctx.r[0], 0x200u);
    EXPECT_EQ(ctx.r_bank[7], 0x107u);
    write_sr(ctx, sr_md);
    EXPECT_EQ(ctx.r[3], 0x103u);
    EXPECT_EQ(ctx.r_bank[3], 0x203u);
}

// A deadline of 0 makes the next `cycles >= deadline` check succeed whatever the cycle count. That
// is how a change to interrupt masking gets noticed promptly. Rewriting the same BL and IMASK, as
// in the 0xF0 to 0xF0 | S row, must leave the deadline alone.
TEST(SrWrite, DeadlineForcedOnlyByBlOrImask) {
    struct Case {
        uint32_t before, value;
        bool forced;
    };
    const Case cases[] = {
        {0, sr_s | sr_q | sr_m | sr_t, false},
        {0, sr_fd | sr_md, false},
        {0, 0x10, true},  // lowest IMASK bit
        {0, 0xF0, true},
        {0xF0, 0xF0 | sr_s, false},
        {0xF0, 0x00, true},  // a mask that allows more
        {0, sr_bl, true},
        {sr_bl | 0xF0, sr_bl | 0xF0, false},
        {sr_bl, 0, true},
    };
    for (const Case& c : cases) {
        GuestContext ctx{};
        // Stored directly, not through write_sr, so that setting up the old value cannot itself
        // touch the deadline.
        ctx.sr = c.before;
        ctx.deadline = 999;
        write_sr(ctx, c.value);
        EXPECT_EQ(ctx.deadline, c.forced ? 0u : 999u) << std::hex << c.before << " -> " << c.value;
    }
}

TEST(SrWrite, MasksValueAndSplitsT) {
    GuestContext ctx{};
    write_sr(ctx, 0xFFFFFFFF);
    // 0x700083F3 keeps bits 28 to 30, 15, 9 to 4, 1 and 0. Bit 0 also lands in ctx.t, the copy
    // that read_sr reports from.
    EXPECT_EQ(ctx.sr, 0x700083F3u);
    EXPECT_EQ(ctx.t, 1u);
    EXPECT_EQ(read_sr(ctx), 0x700083F3u);
    write_sr(ctx, 0x80000004 | sr_md);  // bits 31 and 2 do not exist
    EXPECT_EQ(ctx.sr, sr_md);
    EXPECT_EQ(ctx.t, 0u);
    // T changed alone: only t moves, and the visible SR follows it.
    ctx.t = 1;
    EXPECT_EQ(read_sr(ctx), sr_md | 1);
}

class FpscrWrite : public ::testing::Test {
protected:
    // Puts the host back to round-to-nearest without flushing. Otherwise later tests on this
    // thread would calculate under the modes the last case left behind.
    void TearDown() override {
        host_fpu::set_round_toward_zero(false);
        host_fpu::set_flush_denormals(false);
    }
};

TEST_F(FpscrWrite, RoundingFollowsRm) {
    GuestContext ctx{};
    // RM is the low two bits of FPSCR. Values 2 and 3 are expected to truncate just as 1 does.
    for (uint32_t rm = 0; rm < 4; ++rm) {
        set_fpscr(ctx, rm);
        EXPECT_EQ(std::fegetround(), rm ? FE_TOWARDZERO : FE_TONEAREST) << "RM " << rm;
        EXPECT_EQ(host_fpu::round_toward_zero(), rm != 0);
        // The host arithmetic really rounds that way: 1 + 2^-24 + 2^-25... truncates under RZ.
        volatile float one = 1.0f, tiny = 0x1.8p-24f;
        // Floats just above 1 are 2^-23 apart and tiny is three quarters of that step, so nearest
        // goes up and truncation falls back to 1. The volatile operands keep the compiler from
        // folding the sum under its own rounding mode.
        float sum = one + tiny;
        EXPECT_EQ(sum, rm ? 1.0f : 1.0f + 0x1p-23f) << "RM " << rm;
    }
}

TEST_F(FpscrWrite, DnSetsAndClearsBothFlushBits) {
    GuestContext ctx{};
    set_fpscr(ctx, fpscr_dn);
    EXPECT_TRUE(host_fpu::flush_modes().flush_to_zero);
    EXPECT_TRUE(host_fpu::flush_modes().denormals_are_zero);
    // 2^-140 is below the smallest normal float, 2^-126, but still representable, so without
    // flushing the doubled value is exactly 2^-139.
    volatile float denormal = 0x1p-140f;
    volatile float two = 2.0f;
    float product = denormal * two;
    EXPECT_EQ(product, 0.0f);
    set_fpscr(ctx, 0);
    EXPECT_FALSE(host_fpu::flush_modes().flush_to_zero);
    EXPECT_FALSE(host_fpu::flush_modes().denormals_are_zero);
    product = denormal * two;
    EXPECT_EQ(product, 0x1p-139f);
}

TEST_F(FpscrWrite, SetHostRoundingReadsLowByteAndBit8) {
    set_host_rounding(0x80);
    EXPECT_TRUE(host_fpu::round_toward_zero());
    EXPECT_FALSE(host_fpu::flush_modes().flush_to_zero);
    // The low byte is now 0, so this call must also undo the truncation that 0x80 switched on.
    set_host_rounding(0x100);
    EXPECT_FALSE(host_fpu::round_toward_zero());
    EXPECT_TRUE(host_fpu::flush_modes().flush_to_zero);
    EXPECT_TRUE(host_fpu::flush_modes().denormals_are_zero);
}

TEST_F(FpscrWrite, MasksTo22BitsAndSwapsBanksOnFrChange) {
    GuestContext ctx{};
    for (int i = 0; i < 16; ++i) {
        ctx.fr[i] = float(i);
        ctx.xf[i] = float(100 + i);
    }
    // 0xFFC00000 is the ten bits above the 22 that are kept. FR stays 0 here, so the banks must
    // not move.
    set_fpscr(ctx, 0xFFC00000 | fpscr_pr);
    EXPECT_EQ(ctx.fpscr, fpscr_pr);
    EXPECT_EQ(ctx.fr[5], 5.0f);
    set_fpscr(ctx, fpscr_fr);
    EXPECT_EQ(ctx.fr[5], 105.0f);
    EXPECT_EQ(ctx.xf[15], 15.0f);
    // FR was already 1, so adding SZ must not swap again; fr[0] keeps the 100 that came from xf.
    set_fpscr(ctx, fpscr_fr | fpscr_sz);
    EXPECT_EQ(ctx.fr[0], 100.0f);
    set_fpscr(ctx, 0);
    EXPECT_EQ(ctx.fr[0], 0.0f);
}

TEST(DoubleRegisters, SixtyFourBitStorePutsEvenRegisterFirst) {
    testing::FakeMemory mem;
    GuestContext ctx{};
    double value = 1.5;
    uint64_t bits = std::bit_cast<uint64_t>(value);
    // DR2 is fr[4] (high word) and fr[5] (low word).
    uint32_t hi = uint32_t(bits >> 32), lo = uint32_t(bits);
    // memcpy moves the bit pattern; assigning the integer to a float would convert its numeric
    // value.
    std::memcpy(&ctx.fr[4], &hi, 4);
    std::memcpy(&ctx.fr[5], &lo, 4);
    uint32_t even, odd;
    std::memcpy(&even, &ctx.fr[4], 4);
    std::memcpy(&odd, &ctx.fr[5], 4);
    // The even register forms the upper half and must land at the lower address: for 1.5 that puts
    // 0x3FF80000 at 0x8C001000. The reads below use 0x0C001000, which names the same RAM.
    guest_write64(mem, 0x8C001000, (uint64_t{even} << 32) | odd);
    EXPECT_EQ(mem.peek32(0x0C001000), hi);
    EXPECT_EQ(mem.peek32(0x0C001004), lo);
    EXPECT_EQ(guest_read64(mem, 0x0C001000), bits);
}

}  // namespace
}  // namespace korvid::sh4
