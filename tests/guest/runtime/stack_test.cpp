/*
 * Long chains of guest jumps and non-local returns are run through run_guest, and the probe filled
 * in by the guest functions then shows whether host stack use stayed flat. Both tests reset the
 * probe first, since it is shared, and accept less than 4096 bytes of growth.
 */
#include <gtest/gtest.h>

#include "fake_memory.h"
#include "guest/runtime/runtime.h"
#include "stack_chain.h"
#include "test_hooks.h"

namespace korvid::sh4 {
namespace {

using testing::FakeMemory;

// Only optimised builds promise sibling calls.
bool sibling_calls_expected() {
#ifdef __OPTIMIZE__
    return true;
#else
    return false;
#endif
}

TEST(HostStack, MillionComputedJumpsRunInBoundedStack) {
    if (!sibling_calls_expected()) GTEST_SKIP() << "unoptimised build";
    testing::TestHooks hooks;
    hooks.budget_step = 1000;
    GuestContext ctx{};
    FakeMemory mem;
    ctx.r[0] = 1'000'000;
    stack_chain::reset_probe();
    run_guest(ctx, mem, 0x8C000000 | stack_chain::hop_a);
    EXPECT_FALSE(stack_chain::probe.overflowed)
        << "stack grew past " << stack_chain::depth_limit << " bytes after "
        << stack_chain::probe.hops << " hops";
    EXPECT_EQ(ctx.r[0], 0u);
    EXPECT_EQ(stack_chain::probe.hops, 1'000'001u);
    EXPECT_LT(stack_chain::probe.depth(), 4096u);
    // A hop costs 3 or 4 cycles, so a million of them pass the 1000-cycle deadline over 3000
    // times.
    EXPECT_GT(hooks.events.size(), 1000u);
}

TEST(HostStack, RepeatedNonLocalReturnsAndResumptionsRunInBoundedStack) {
    GuestContext ctx{};
    FakeMemory mem;
    ctx.r[0] = 100'000;
    ctx.pr = 0x8C00F000;
    ctx.r[3] = ctx.pr;
    ctx.deadline = ~uint64_t{0};
    stack_chain::reset_probe();
    run_guest(ctx, mem, 0x8C000000 | stack_chain::unwinder);
    EXPECT_FALSE(stack_chain::probe.overflowed);
    EXPECT_EQ(ctx.r[0], 0u);
    EXPECT_EQ(ctx.pr, 0x8C00F000u);
    // The last pass, which finds r0 at 0, is counted too: 100,000 iterations give 100,001 hops.
    EXPECT_EQ(stack_chain::probe.hops, 100'001u);
    EXPECT_LT(stack_chain::probe.depth(), 4096u);
}

}  // namespace
}  // namespace korvid::sh4
