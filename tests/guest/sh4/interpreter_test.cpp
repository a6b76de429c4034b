/*
 * Short opcode sequences are written into flat guest memory and run by the interpreter, and the
 * registers, memory, counters and hook calls are then compared with worked values. The first tests
 * cover the driver: limits, cycles, the stop address, delay slots, budget checks and the hand-over
 * to translated functions. The later ones cover single instructions, above all their edge cases.
 * The fixture keeps one context and one set of statistics per test, so successive runs build on
 * each other, and tests move the PC back themselves. A final test covers the record used for
 * replay.
 */
#include "guest/sh4/interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <stdexcept>

#include "guest/runtime/registry.h"
#include "guest/runtime/runtime.h"
#include "guest/sh4/replay.h"
#include "tests/guest/sh4/support/flat_program.h"

namespace korvid::sh4 {
namespace {

constexpr std::uint32_t code = 0x8C010000;
constexpr std::uint32_t data = 0x8C020000;

// Counts the console callbacks the driver makes; TRAPA records the PC it saw.
class CountingHooks : public Hooks {
public:
    int budget_calls = 0;
    int trapa_calls = 0;
    std::uint32_t budget_pc = 0, trapa_pc = 0, trapa_imm = 0;
    // Left at 0, the deadline has passed again at once, so every check makes a callback and the
    // calls count the checks.
    std::uint64_t next_deadline = 0;
    void budget_exhausted(GuestContext& ctx, Memory&) override {
        ++budget_calls;
        budget_pc = ctx.pc;
        ctx.deadline = next_deadline;
    }
    void trapa(GuestContext& ctx, Memory&, std::uint32_t imm) override {
        ++trapa_calls;
        trapa_pc = ctx.pc;
        trapa_imm = imm;
    }
    void rte(GuestContext&, Memory&) override {}
    void untranslated_call(GuestContext&, Memory&, std::uint32_t) override {}
    void untranslated_resume(GuestContext&, Memory&, std::uint32_t) override {}
    bool in_interrupt() override { return false; }
};

class Sh4Interpreter : public ::testing::Test {
protected:
    testing::FlatMemory mem;
    GuestContext ctx{};
    InterpretLimits limits;
    // Instruction counts add up over all interpret calls of a test, and max_instructions is
    // compared with this running total, not with the length of one call. A limit of 0 means none.
    InterpretStats stats;

    void SetUp() override {
        // Privileged mode, register bank 1, exceptions blocked and interrupt mask 15. The T bit is
        // kept apart, in ctx.t.
        ctx.sr = 0x700000F0;
        // The largest deadline keeps budget checks from firing unless a test lowers it.
        ctx.deadline = ~std::uint64_t{0};
        ctx.pc = code;
    }
    void TearDown() override {
        // Hooks are locals of the test bodies, so the process-wide pointer must not be left for
        // the next test.
        set_hooks(nullptr);
        // A test that sets FPSCR may change the host's rounding mode, which would otherwise leak
        // into later tests.
        set_host_rounding(0);
    }

