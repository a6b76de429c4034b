/*
 * Drives a scheduler by hand: tests register callbacks with add, arm them with a delay counted
 * from now, and move time with run_until, which fires whatever falls due on the way. Callbacks
 * made by the fixture append to fired, so order, time and lateness can be compared in one go. The
 * index that add returns is the handle for schedule and for the deadlines and events arrays, and
 * it also breaks ties.
 */
#include "console/core/scheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korvid::sched {
namespace {

struct Fired {
    std::string name;
    std::uint64_t now;
    std::uint64_t lateness;
    bool operator==(const Fired&) const = default;
};

class SchedulerTest : public ::testing::Test {
protected:
    std::int32_t add(const std::string& name) {
        return s.add(name, [this, name](std::uint64_t now, std::uint64_t late) {
            fired.push_back({name, now, late});
        });
    }
    Scheduler s;
    std::vector<Fired> fired;
};

TEST_F(SchedulerTest, FiresInDeadlineOrderWithTiesInRegistrationOrder) {
    std::int32_t a = add("a"), b = add("b"), c = add("c");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, 2);
    // c is armed before a for the same time, yet a fires first: index 0 beats index 2.
    s.schedule(c, 100);
    s.schedule(b, 50);
    s.schedule(a, 100);
    EXPECT_EQ(s.next_deadline(), 50u);
    s.run_until(100);
    EXPECT_EQ(fired, (std::vector<Fired>{{"b", 50, 0}, {"a", 100, 0}, {"c", 100, 0}}));
    EXPECT_EQ(s.now, 100u);
    EXPECT_EQ(s.next_deadline(), Scheduler::never);
}

// The earliest deadline is kept rather than searched for: every change must keep it right.
TEST_F(SchedulerTest, NextDeadlineFollowsEveryChange) {
    std::int32_t a = add("a"), b = add("b"), c = add("c");
    EXPECT_EQ(s.next_deadline(), Scheduler::never);
    s.schedule(b, 300);
    s.schedule(c, 200);
    EXPECT_EQ(s.next_deadline(), 200u);
    s.schedule(c, 400);  // the earliest moves later
    EXPECT_EQ(s.next_deadline(), 300u);
    s.schedule(c, Scheduler::never);  // a later one is cancelled
    s.schedule(b, Scheduler::never);  // the earliest is cancelled
    EXPECT_EQ(s.next_deadline(), Scheduler::never);
    s.schedule(c, 100);
    s.schedule(a, 100);  // a tie: the lower index fires first
    s.run_until(50);
    EXPECT_EQ(s.next_deadline(), 100u);
    s.run_until(100);
    EXPECT_EQ(fired, (std::vector<Fired>{{"a", 100, 0}, {"c", 100, 0}}));
    EXPECT_EQ(s.next_deadline(), Scheduler::never);
    // An event that re-arms itself while it runs.
    std::int32_t self = -1;
    // self is captured by reference because its index is known only once add returns. Armed at 100
    // + 5, it fires at 105 and 115, each time re-arming 10 later, so 125 is left.
    self = s.add("self", [&](std::uint64_t, std::uint64_t) { s.schedule(self, 10); });
    s.schedule(self, 5);
    s.run_until(120);
    EXPECT_EQ(s.next_deadline(), 125u);
}

TEST_F(SchedulerTest, ReschedulingReplacesAndNeverCancels) {
    std::int32_t a = add("a");
    s.schedule(a, 10);
    s.schedule(a, 30);
    s.run_until(20);
    EXPECT_TRUE(fired.empty());
    s.schedule(a, Scheduler::never);
    s.run_until(1000);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(s.now, 1000u);
}

TEST_F(SchedulerTest, ZeroDelayFromACallbackFiresInTheSameCall) {
    std::int32_t self = -1;
    int runs = 0;
    self = s.add("again", [&](std::uint64_t, std::uint64_t) {
        // The limit matters: a callback that re-armed itself with 0 each time would keep run_until
        // from returning.
        if (++runs < 3) s.schedule(self, 0);
    });
    s.schedule(self, 5);
    s.run_until(5);
    EXPECT_EQ(runs, 3);
}

TEST_F(SchedulerTest, TimeNeverGoesBackwards) {
    std::int32_t a = add("a");
    s.run_until(500);
    s.schedule(a, 10);
    // The target lies behind now, so nothing moves and the event due at 510 stays pending.
    s.run_until(100);
    EXPECT_EQ(s.now, 500u);
    EXPECT_TRUE(fired.empty());
}

TEST_F(SchedulerTest, ALateEventSeesItsDeadlineWhenCaughtUpAndLatenessWhenBehind) {
    std::int32_t a = add("a"), b = add("b");
    s.run_until(800);
    s.schedule(a, 100);  // due at 900
    s.run_until(1000);
    EXPECT_EQ(fired.back(), (Fired{"a", 900, 0}));
    EXPECT_EQ(s.now, 1000u);
    // A callback that lets time run past another deadline hands it lateness.
    std::int32_t c = s.add("jump", [&](std::uint64_t, std::uint64_t) { s.now = 1300; });
    s.schedule(c, 100);  // 1100
    s.schedule(b, 200);  // 1200
    s.run_until(1400);
    EXPECT_EQ(fired.back(), (Fired{"b", 1300, 100}));
}

TEST_F(SchedulerTest, ProfilingTimesOnlyOutermostCallbacks) {
    s.profile = true;
    std::int32_t inner = add("inner");
    // The nested run_until fires inner while outer is still running: it runs, as fired shows, but
    // its calls stay 0, since its time already lies within outer's.
    std::int32_t outer = s.add("outer", [&](std::uint64_t now, std::uint64_t) {
        EXPECT_EQ(s.depth, 1);
        s.schedule(inner, 0);
        s.run_until(now);
    });
    s.schedule(outer, 10);
    s.run_until(10);
    EXPECT_EQ(s.events[outer].calls, 1u);
    EXPECT_EQ(s.events[inner].calls, 0u);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(s.depth, 0);
}

TEST_F(SchedulerTest, AThrowingCallbackLeavesDepthBalancedAndItsEventUnscheduled) {
    s.profile = true;
    std::int32_t a =
        s.add("boom", [](std::uint64_t, std::uint64_t) { throw std::runtime_error("boom"); });
    s.schedule(a, 1);
    // After the throw the event is no longer scheduled, so a later run_until does not fire it
    // again, and now stays at its deadline of 1 instead of reaching 10.
    EXPECT_THROW(s.run_until(10), std::runtime_error);
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(s.deadlines[a], Scheduler::never);
    EXPECT_EQ(s.events[a].calls, 1u);
    EXPECT_EQ(s.now, 1u);
}

TEST_F(SchedulerTest, AHugeDelayDoesNotWrapIntoThePast) {
    std::int32_t a = add("a");
    s.run_until(1000);
    // Added to a now of 1000, this delay must neither wrap to a small deadline, which would fire
    // at once, nor end up as never, which would cancel the event.
    s.schedule(a, Scheduler::never - 10);
    s.run_until(2000);
    EXPECT_TRUE(fired.empty());
    EXPECT_NE(s.next_deadline(), Scheduler::never);
}

}  // namespace
}  // namespace korvid::sched
