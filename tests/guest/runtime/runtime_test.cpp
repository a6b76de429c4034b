/*
 * Drives the runtime entry points that translated code uses to call, resume, trap, return and
 * check its cycle budget. The BareHarness tests run without hooks, where such events end in an
 * error text or a simple built-in behaviour; other tests install a TestHooks object and compare
 * its event log. The run_guest tests follow control through non-local returns, which travel as
 * exceptions to a loop that resumes at the target until the guest returns to its entry pr. The
 * final test reads a trace file written by a child process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "fake_memory.h"
#include "guest/runtime/registry.h"
#include "guest/runtime/runtime.h"
#include "test_hooks.h"

namespace korvid::sh4 {
namespace {

using testing::FakeMemory;
using testing::TestHooks;
using Event = TestHooks::Event;

template <uint32_t N>
void entry(GuestContext& ctx, Memory&) {
    ctx.r[0] = N;
}
template <uint32_t N>
void resume(GuestContext& ctx, Memory&, uint32_t pc) {
    // Both templates leave N in r0, but only resume writes r1, so r1 tells a resumption from a
    // call at the start.
    ctx.r[0] = N;
    ctx.r[1] = pc;
}

// Only std::runtime_error is turned into text; another exception type escapes and fails the test.
// The fallback string marks a call that returned normally.
std::string error_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

// The runtime's addresses for these tests lie at 0x0C700000 and up.
class BareHarness : public ::testing::Test {
protected:
    void SetUp() override {
        // Hooks left installed by another test would receive the calls meant to fail here. A fatal
        // assertion in SetUp also keeps the test body from running.
        ASSERT_EQ(get_hooks(), nullptr);
        ctx.pc = 0x0C001234;
    }
    bool context_unchanged(const GuestContext& before) const {
        return std::memcmp(&before, &ctx, sizeof ctx) == 0;
    }
    GuestContext ctx{};
    FakeMemory mem;
};

TEST_F(BareHarness, FailureTexts) {
    // One snapshot serves the first three failures, since each must leave the context untouched.
    // The last, an unimplemented instruction, does store its address in pc.
    GuestContext before = ctx;
    EXPECT_EQ(error_text([&] { call_guest(ctx, mem, 0x8C7F0000); }),
              "untranslated call target 0x8c7f0000 from pc 0x0c001234");
    EXPECT_TRUE(context_unchanged(before));
    EXPECT_EQ(error_text([&] { guest_trapa(ctx, mem, 0x13); }),
              "TRAPA #19 at 0x0c001234 (no exception model in the bare harness)");
    EXPECT_TRUE(context_unchanged(before));
    EXPECT_EQ(error_text([&] { resume_untranslated(ctx, mem, 0xAC7F0002); }),
              "cannot resume translated code at 0xac7f0002");
    EXPECT_TRUE(context_unchanged(before));
    EXPECT_EQ(error_text([&] { unimplemented_instruction(ctx, 0xFFFF, 0x8C010000); }),
              "unimplemented instruction 0xffff at 0x8c010000");
    EXPECT_EQ(ctx.pc, 0x8C010000u);
}

TEST_F(BareHarness, BudgetCallTurnsFurtherChecksOff) {
    budget_exhausted(ctx, mem);
    // No cycle count can pass the largest 64-bit value, so the harness runs on without a budget.
    EXPECT_EQ(ctx.deadline, ~uint64_t{0});
}

TEST_F(BareHarness, RteInstallsSsrAndSpc) {
    // SR starts with the bank bit set and SSR has it clear, so the return must swap register
    // banks: r2 receives r_bank[2], which is 0x52. T is also kept apart in ctx.t and has to be
    // taken from bit 0 of SSR.
    for (uint32_t i = 0; i < 8; ++i) ctx.r_bank[i] = 0x50 + i;
    ctx.sr = sr_md | sr_bl | sr_rb;
    ctx.ssr = sr_md | 0x31;  // other bank, IMASK 3, T set
    ctx.spc = 0x8C0100A0;
    ctx.deadline = 500;
    EXPECT_FALSE(guest_rte(ctx, mem));
    EXPECT_EQ(ctx.pc, 0x8C0100A0u);
    EXPECT_EQ(ctx.sr, sr_md | 0x31);
    EXPECT_EQ(ctx.t, 1u);
    EXPECT_EQ(ctx.r[2], 0x52u);
    // A deadline of 0 makes the next budget check due whatever the cycle count.
    EXPECT_EQ(ctx.deadline, 0u);
}

// The target must reach both the exception and ctx.pc. FAIL() catches the case where the call
// returns instead of throwing.
TEST_F(BareHarness, NonLocalReturnCarriesTheTarget) {
    try {
        nonlocal_return(ctx, mem, 0x8C010204);
        FAIL();
    } catch (const NonLocalReturn& nl) {
        EXPECT_EQ(nl.pc, 0x8C010204u);
    }
    EXPECT_EQ(ctx.pc, 0x8C010204u);
}

TEST(Runtime, CallInsideAFunctionResumesItThere) {
    const TranslatedFunction table[] = {{0x0C700000, entry<1>, nullptr, 0, 0x0C700040, resume<1>}};
    register_translated(table, 1);
    GuestContext ctx{};
    FakeMemory mem;
    // 0x8C700010 is no function's start, so the call falls back to the function containing it. The
    // pc is passed on unmasked, with its 0x8C mirror intact.
    call_guest(ctx, mem, 0x8C700010);
    EXPECT_EQ(ctx.r[1], 0x8C700010u);
    EXPECT_EQ(ctx.pc, 0x8C700010u);
    // resume<1> has left 1 in r0, the same value entry<1> writes, so without clearing it a call
    // that ran nothing would pass.
    ctx.r[0] = 0;
    call_guest(ctx, mem, 0x8C700000);
    EXPECT_EQ(ctx.r[0], 1u);
}

TEST(Runtime, InterpretedRangeGoesToTheHooksEvenInsideTranslatedCode) {
    const TranslatedFunction table[] = {{0x0C701000, entry<2>, nullptr, 0, 0x0C701040, resume<2>}};
    register_translated(table, 1);
    TestHooks hooks;
    GuestContext ctx{};
    FakeMemory mem;
    // The range covers the whole function, so its start and an inner address both go to the hooks,
    // as 'c' for calls and 'u' for the resumption. r0 staying 0 shows that no translated body ran.
    set_interpret_range(0x0C701000, 0x0C701040);
    call_guest(ctx, mem, 0x8C701000);
    call_guest(ctx, mem, 0x8C701010);
    resume_guest(ctx, mem, 0x8C701010);
    // Emptied before the checks because the range is process-wide and would affect later tests.
    set_interpret_range(0, 0);
    const std::vector<Event> expected = {{'c', 0x8C701000}, {'c', 0x8C701010}, {'u', 0x8C701010}};
    EXPECT_EQ(hooks.events, expected);
    EXPECT_EQ(ctx.r[0], 0u);
    EXPECT_EQ(ctx.pc, 0x8C701010u);
}

TEST(Runtime, ForwardsToTheHooks) {
    TestHooks hooks;
    hooks.budget_step = 100;
    GuestContext ctx{};
    FakeMemory mem;
    ctx.cycles = 50;
    ctx.pc = 0x8C000010;
    budget_exhausted(ctx, mem);
    // The new deadline counts from the current cycles: 50 + 100 = 150.
    EXPECT_EQ(ctx.deadline, 150u);
    guest_trapa(ctx, mem, 0x21);
    call_guest(ctx, mem, 0x8C7FF000);
    resume_untranslated(ctx, mem, 0x8C7FF002);
    const std::vector<Event> expected = {
        {'b', 0x8C000010}, {'t', 0x21}, {'c', 0x8C7FF000}, {'u', 0x8C7FF002}};
    EXPECT_EQ(hooks.events, expected);
}

TEST(Runtime, RteAnswersWhetherAHandlerWasRunningBeforeIt) {
    TestHooks hooks;
    GuestContext ctx{};
    FakeMemory mem;
    ctx.spc = 0x8C000100;
    hooks.interrupt_running = true;
    // The first return ends the running handler, so the state has to be read before that happens.
    // The second call then finds no handler and answers false.
    EXPECT_TRUE(guest_rte(ctx, mem));
    EXPECT_FALSE(hooks.interrupt_running);
    EXPECT_FALSE(guest_rte(ctx, mem));
    EXPECT_EQ(ctx.pc, 0x8C000100u);
}

TEST(Runtime, BudgetCheckStoresPcOnlyWhenDue) {
    TestHooks hooks;
    hooks.budget_step = 10;
    GuestContext ctx{};
    FakeMemory mem;
    ctx.cycles = 5;
    ctx.deadline = 6;
    ctx.pc = 1;
    // With 5 cycles against a deadline of 6 nothing is due and pc keeps its marker value 1.
    // Reaching the deadline exactly is enough: at 6 the pc is stored and the deadline moves to 6 +
    // 10 = 16.
    budget_check(ctx, mem, 0x0C010000);
    EXPECT_EQ(ctx.pc, 1u);
    ctx.cycles = 6;
    budget_check(ctx, mem, 0x0C010000);
    EXPECT_EQ(ctx.pc, 0x0C010000u);
    EXPECT_EQ(ctx.deadline, 16u);
}

void returns_normally(GuestContext& ctx, Memory&) {
    ++ctx.r[5];
}
void leaves_to_caller(GuestContext& ctx, Memory& mem) {
    nonlocal_return(ctx, mem, ctx.pr);
}

TEST(RunGuest, ReturnsOnceWhenTheEntryReturns) {
    const TranslatedFunction table[] = {
        {0x0C702000, returns_normally, nullptr, 0, 0x0C702010, nullptr},
        {0x0C702100, leaves_to_caller, nullptr, 0, 0x0C702110, nullptr},
    };
    register_translated(table, 2);
    GuestContext ctx{};
    FakeMemory mem;
    run_guest(ctx, mem, 0x8C702000);
    // The counter would show 2 if the loop entered the function again after its normal return.
    EXPECT_EQ(ctx.r[5], 1u);
    // A non-local return straight to the entry PR ends the run at once.
    ctx.pr = 0x8C000400;
    // No function is registered at 0x8C000400, so run_guest must recognise the entry pr before
    // trying to resume there.
    run_guest(ctx, mem, 0x8C702100);
    EXPECT_EQ(ctx.pc, 0x8C000400u);
}

// f1 leaves for an inner label of f2, which leaves again for one of f3; f3 returns to a pr
// inside f2, and f2 finally returns to the entry pr.
void first_leaves(GuestContext& ctx, Memory& mem) {
    nonlocal_return(ctx, mem, 0x0C703104);
}
void second_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    // Each resumption appends a decimal digit to r6, 2 here and 3 in third_resume, so the final
    // value spells out the order.
    ctx.r[6] = ctx.r[6] * 10 + 2;
    if (pc == 0x0C703104) nonlocal_return(ctx, mem, 0x0C703204);
    // third_resume overwrites pr, so the entry value is restored from r3, where the test saved it.
    // Without this the loop would not see the run as finished.
    ctx.pr = ctx.r[3];
}
void third_resume(GuestContext& ctx, Memory&, uint32_t) {
    ctx.r[6] = ctx.r[6] * 10 + 3;
    // Returning normally with a pr other than the entry one also keeps the loop going, here at
    // 0x0C703108.
    ctx.pr = 0x0C703108;
}

TEST(RunGuest, NonLocalReturnsWhileResumingLandInTheSameLoop) {
    const TranslatedFunction table[] = {
        {0x0C703000, first_leaves, nullptr, 0, 0x0C703010, nullptr},
        {0x0C703100, entry<3>, nullptr, 0, 0x0C703110, second_resume},
        {0x0C703200, entry<4>, nullptr, 0, 0x0C703210, third_resume},
    };
    register_translated(table, 3);
    GuestContext ctx{};
    FakeMemory mem;
    ctx.pr = 0x8C000400;
    ctx.r[3] = ctx.pr;
    run_guest(ctx, mem, 0x8C703000);
    // The path is 0x0C703104 (r6 = 2), 0x0C703204 (23), then 0x0C703108 (232). The last of these
    // stays in pc, because the final return only restores pr.
    EXPECT_EQ(ctx.r[6], 232u);
    EXPECT_EQ(ctx.pr, 0x8C000400u);
    EXPECT_EQ(ctx.pc, 0x0C703108u);
}

TEST(RunGuest, ErrorsPassThrough) {
    GuestContext ctx{};
    FakeMemory mem;
    // With no hooks and no function at this address the call throws, and the loop must let errors
    // other than a non-local return through.
    EXPECT_THROW(run_guest(ctx, mem, 0x8C7FE000), std::runtime_error);
}

TEST(TraceReturn, WritesOneLinePerCall) {
    const std::string path = ::testing::TempDir() + "korvid_trace_returns.txt";
    // Clears a leftover from an earlier run, so that the lines read below can only come from this
    // one.
    std::remove(path.c_str());
    // The threadsafe style starts the test binary again for the child instead of only forking, so
    // a trace file already opened in this process is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The trace file is opened once per process, so the calls run in a fresh one.
    EXPECT_EXIT(
        {
            setenv("KORVID_TRACE_RETURNS", path.c_str(), 1);
            GuestContext ctx{};
            FakeMemory mem;
            for (uint32_t i = 0; i < 16; ++i) ctx.r[i] = i * 0x11111111u;
            ctx.pr = 0x8C0100AA;
            ctx.sr = sr_md | sr_rb | 0xF0;
            ctx.t = 1;
            trace_return(ctx, mem, 0x8C010048);
            ctx.t = 0;
            trace_return(ctx, mem, 0x0C010002);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(path);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    // The fields are pc, r0 to r15, pr and sr. T is merged into sr from ctx.t: 0x600000F0 with T
    // set prints as 600000f1, and the second line, with T clear, ends in f0.
    EXPECT_EQ(first,
              "8c010048 00000000 11111111 22222222 33333333 44444444 55555555 66666666 77777777 "
              "88888888 99999999 aaaaaaaa bbbbbbbb cccccccc dddddddd eeeeeeee ffffffff "
              "8c0100aa 600000f1");
    EXPECT_EQ(second.substr(0, 9), "0c010002 ");
    EXPECT_EQ(second.substr(second.size() - 9), " 600000f0");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace korvid::sh4
