/*
 * Runs a guest program from disk inside a complete System and checks the interrupts it takes.
 * SetUp copies the image into main RAM; call() then passes a mode, a count and a period in r4 to
 * r6 and runs until the routine returns, leaving its counts in r0 and r1. The test parameter
 * chooses between run_guest and interpreting the whole program, and both must give the same counts
 * and timing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/core/system.h"

namespace korvid {
namespace {

constexpr std::uint32_t load_address = 0x8C010000;
constexpr std::uint32_t return_address = 0x8C000100;  // the caller's PR; never executed
// SH-4 interrupts enter at VBR + 0x600, so the program's VBR is load_address + 0x1000.
constexpr std::uint32_t handler_address = load_address + 0x1600;
// Values for r4; 0 selects plain counting of VBlanks.
constexpr std::uint32_t mode_tmu0 = 1;
constexpr std::uint32_t mode_sleep = 2;
constexpr std::uint32_t mode_unacknowledged = 4;
// In CPU cycles, the unit of ctx.cycles. A field of 263 lines is 3,342,993 cycles.
constexpr std::uint64_t line = 12711;
constexpr std::uint64_t field = 263 * line;

std::vector<std::uint8_t> read_program(const char* name) {
    std::string path = std::string(KORVID_GUEST_DIR) + "/" + name;
    std::vector<std::uint8_t> bytes;
    // A file that cannot be opened gives an empty vector, which SetUp turns into a fatal failure
    // so the test body never runs.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

class GuestIrqTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::vector<std::uint8_t> image = read_program("console_core_irq_count.bin");
        ASSERT_FALSE(image.empty()) << "guest program missing";
        // The mask turns the guest address into an offset in main RAM: 0x8C010000 becomes
        // 0x010000.
        std::copy(image.begin(), image.end(), system.memory.main_ram + (load_address & 0xFFFFFF));
        system.install();
        system.interpret_all = GetParam();
    }

    // Calls the routine as a function with r4-r6 and returns when it returns.
    void call(std::uint32_t mode, std::uint32_t count, std::uint32_t period = 0) {
        sh4::GuestContext& ctx = system.ctx;
        ctx.r[4] = mode;
        ctx.r[5] = count;
        ctx.r[6] = period;
        // The routine's own return jumps here, and interpret() is given the same address as its
        // stopping point.
        ctx.pr = return_address;
        if (system.interpret_all) {
            ctx.pc = load_address;
            sh4::InterpretLimits limits;
            limits.native_lo = 0x8C001000;
            limits.native_hi = 0x8C00100C;
            EXPECT_EQ(sh4::interpret(ctx, system.memory, return_address, limits, nullptr), 0);
        } else {
            sh4::run_guest(ctx, system.memory, load_address);
        }
    }

    System system;
};

TEST_P(GuestIrqTest, VBlankHandlerCountsThreeFields) {
    call(0, 3);
    const sh4::GuestContext& ctx = system.ctx;
    EXPECT_EQ(ctx.r[0], 3u);
    EXPECT_EQ(ctx.r[1], 0u);
    EXPECT_EQ(system.interrupts, 3u);
    EXPECT_EQ(system.nesting, 0u);
    EXPECT_EQ(system.max_nesting, 1u);
    // The third VBlank-in comes on line 260 of the third field.
    std::uint64_t third = 2 * field + 260 * line;
    EXPECT_GE(ctx.cycles, third);
    // The 1000 cycles leave room for the last handler and the return, but not for another line.
    EXPECT_LT(ctx.cycles, third + 1000);
    EXPECT_EQ(system.spg.frame_count, 2u);
    EXPECT_EQ(system.memory.intevt, 0x320u);
    EXPECT_EQ(system.holly_intc.istnrm & (1u << holly::irq::vblank_in), 0u);
    EXPECT_EQ(system.memory.faults.total, 0u);
    if (!system.interpret_all) {
        // One call of the routine and one handler entry per interrupt. The list is checked only
        // when calls go through run_guest.
        EXPECT_EQ(system.untranslated_targets.report(), "0x8c010000 r4 x1\n0x8c011600 r4 x3\n");
    }
}

TEST_P(GuestIrqTest, SleepingUntilVBlankCountsTheSame) {
    call(mode_sleep, 4);
    EXPECT_EQ(system.ctx.r[0], 4u);
    EXPECT_EQ(system.interrupts, 4u);
    std::uint64_t fourth = 3 * field + 260 * line;
    EXPECT_GE(system.ctx.cycles, fourth);
    EXPECT_LT(system.ctx.cycles, fourth + 1000);
}

TEST_P(GuestIrqTest, Tmu0UnderflowsInterruptAtTheirPeriod) {
    call(mode_tmu0, 5, 999);  // 1000 counts of 16 cycles
    const sh4::GuestContext& ctx = system.ctx;
    EXPECT_EQ(ctx.r[0], 0u);
    EXPECT_EQ(ctx.r[1], 5u);
    EXPECT_EQ(system.interrupts, 5u);
    EXPECT_EQ(system.memory.intevt, 0x400u);
    // The timer reloads with 999 and so takes 1000 counts: 1000 * 16 = 16000 cycles per underflow,
    // 80000 for five.
    EXPECT_GE(ctx.cycles, 5 * 16000u);
    EXPECT_LT(ctx.cycles, 5 * 16000u + 1000);
    EXPECT_EQ(system.tmu.tstr, 0u);
    EXPECT_EQ(system.intc.pending_mask, 0u);
    EXPECT_EQ(handler_address, 0x8C011600u);
}

// The handler unblocks interrupts while VBlank-in is still raised: each budget check inside it
// enters it again, until the run ends with a fault rather than a host stack overflow.
TEST_P(GuestIrqTest, AHandlerThatNeverAcknowledgesEndsTheRunAtTheNestingLimit) {
    try {
        call(mode_unacknowledged, 1);
        ADD_FAILURE() << "the run did not end";
    } catch (const std::runtime_error& e) {
        // A result of 0 from rfind with position 0 means the text starts with this prefix. The
        // last two digits of the pc are left open, as the interrupt may strike anywhere in that
        // part of the handler.
        EXPECT_EQ(std::string(e.what()).rfind("interrupt 0x320 (IRL level 6) at pc 0x8c0116", 0),
                  0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("nested deeper than 64 handlers"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(system.max_nesting, System::max_handler_nesting);
    EXPECT_EQ(system.interrupts, 64u);
    // The exception must unwind every level: the depth returns to 0 and both stacks of saved
    // registers are empty.
    EXPECT_EQ(system.nesting, 0u);
    EXPECT_TRUE(system.saved_spc.empty());
    EXPECT_TRUE(system.saved_r15.empty());
}

INSTANTIATE_TEST_SUITE_P(HandlerPath, GuestIrqTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("InterpretAll")
                                               : std::string("UntranslatedCalls");
                         });

}  // namespace
}  // namespace korvid
