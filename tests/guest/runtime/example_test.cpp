/*
 * Runs the hand-written example program on fake memory and checks the registers, hook calls,
 * budget events and trace text it leaves behind. The two hooks that the example unit calls are
 * defined here and report through the shared hook_log. Before each test the fixture resets that
 * log and writes the overlay code and the two address literals that the guest code loads. The
 * tests then enter through run_guest, call_guest or resume_guest.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "example_unit.h"
#include "fake_memory.h"
#include "test_hooks.h"

namespace {
// A global, because the hooks are free functions with a fixed signature and have no other way to
// reach the test. `replace` is an input that picks the pre-hook's answer; the other fields are
// results.
struct HookLog {
    bool replace = true;
    int replace_calls = 0;
    uint32_t replace_pr = 0;
    int observe_calls = 0;
    uint32_t observed_r0 = 0;
} hook_log;
}  // namespace

// Returning true makes the caller skip the guest body, so r0 must already hold the result.
// Returning false leaves r0 to the body, which sets 99.
bool example_replace_hook(korvid::sh4::GuestContext& ctx, korvid::Memory&) {
    ++hook_log.replace_calls;
    hook_log.replace_pr = ctx.pr;
    if (!hook_log.replace) return false;
    ctx.r[0] = 0x100;
    return true;
}

void example_observe_hook(korvid::sh4::GuestContext& ctx, korvid::Memory&) {
    ++hook_log.observe_calls;
    // Recorded before the addition, so the log holds the body's own 3 while the caller sees 43.
    hook_log.observed_r0 = ctx.r[0];
    ctx.r[0] += 40;
}

namespace korvid::sh4 {
namespace {

using testing::FakeMemory;
using testing::TestHooks;
using Event = TestHooks::Event;

constexpr uint32_t loader_return = 0x8C00F000;  // the pr run_guest starts with
constexpr uint32_t stack_top = 0x8C00FF00;

class ExampleUnit : public ::testing::Test {
protected:
    void SetUp() override {
        hook_log = {};
        // main loads its call target from this literal and child loads the address it hands to
        // unwind from the next one, so both must be in RAM before the program starts.
        mem.poke32(example::main_overlay_literal, example::overlay_start);
        mem.poke32(example::child_continuation_literal, example::child_continuation);
        load_overlay(example::overlay_one);
        ctx.r[15] = stack_top;
        ctx.pr = loader_return;
        // The largest cycle count, so that no budget check comes due unless a test lowers it.
        ctx.deadline = ~uint64_t{0};
    }
    void load_overlay(const uint16_t (&code)[3]) {
        for (int i = 0; i < 3; ++i) mem.poke16(example::overlay_start + 2 * i, code[i]);
    }
    GuestContext ctx{};
    FakeMemory mem;
};

// sum 1..10, the overlay's value, the continuation's 5, the pre-hook's 0x100 and the
// post-hook's 3 + 40.
constexpr uint32_t expected_total(uint32_t overlay) {
    // With overlay 1 this is 55 + 1 + 5 + 256 + 43 = 360.
    return 55 + overlay + 5 + 0x100 + 43;
}

TEST_F(ExampleUnit, RunsToTheLoaderThroughTheNonLocalReturnAndBothResumptions) {
    run_guest(ctx, mem, 0x8C010000);
    EXPECT_EQ(ctx.r[0], expected_total(1));
    EXPECT_EQ(ctx.pr, loader_return);
    EXPECT_EQ(ctx.r[15], stack_top);
    EXPECT_EQ(hook_log.replace_calls, 1);
    // main stores its return address in pr before it expands the pre-hook, so the hook sees the
    // address after the call at 0x0C010018.
    EXPECT_EQ(hook_log.replace_pr, 0x0C01001Cu);
    EXPECT_EQ(hook_log.observe_calls, 1);
    EXPECT_EQ(hook_log.observed_r0, 3u);
}

TEST_F(ExampleUnit, TheOverlayVariantInMemoryIsTheOneThatRuns) {
    load_overlay(example::overlay_two);
    run_guest(ctx, mem, 0x8C010000);
    EXPECT_EQ(ctx.r[0], expected_total(2));
    // Going back to the first variant shows that the choice follows the bytes in RAM at each call
    // and does not stick to an earlier match.
    load_overlay(example::overlay_one);
    ctx.r[15] = stack_top;
    run_guest(ctx, mem, 0x8C010000);
    EXPECT_EQ(ctx.r[0], expected_total(1));
}

TEST_F(ExampleUnit, BudgetChecksStoreTheCheckpointAddress) {
    TestHooks hooks;
    hooks.budget_step = 1;  // every check is due
    ctx.deadline = 0;
    run_guest(ctx, mem, 0x8C010000);
    std::vector<Event> expected = {{'b', 0x0C010000}, {'b', 0x0C010040}};
    // sum starts with r4 = 10 and makes ten passes, but only the nine that branch back reach the
    // check at the loop head.
    for (int i = 0; i < 9; ++i) expected.push_back({'b', 0x0C010042});
    // In order: the overlay, child, unwind, child resumed at its continuation, main resumed after
    // the child call, and observed. 0x0C0100A0 is absent because the pre-hook returns true before
    // that body and its check are reached.
    for (uint32_t pc :
         {0x0C020000u, 0x0C010060u, 0x0C010080u, 0x0C010070u, 0x0C010016u, 0x0C0100C0u}) {
        expected.push_back({'b', pc});
    }
    EXPECT_EQ(hooks.events, expected);
    EXPECT_EQ(ctx.r[0], expected_total(1));
    // One cycle per guest instruction that ran.
    EXPECT_EQ(ctx.cycles, 4u + 1 + 30 + 2 + 4 + 3 + 3 + 4 + 3 + 1 + 3 + 3 + 3 + 3 + 5);
}

TEST_F(ExampleUnit, HookedEntriesApplyTheirHooksThroughCallGuest) {
    call_guest(ctx, mem, 0x8C0100A0);
    EXPECT_EQ(ctx.r[0], 0x100u);
    hook_log.replace = false;
    call_guest(ctx, mem, 0x8C0100A0);
    EXPECT_EQ(ctx.r[0], 99u);
    call_guest(ctx, mem, 0x8C0100C0);
    EXPECT_EQ(hook_log.observed_r0, 3u);
    EXPECT_EQ(ctx.r[0], 43u);
    // A resumption at START runs the body without the hooks.
    resume_guest(ctx, mem, 0x8C0100C0);
    EXPECT_EQ(hook_log.observe_calls, 2);
}

TEST_F(ExampleUnit, UnknownResumePointLeavesThroughResumeUntranslated) {
    TestHooks hooks;
    // 0x8C010044 lies inside sum's loop but is not one of the block starts its switch accepts, so
    // it takes the default branch.
    call_guest(ctx, mem, 0x8C010044);
    const std::vector<Event> expected = {{'u', 0x8C010044}};
    EXPECT_EQ(hooks.events, expected);
}

TEST_F(ExampleUnit, NonLocalTraceLines) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Present but empty still turns the trace on.
            setenv("KORVID_TRACE_NONLOCAL", "", 1);
            run_guest(ctx, mem, 0x8C010000);
            std::exit(ctx.r[0] == expected_total(1) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "nonlocal: rts from pc 0x0c010064 to 0x0c010070 \\(r15 0x8c00fef8\\)\n"
        "resume: 0x0c010070 -> inside 0x0c010060 \\(pr 0x0c010070 r15 0x8c00fef8\\)\n"
        "run_guest: resumed code returned \\(pc 0x0c010070\\), continuing at pr 0x0c010016\n"
        "resume: 0x0c010016 -> inside 0x0c010000 \\(pr 0x0c010016 r15 0x8c00fefc\\)\n");
}

}  // namespace
}  // namespace korvid::sh4
