// The frame hook's pacing on a window host that was never opened (nothing is shown before the
// first picture), with a clock of the test's own: time moves only by the guest work the test
// says a frame took and by the sleeps the hook asks for.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "console/core/system.h"
#include "console/pvr/core.h"
#include "window/live/live.h"

namespace {

constexpr std::int64_t ms = 1'000'000;
// A guest field of 3,125,000 cycles at 200 MHz: 1/64 s, 15.625 ms, exact in binary.
constexpr std::uint64_t field_cycles = 3'125'000;
constexpr std::int64_t field_ns = 15'625'000;

class TestClock : public PacingClock {
public:
    std::int64_t now() override { return time; }
    void sleep_until(std::int64_t deadline) override {
        sleeps.push_back(deadline);
        if (deadline > time) time = deadline;
    }

    std::int64_t time = 1000 * ms;
    std::vector<std::int64_t> sleeps;
};

class FramePacing : public testing::Test {
protected:
    FramePacing() {
        live->clock = &clock;
        hook.live = &live;
        hook.system = &system;
        hook.unthrottled = &unthrottled;
        system.ctx.cycles = 1000;
    }

    // One guest field that took the host `work` after the previous frame hook returned.
    void frame(std::int64_t work) {
        clock.time += work;
        system.ctx.cycles += field_cycles;
        system.spg.frame_count += 1;
        hook();
    }

    korvid::System system;
    korvid::pvr::Core pvr{system.scheduler, system.holly_intc, system.spg, system.memory};
    std::unique_ptr<Live> live = std::make_unique<Live>(system.memory, pvr);
    TestClock clock;
    FrameHook hook;
    bool unthrottled = false;
};

// The pads are read after the pacing sleep, so the input age at the next present is the guest
// work of one frame, not that and the sleep.
TEST_F(FramePacing, PadsAreReadAfterThePacingSleep) {
    frame(0);
    EXPECT_TRUE(clock.sleeps.empty());  // the first frame starts the pacing
    for (int i = 0; i < 5; ++i) {
        frame(2 * ms);
        ASSERT_FALSE(clock.sleeps.empty());
        EXPECT_EQ(clock.sleeps.back(), hook.deadline);
        EXPECT_EQ(live->pacing.input_time, hook.deadline);
    }
    ASSERT_EQ(live->pacing.input_ages.size(), 5u);
    for (float age : live->pacing.input_ages) EXPECT_EQ(age, 2.0f);
}

// The pacing sleep goes to the deadline itself, whatever fraction of a millisecond it ends in.
TEST_F(FramePacing, EachFrameSleepsToItsOwnDeadline) {
    frame(0);
    const std::int64_t start = hook.deadline;
    for (int i = 1; i <= 4; ++i) frame(3 * ms + 123'456);
    ASSERT_EQ(clock.sleeps.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(clock.sleeps[i], start + std::int64_t(i + 1) * field_ns);
    EXPECT_EQ(live->pacing.overshoot_count, 4u);
    EXPECT_EQ(live->pacing.overshoot_max, 0.0);
}

// After a stall of about a second the deadline restarts at the end of the stall: the frames
// after it are paced at once instead of running unpaced until they have caught up.
TEST_F(FramePacing, AfterAStallTheFramesArePacedAtOnce) {
    for (int i = 0; i < 10; ++i) frame(2 * ms);
    const std::size_t sleeps = clock.sleeps.size();
    frame(1000 * ms);
    EXPECT_EQ(clock.sleeps.size(), sleeps);  // late: no sleep, the deadline is now
    const std::int64_t restart = clock.time;
    EXPECT_EQ(hook.deadline, restart);
    for (int i = 1; i <= 10; ++i) {
        frame(2 * ms);
        ASSERT_EQ(clock.sleeps.size(), sleeps + std::size_t(i));
        EXPECT_EQ(clock.sleeps.back(), restart + i * field_ns);
    }
    const std::vector<float>& times = live->pacing.frame_times;
    ASSERT_GE(times.size(), 10u);
    for (std::size_t i = times.size() - 10; i < times.size(); ++i)
        EXPECT_EQ(times[i], float(field_ns) / 1e6f);
}

// Late by no more than the catch-up limit (50 ms), the frames keep the guest's grid and catch
// up by not sleeping.
TEST_F(FramePacing, ALittleLateKeepsTheGrid) {
    for (int i = 0; i < 3; ++i) frame(2 * ms);
    const std::int64_t grid = hook.deadline;
    frame(field_ns + 50 * ms);  // exactly the limit behind the next deadline
    EXPECT_EQ(hook.deadline, grid + field_ns);
    const std::size_t sleeps = clock.sleeps.size();
    frame(0);
    EXPECT_EQ(hook.deadline, grid + 2 * field_ns);
    EXPECT_EQ(clock.sleeps.size(), sleeps);
}

}  // namespace