    void put(std::uint32_t addr, std::initializer_list<std::uint16_t> ops) {
        for (std::uint16_t op : ops) {
            guest_write16(mem, addr, op);
            addr += 2;
        }
    }
    // Runs the opcodes at code for exactly `count` instructions.
    int run(std::initializer_list<std::uint16_t> ops, std::uint64_t count) {
        put(code, ops);
        limits.max_instructions = stats.instructions + count;
        // The stop address is odd and can never be a PC, so the limit ends the run.
        return interpret(ctx, mem, 0xFFFFFFFF, limits, &stats);
    }
    float& fr(int i) { return ctx.fr[i]; }
    // Comparing bits tells -0 from 0 and one NaN from another, which comparing floats cannot.
    std::uint32_t fbits(int i) {
        std::uint32_t v;
        std::memcpy(&v, &ctx.fr[i], 4);
        return v;
    }
    void set_fbits(int i, std::uint32_t v) { std::memcpy(&ctx.fr[i], &v, 4); }
};

// ---- Driver: limits, cycles, stop address, delay slots ----

TEST_F(Sh4Interpreter, InstructionLimitStopsBeforeTheNextInstruction) {
    limits.max_instructions = 3;
    put(code, {0x0009, 0x0009, 0x0009, 0x0009});
    EXPECT_EQ(interpret(ctx, mem, 0xFFFFFFFF, limits, &stats), interpret_limit);
    EXPECT_EQ(ctx.pc, code + 6);
    EXPECT_EQ(stats.instructions, 3u);
    EXPECT_EQ(stats.calls, 1u);
    // A further call continues seamlessly.
    limits.max_instructions = 4;
    EXPECT_EQ(interpret(ctx, mem, 0xFFFFFFFF, limits, &stats), interpret_limit);
    EXPECT_EQ(ctx.pc, code + 8);
}

TEST_F(Sh4Interpreter, DelayedBranchAndSlotCountAsTwo) {
    // bra +2 (to code+8); slot nop
    EXPECT_EQ(run({0xA002, 0x0009}, 1), interpret_limit);
    EXPECT_EQ(stats.instructions, 2u);
    EXPECT_EQ(ctx.cycles, 2u);
    EXPECT_EQ(ctx.pc, code + 8);
}

TEST_F(Sh4Interpreter, CyclesOfTakenAndNotTakenConditionalBranches) {
    ctx.t = 1;
    run({0x8901}, 1);  // bt +1: taken
    // A taken branch costs 2 cycles and an untaken one 1. The cycles are not reset in between,
    // hence the total of 3 further down.
    EXPECT_EQ(ctx.cycles, 2u);
    EXPECT_EQ(ctx.pc, code + 6);
    ctx.pc = code;
    ctx.t = 0;
    run({0x8901}, 1);  // not taken
    EXPECT_EQ(ctx.cycles, 3u);
    EXPECT_EQ(ctx.pc, code + 2);
}

TEST_F(Sh4Interpreter, RtsToTheStopAddressReturnsAfterItsSlot) {
    ctx.pr = 0x8C0FFFF0;
    put(code, {0x000B, 0xE005});  // rts; mov #5,r0
    EXPECT_EQ(interpret(ctx, mem, 0x8C0FFFF0, limits, &stats), interpret_reached_stop);
    // The slot was run before the stop took effect, although PR already held the stop address.
    EXPECT_EQ(ctx.r[0], 5u);
}

// The stop address marks where the interpreted function returns to. A call that happens to go
// there must carry on, so the nop at the target runs as the third instruction.
TEST_F(Sh4Interpreter, CallToTheStopAddressDoesNotStop) {
    ctx.r[3] = code + 0x100;
    put(code, {0x430B, 0x0009});  // jsr @r3; nop
    put(code + 0x100, {0x0009});
    limits.max_instructions = 3;
    EXPECT_EQ(interpret(ctx, mem, code + 0x100, limits, &stats), interpret_limit);
    EXPECT_EQ(ctx.pc, code + 0x102);
    EXPECT_EQ(ctx.pr, code + 4);
}

TEST_F(Sh4Interpreter, TakenBranchToTheStopAddressReturns) {
    ctx.t = 1;
    put(code, {0x8901});
    // The target is code + 4 + 1 * 2 = code + 6, so a plain branch stops there just as a return
    // does.
    EXPECT_EQ(interpret(ctx, mem, code + 6, limits, &stats), interpret_reached_stop);
}

TEST_F(Sh4Interpreter, BranchInADelaySlotIsUnimplemented) {
    // A call has set PR to its return address before its slot is found illegal.
    const struct {
        std::uint16_t branch, slot;
        const char* text;
        std::uint32_t pr;
    } cases[] = {
        {0xA002, 0x8901, "unimplemented instruction 0x8901 at 0x8c010002", 0},         // bra; bt
        {0xB002, 0x8B01, "unimplemented instruction 0x8b01 at 0x8c010002", code + 4},  // bsr; bf
        {0x430B, 0xA000, "unimplemented instruction 0xa000 at 0x8c010002", code + 4},  // jsr; bra
        {0x000B, 0x000B, "unimplemented instruction 0x000b at 0x8c010002", 0},         // rts; rts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ctx.pc = code;
        // PR is cleared for each case, so a value left by an earlier call cannot pass for one set
        // by this branch.
        ctx.pr = 0;
        ctx.r[3] = data;
        put(code, {c.branch, c.slot});
        // The message is part of the check, so the exception is caught by hand instead of with
        // EXPECT_THROW.
        try {
            interpret(ctx, mem, 0xFFFFFFFF, limits, &stats);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        // The PC names the slot that failed, not the branch before it.
        EXPECT_EQ(ctx.pc, code + 2);
        EXPECT_EQ(ctx.pr, c.pr);
    }
}

TEST_F(Sh4Interpreter, UndecodedOpcodeIsUnimplemented) {
    put(code, {0x0009, 0xFFFF});
    EXPECT_THROW(interpret(ctx, mem, 0xFFFFFFFF, limits, &stats), std::runtime_error);
    // The PC stays on the opcode that failed, past the nop that was run.
    EXPECT_EQ(ctx.pc, code + 2);
}

TEST_F(Sh4Interpreter, BackwardBranchChecksTheBudgetEveryIterationForwardNever) {
    CountingHooks hooks;
    set_hooks(&hooks);
    // With the deadline at 0 every check calls the hook, since the cycle count is never below it.
    ctx.deadline = 0;
    // The displacement is -3, so the branch at code + 2 goes to code + 2 + 4 - 6 = code.
    put(code, {0x0009, 0xAFFD, 0x0009});  // loop: nop; bra loop; nop
    limits.max_instructions = 1 + 3 * 5;  // the entry check, then five iterations
    interpret(ctx, mem, 0xFFFFFFFF, limits, &stats);
    EXPECT_EQ(hooks.budget_calls, 1 + 5);

    hooks.budget_calls = 0;
    ctx.pc = code + 0x40;
    // Both branches have displacement 0 and land just past their slot, so the six instructions run
    // straight through.
    put(code + 0x40, {0xA000, 0x0009, 0x0009, 0xA000, 0x0009, 0x0009});  // forward bras
    limits.max_instructions = stats.instructions + 6;
    interpret(ctx, mem, 0xFFFFFFFF, limits, &stats);
    EXPECT_EQ(hooks.budget_calls, 1);  // only the one at the start
}

// Translated functions for the hand-over tests.
std::uint32_t seen_pc, seen_pr;
// PR is left alone, which to the interpreter means a normal return to the caller.
void native_fn(GuestContext& ctx, Memory&) {
    seen_pc = ctx.pc;
    seen_pr = ctx.pr;
    ctx.r[1] = 0x1234;
}
void throwing_fn(GuestContext&, Memory&) {
    throw NonLocalReturn{0x8C010300};
}

TEST_F(Sh4Interpreter, CallsAndJumpsGoToTranslatedFunctions) {
    // The table is static, so its rows stay alive after the test that registers them. Its
    // addresses lack the top bit that the calls below use: 0x8C011000 still finds the row for
    // 0x0C011000.
    static const TranslatedFunction table[] = {
        {0x0C011000, native_fn, nullptr, 0, 0x0C011100, nullptr},
        {0x0C011200, throwing_fn, nullptr, 0, 0x0C011300, nullptr},
    };
    register_translated(table, 2);
    limits.call_all = true;
    // bsr to 0x8C011000 (disp (0x1000 - 4) / 2 = 0x7FE); slot nop; then nop.
    put(code, {0xB7FE, 0x0009, 0x0009});
    // The bsr, its slot and the nop after the call make three; the translated function adds
    // nothing to the instruction count.
    limits.max_instructions = 3;
    EXPECT_EQ(interpret(ctx, mem, 0xFFFFFFFF, limits, &stats), interpret_limit);
    // The translated function sees the PC of the call instruction, not its own address, while PR
    // already holds the return address.
    EXPECT_EQ(seen_pc, code);
    EXPECT_EQ(seen_pr, code + 4);
    EXPECT_EQ(ctx.r[1], 0x1234u);
    EXPECT_EQ(ctx.pc, code + 6);
    EXPECT_EQ(stats.native_calls, 1u);

    // jmp to a function start: returns 0 when the function leaves PR at the stop address.
    limits.max_instructions = 0;
    ctx.pc = code + 0x20;
    ctx.pr = 0x8C0FFFF0;
    ctx.r[2] = 0x8C011000;
    put(code + 0x20, {0x422B, 0x0009});
    EXPECT_EQ(interpret(ctx, mem, 0x8C0FFFF0, limits, &stats), interpret_reached_stop);

    // Outside [native_lo, native_hi) without call_all the call stays interpreted.
    limits.call_all = false;
    ctx.pc = code;
    limits.max_instructions = stats.instructions + 2;
    interpret(ctx, mem, 0xFFFFFFFF, limits, &stats);
    EXPECT_EQ(ctx.pc, 0x8C011000u);
    // The count stays at 2, from the bsr and the jmp above, as this call was interpreted.
    EXPECT_EQ(stats.native_calls, 2u);

    // A non-local return passes through unless the limits catch it.
    limits.call_all = true;
    limits.max_instructions = 0;
    ctx.r[2] = 0x8C011200;
    ctx.pc = code + 0x20;
    EXPECT_THROW(interpret(ctx, mem, 0xFFFFFFFF, limits, &stats), NonLocalReturn);
    limits.catch_nonlocal = true;
    ctx.pc = code + 0x20;
    put(0x8C010300, {0x0009});
    // The jmp, its slot and the nop at 0x8C010300, where the caught return resumes, make three.
    limits.max_instructions = stats.instructions + 3;
    EXPECT_EQ(interpret(ctx, mem, 0xFFFFFFFF, limits, &stats), interpret_limit);
    EXPECT_EQ(ctx.pc, 0x8C010302u);
}

TEST_F(Sh4Interpreter, NoTraceWithoutTheSwitch) {
    ::testing::internal::CaptureStderr();
    run({0x0009, 0x0009}, 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// ---- Instruction semantics ----

TEST_F(Sh4Interpreter, PostIncrementLoadKeepsTheValueWhenRnIsRm) {
    guest_write32(mem, data, 0xCAFEF00D);
    ctx.r[1] = data;
    // With one register as both address and target, the loaded value wins and the increment is
    // lost.
    run({0x6116}, 1);  // mov.l @r1+,r1
    EXPECT_EQ(ctx.r[1], 0xCAFEF00Du);
    ctx.pc = code;
    ctx.r[1] = data;
    run({0x6216}, 1);  // mov.l @r1+,r2
    EXPECT_EQ(ctx.r[1], data + 4);
    EXPECT_EQ(ctx.r[2], 0xCAFEF00Du);
}

TEST_F(Sh4Interpreter, PreDecrementStoreOfItsOwnRegisterStoresTheDecrementedValue) {
    ctx.r[15] = data + 16;
    run({0x2FF6}, 1);  // mov.l r15,@-r15
    EXPECT_EQ(ctx.r[15], data + 12);
    EXPECT_EQ(guest_read32(mem, data + 12), data + 12);
}

TEST_F(Sh4Interpreter, MacLWithOneRegisterReadsConsecutiveLongs) {
    guest_write32(mem, data, 3);
    guest_write32(mem, data + 4, 0xFFFFFFFE);  // -2
    ctx.r[1] = data;
    run({0x011F}, 1);  // mac.l @r1+,@r1+
    // Both operands step the same register, so the second is read from data + 4 and r1 ends 8
    // higher.
    EXPECT_EQ(ctx.r[1], data + 8);
    // 3 * -2 = -6, added to an accumulator of 0, fills both halves of the 64-bit result.
    EXPECT_EQ(ctx.macl, 0xFFFFFFFAu);
    EXPECT_EQ(ctx.mach, 0xFFFFFFFFu);
}

TEST_F(Sh4Interpreter, LdcSrSwapsBanksAndForcesABudgetCheck) {
    ctx.sr = 0x500000F0;  // RB clear
    for (int i = 0; i < 8; ++i) ctx.r[i] = i, ctx.r_bank[i] = 100 + i;
    ctx.r[0] = 0x70000000;  // RB set, IMASK lowered to 0
    ctx.r_bank[0] = 100;
    // The value written sets RB, so r0 to r7 trade places with the other bank. The source register
    // moves as well: its old value ends up in r_bank[0].
    run({0x400E}, 1);  // ldc r0,sr
    EXPECT_EQ(ctx.r[0], 100u);
    EXPECT_EQ(ctx.r_bank[0], 0x70000000u);
    EXPECT_EQ(ctx.r[3], 103u);
    // Lowering the mask may let a waiting interrupt in, so the deadline drops to 0 and the next
    // budget check is sure to call the hooks.
    EXPECT_EQ(ctx.deadline, 0u);
    EXPECT_EQ(ctx.sr, 0x70000000u);
}

TEST_F(Sh4Interpreter, StcSrGivesTheGuestVisibleSr) {
    ctx.sr = 0x700000F0;
    ctx.t = 1;
    run({0x0002}, 1);  // stc sr,r0
    // The T bit held in ctx.t is merged into bit 0: 0x700000F0 becomes 0x700000F1.
    EXPECT_EQ(ctx.r[0], 0x700000F1u);
}

// Out-of-range values clamp to the nearest end of the 32-bit range, and a plain C++ cast would be
// undefined for them. Values in range are cut toward zero, so -1.5 gives -1 and 2.75 gives 2.
TEST_F(Sh4Interpreter, FtrcSaturatesAndMapsNanToTheMinimum) {
    struct Case {
        float in;
        std::uint32_t out;
    };
    const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0x80000000u},
                          {3.0e9f, 0x7FFFFFFFu},
                          {-3.0e9f, 0x80000000u},
                          {-1.5f, 0xFFFFFFFFu},
                          {2.75f, 2u}};
    for (const Case& c : cases) {
        ctx.pc = code;
        fr(3) = c.in;
        run({0xF33D}, 1);  // ftrc fr3,fpul
        EXPECT_EQ(ctx.fpul, c.out) << c.in;
    }
}

TEST_F(Sh4Interpreter, FloatCompareWithNanIsFalse) {
    fr(1) = std::numeric_limits<float>::quiet_NaN();
    fr(2) = 1.0f;
    // T starts at 1, so the comparison has to clear it actively; leaving it untouched would fail.
    ctx.t = 1;
    run({0xF215}, 1);  // fcmp/gt fr1,fr2
    EXPECT_EQ(ctx.t, 0u);
    ctx.t = 1;
    ctx.pc = code;
    run({0xF214}, 1);  // fcmp/eq fr1,fr2
    EXPECT_EQ(ctx.t, 0u);
}

TEST_F(Sh4Interpreter, SixtyFourBitMovesUseRegisterPairs) {
    ctx.fpscr = fpscr_sz;
    std::memcpy(&ctx.xf[0], "\x01\x00\x00\x00\x02\x00\x00\x00", 8);
    // With SZ set, an odd register number names a pair in the other bank: 3 is xd2, held in xf[2]
    // and xf[3].
    run({0xF31C}, 1);  // fmov xd0,xd2 (fr1 -> fr3 names the XF pairs)
    EXPECT_EQ(std::memcmp(&ctx.xf[2], &ctx.xf[0], 8), 0);

    guest_write32(mem, data, 0x11111111);
    guest_write32(mem, data + 4, 0x22222222);
    ctx.r[4] = data;
    ctx.pc = code;
    run({0xF249}, 1);  // fmov @r4+,dr2
    EXPECT_EQ(fbits(2), 0x11111111u);
    EXPECT_EQ(fbits(3), 0x22222222u);
    // The address moves by 8, the size of the pair, not by 4.
    EXPECT_EQ(ctx.r[4], data + 8);

    // A 64-bit store puts the even register at the lower address.
    ctx.r[5] = data + 0x20;
    ctx.pc = code;
    run({0xF52A}, 1);  // fmov dr2,@r5
    EXPECT_EQ(guest_read32(mem, data + 0x20), 0x11111111u);
    EXPECT_EQ(guest_read32(mem, data + 0x24), 0x22222222u);
}

// In a double the sign is the top bit of the high word, held in the even register. The top bit of
// fr3 belongs to the fraction and must survive.
TEST_F(Sh4Interpreter, FabsWithPrClearsOnlyTheHighWordsSign) {
    ctx.fpscr = fpscr_pr;
    set_fbits(2, 0xC0000000);
    set_fbits(3, 0x80000001);
    run({0xF25D}, 1);  // fabs dr2
    EXPECT_EQ(fbits(2), 0x40000000u);
    EXPECT_EQ(fbits(3), 0x80000001u);
}

TEST_F(Sh4Interpreter, DoublePrecisionArithmeticUsesPairs) {
    // The setter is used here because real arithmetic follows, and it has to run under the mode
    // FPSCR asks for.
    set_fpscr(ctx, fpscr_pr);
    const double a = 1.0 / 3.0, b = 2.5;
    std::uint64_t ba, bb;
    std::memcpy(&ba, &a, 8);
    std::memcpy(&bb, &b, 8);
    // The even register takes the high word and the odd one the low word, whatever the host's byte
    // order.
    set_fbits(4, static_cast<std::uint32_t>(ba >> 32));
    set_fbits(5, static_cast<std::uint32_t>(ba));
    set_fbits(6, static_cast<std::uint32_t>(bb >> 32));
    set_fbits(7, static_cast<std::uint32_t>(bb));
    run({0xF462}, 1);  // fmul dr6,dr4
    const std::uint64_t r = (static_cast<std::uint64_t>(fbits(4)) << 32) | fbits(5);
    double d;
    std::memcpy(&d, &r, 8);
    EXPECT_EQ(d, a * b);
}

// FIPR FV0,FV4 sums the products in double precision, left to right, rounding once: the
// single-precision sum, another order or a rounding per step all give another result.
TEST_F(Sh4Interpreter, FiprSumsInDoubleLeftToRightAndRoundsOnce) {
    // In single precision 1 + 1e-8 is just 1, so the first case would give 0. In the next two the
    // 1 is lost beside 1e20 even in double precision, giving 0, where adding the large terms first
    // would give 1. The last adds up to -15.
    struct Case {
        const char* name;
        float a[4], b[4], want;
    } cases[] = {
        {"small term survives", {1, 1e-8f, -1, 0}, {1, 1, 1, 1}, 1e-8f},
        {"left to right", {1e20f, 1, -1e20f, 0}, {1, 1, 1, 1}, 0.0f},
        {"first sum first", {1, 1e20f, -1e20f, 0}, {1, 1, 1, 1}, 0.0f},
        {"products", {1, 2, 3, 4}, {0.5f, -0.5f, -1.5f, -2.5f}, 0.5f - 1.0f - 4.5f - 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx.pc = code;
        for (int i = 0; i < 4; ++i) fr(i) = c.a[i], fr(4 + i) = c.b[i];
        run({0xF4ED}, 1);  // fipr fv0,fv4
        // The result replaces the last element of the second vector; the other seven registers
        // must stay as they were.
        EXPECT_EQ(fr(7), c.want);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(fr(4 + i), c.b[i]) << i;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(fr(i), c.a[i]) << i;
    }
}

// FTRV XMTRX,FV8: result i = sum over j of XF(i + 4j) x FR(8 + j), from the old vector, in
// double precision rounded once. The matrix is not symmetric, so its transpose gives other
// results; then a row keeps a term that single precision would lose.
TEST_F(Sh4Interpreter, FtrvMultipliesByColumnsInDoubleAndRoundsOnce) {
    for (int k = 0; k < 16; ++k) ctx.xf[k] = static_cast<float>(k + 1);
    for (int j = 0; j < 4; ++j) fr(8 + j) = std::pow(10.0f, static_cast<float>(j));
    run({0xF9FD}, 1);  // ftrv xmtrx,fv8
    // The vector is 1, 10, 100, 1000, so each product can be read off. The first result is 1 + 5 *
    // 10 + 9 * 100 + 13 * 1000 = 13951; the transposed matrix would give 4321.
    const float want[4] = {13951, 15062, 16173, 17284};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fr(8 + i), want[i]) << i;

    // These four elements feed the last result: 1 + 1e-8 - 1 + 0 keeps the small term only in
    // double precision.
    ctx.xf[3] = 1.0f, ctx.xf[7] = 1e-8f, ctx.xf[11] = -1.0f, ctx.xf[15] = 0.0f;
    for (int j = 0; j < 4; ++j) fr(8 + j) = 1.0f;
    ctx.pc = code;
    run({0xF9FD}, 1);
    EXPECT_EQ(fr(11), 1e-8f);
}

TEST_F(Sh4Interpreter, FscaReadsTheTable) {
    // The low 16 bits are the angle, with 0x10000 as a full turn. So 0x4000 is a quarter turn, and
    // the bit above it must be ignored.
    ctx.fpul = 0x00014000;
    run({0xF2FD}, 1);  // fsca fpul,dr2
    EXPECT_EQ(fr(2), 1.0f);
    // The sine goes to the even register and the cosine to the odd one. The cosine here is
    // negative zero, which a float comparison could not tell from zero, so the bits are compared.
    EXPECT_EQ(fbits(3), 0x80000000u);
}

// Store queues lie at 0xE0000000 to 0xE3FFFFFF. A prefetch elsewhere has no effect a program could
// see in its registers or data, so the interpreter keeps it from the memory object.
TEST_F(Sh4Interpreter, PrefReachesTheMemoryOnlyForStoreQueues) {
    struct PrefMemory : testing::FlatMemory {
        std::uint32_t last = 0;
        void prefetch(std::uint32_t addr) override { last = addr; }
    } pm;
    // The fixture's helpers write to its own memory, so the opcode is placed in this one directly.
    guest_write16(pm, code, 0x0083);  // pref @r0
    ctx.r[0] = 0x8C000000;
    limits.max_instructions = 1;
    interpret(ctx, pm, 0xFFFFFFFF, limits, &stats);
    EXPECT_EQ(pm.last, 0u);
    ctx.pc = code;
    ctx.r[0] = 0xE0000020;
    // The limit is 2 because the first prefetch already counts in the shared statistics.
    limits.max_instructions = 2;
    interpret(ctx, pm, 0xFFFFFFFF, limits, &stats);
    EXPECT_EQ(pm.last, 0xE0000020u);
}

// With the deadline at its maximum nothing is due that could end the sleep, so it is reported as
// an error instead of skipping ahead for ever.
TEST_F(Sh4Interpreter, SleepAndLdtlbWithoutAnEventAreUnimplemented) {
    put(code, {0x001B});
    try {
        interpret(ctx, mem, 0xFFFFFFFF, limits, &stats);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unimplemented instruction 0x001b at 0x8c010000");
    }
    ctx.pc = code;
    put(code, {0x0038});
    try {
        interpret(ctx, mem, 0xFFFFFFFF, limits, &stats);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unimplemented instruction 0x0038 at 0x8c010000");
    }
}

TEST_F(Sh4Interpreter, SleepSkipsToTheDeadline) {
    CountingHooks hooks;
    // The hook must move the deadline away, otherwise the next check would call it again and spoil
    // the count.
    hooks.next_deadline = ~std::uint64_t{0};
    set_hooks(&hooks);
    ctx.deadline = 500;
    run({0x001B, 0x0009}, 2);
    EXPECT_EQ(hooks.budget_calls, 1);
    // An interrupt taken in sleep returns to the instruction after the SLEEP.
    EXPECT_EQ(hooks.budget_pc, code + 2);
    EXPECT_EQ(ctx.cycles, 501u);  // the deadline, then the nop
    EXPECT_EQ(ctx.pc, code + 4);
}

TEST_F(Sh4Interpreter, TrapaRunsTheHooksWithThePcAtTheTrapa) {
    CountingHooks hooks;
    hooks.next_deadline = ~std::uint64_t{0};
    set_hooks(&hooks);
    run({0x0009, 0xC320, 0x0009}, 3);
    EXPECT_EQ(hooks.trapa_calls, 1);
    // The hook sees the PC of the trapa itself, not of the instruction after it. Execution then
    // carries on behind it, since this hook leaves the PC alone.
    EXPECT_EQ(hooks.trapa_pc, code + 2);
    EXPECT_EQ(hooks.trapa_imm, 0x20u);
    EXPECT_EQ(ctx.pc, code + 6);
}

TEST_F(Sh4Interpreter, TrapaWithoutHooksIsTheBareHarnessError) {
    put(code, {0xC313});
    EXPECT_THROW(interpret(ctx, mem, 0xFFFFFFFF, limits, &stats), std::runtime_error);
}

TEST_F(Sh4Interpreter, ArithmeticFlags) {
    struct Case {
        std::uint16_t op;  // always with n = 2, m = 1
        std::uint32_t rn, rm, t_in;
        std::uint32_t result, t_out;
    };
    // Shift counts of -32 have their low five bits clear, so masking alone would shift by 0; the
    // arithmetic shift must fill with the sign and the logical one give 0. In the rotcr row 3
    // becomes 1 with the old T put in at the top, 0x80000001, and the bit pushed out becomes the
    // new T. For cmp/str one equal byte is enough: both values have 0x34 in the second place.
    const Case cases[] = {
        {0x321E, 0xFFFFFFFF, 0, 1, 0, 1},                    // addc carry through
        {0x321E, 1, 2, 1, 4, 0},                             // addc
        {0x321F, 0x7FFFFFFF, 1, 0, 0x80000000, 1},           // addv overflow
        {0x321A, 0, 0, 1, 0xFFFFFFFF, 1},                    // subc borrow
        {0x321B, 0x80000000, 1, 0, 0x7FFFFFFF, 1},           // subv overflow
        {0x4225, 3, 0, 1, 0x80000001, 1},                    // rotcr
        {0x4224, 0x80000000, 0, 0, 0, 1},                    // rotcl
        {0x4221, 0x80000001, 0, 0, 0xC0000000, 1},           // shar
        {0x4210, 1, 0, 0, 0, 1},                             // dt
        {0x621A, 0, 1, 0, 0xFFFFFFFF, 1},                    // negc
        {0x6218, 0, 0x11223344, 0, 0x11224433, 0},           // swap.b
        {0x221D, 0x11112222, 0x33334444, 0, 0x44441111, 0},  // xtrct
        {0x421C, 0x80000000, 0xFFFFFFE0, 0, 0xFFFFFFFF, 0},  // shad by -32
        {0x421D, 0x80000000, 0xFFFFFFE0, 0, 0, 0},           // shld by -32
        {0x221C, 0x12345678, 0xAB34CDEF, 0, 0x12345678, 1},  // cmp/str
    };
    for (const Case& c : cases) {
        ctx.pc = code;
        ctx.r[2] = c.rn;
        ctx.r[1] = c.rm;
        ctx.t = c.t_in;
        run({c.op}, 1);
        EXPECT_EQ(ctx.r[2], c.result) << std::hex << c.op;
        EXPECT_EQ(ctx.t, c.t_out) << std::hex << c.op;
    }
}

TEST_F(Sh4Interpreter, MovesWithDisplacementsAndGbr) {
    ctx.gbr = data;
    ctx.r[0] = 0xFFFFFF80;
    run({0xC002}, 1);  // mov.b r0,@(2,gbr)
    // The low byte alone is stored, so 0xFFFFFF80 leaves 0x80 in memory.
    EXPECT_EQ(guest_read8(mem, data + 2), 0x80u);
    ctx.pc = code;
    run({0xC402}, 1);  // mov.b @(2,gbr),r0 sign-extends
    EXPECT_EQ(ctx.r[0], 0xFFFFFF80u);
    ctx.pc = code;
    ctx.r[3] = data;
    ctx.r[0] = 0x1234;
    run({0x8133}, 1);  // mov.w r0,@(6,r3)
    EXPECT_EQ(guest_read16(mem, data + 6), 0x1234u);
    // mova and mov.l @(disp,PC) use the instruction's own address rounded down to 4.
    ctx.pc = code + 2;
    // The mova at code + 2 rounds down to code and adds 4 + 1 * 4, giving code + 8. The load at
    // code + 4 is aligned already and reads code + 4 + 4 + 4 = code + 12.
    put(code + 2, {0xC701, 0xD101});
    limits.max_instructions = stats.instructions + 2;
    guest_write32(mem, code + 12, 0xA5A5A5A5);
    interpret(ctx, mem, 0xFFFFFFFF, limits, &stats);
    EXPECT_EQ(ctx.r[0], code + 8);
    EXPECT_EQ(ctx.r[1], 0xA5A5A5A5u);
}

TEST_F(Sh4Interpreter, LogicOnGbrBytes) {
    ctx.gbr = data;
    ctx.r[0] = 5;
    guest_write8(mem, data + 5, 0x0F);
    // The byte is at gbr + r0. It goes from 0x0F to 0xFF with the or, then to 0x3C with the and.
    // The test against 0x40 finds no common bit and sets T without writing.
    run({0xCFF0, 0xCD3C, 0xCC40}, 3);  // or.b #240; and.b #60; tst.b #64
    EXPECT_EQ(guest_read8(mem, data + 5), 0x3Cu);
    EXPECT_EQ(ctx.t, 1u);
    ctx.pc = code;
    ctx.r[0] = data + 5;
    // T reports whether the byte was zero before, so 0x3C gives 0. Bit 7 is then set in any case:
    // 0x3C becomes 0xBC.
    run({0x401B}, 1);  // tas.b @r0
    EXPECT_EQ(ctx.t, 0u);
    EXPECT_EQ(guest_read8(mem, data + 5), 0xBCu);
}

TEST(Sh4Replay, RecordStartsEmptyAndIsInstalledProcessWide) {
    testing::FlatMemory mem;
    GuestContext ctx{};
    // Creating the record does not install it; replay_harness() stays null until the setter is
    // called.
    ReplayHarness harness(ctx, mem);
    EXPECT_EQ(harness.interrupts, nullptr);
    EXPECT_TRUE(harness.only.empty());
    EXPECT_FALSE(harness.self_check);
    EXPECT_EQ(harness.compared + harness.skipped_device_writes + harness.skipped_interrupts +
                  harness.skipped_nonlocal + harness.skipped_too_long + harness.fp_mode_calls,
              0u);
    EXPECT_TRUE(harness.disagreements.empty());
    EXPECT_EQ(&harness.ctx, &ctx);
    EXPECT_EQ(replay_harness(), nullptr);
    set_replay_harness(&harness);
    EXPECT_EQ(replay_harness(), &harness);
    // The record is a local, so the process-wide pointer has to be cleared before it goes out of
    // scope.
    set_replay_harness(nullptr);
    EXPECT_EQ(replay_harness(), nullptr);
}

}  // namespace
}  // namespace korvid::sh4
