#include "console/core/dma_bus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "console/core/scheduler.h"

namespace korvid::mem {
namespace {

// A bus with channels whose starts record their turn and run a copy of a chosen bus time,
// inside which they may request other channels.
class DmaBusTest : public ::testing::Test {
protected:
    std::uint32_t channel(bool paced, std::uint64_t bus_cycles,
                          std::function<void()> inside = nullptr) {
        const auto index = static_cast<std::uint32_t>(runs.size());
        runs.emplace_back();
        return bus.add_channel(
            [this, index, bus_cycles, inside] {
                runs[index].push_back(scheduler.now);
                DmaBus::Copy copy(bus, bus_cycles);
                if (inside) inside();
            },
            paced);
    }

    sched::Scheduler scheduler;
    DmaBus bus{scheduler};
    std::vector<std::vector<std::uint64_t>> runs;  // per channel, the clock at each start
};

TEST_F(DmaBusTest, AStartMadeInsideACopyRunsOnceAfterIt) {
    const std::uint32_t target = channel(true, 100);
    const std::uint32_t source = channel(true, 100, [&] {
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(bus.request(target));
        EXPECT_TRUE(runs[target].empty());  // not inside the copy
    });
    EXPECT_TRUE(bus.request(source));
    EXPECT_TRUE(bus.queued(target));
    EXPECT_EQ(bus.queued_starts, 1u);
    scheduler.run_until(1);
    EXPECT_EQ(runs[target], (std::vector<std::uint64_t>{0}));
    EXPECT_FALSE(bus.queued(target));
}

TEST_F(DmaBusTest, PacedStartsWaitWhileTheBusIsBehindAndMapleDoesNot) {
    const std::uint64_t copy = 3 * DmaBus::backlog_limit;
    const std::uint32_t paced = channel(true, copy);
    const std::uint32_t maple = channel(false, 0);
    EXPECT_TRUE(bus.request(paced));
    EXPECT_EQ(bus.backlog(), copy);
    EXPECT_TRUE(bus.request(maple));
    EXPECT_FALSE(bus.request(paced));
    // Its turn comes when no more than the limit is left of the first copy.
    const std::uint64_t turn = copy - DmaBus::backlog_limit;
    scheduler.run_until(turn - 1);
    EXPECT_EQ(runs[paced].size(), 1u);
    scheduler.run_until(turn);
    EXPECT_EQ(runs[paced], (std::vector<std::uint64_t>{0, turn}));
    EXPECT_EQ(runs[maple], (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(bus.backlog(), DmaBus::backlog_limit + copy);
}

TEST_F(DmaBusTest, AStartThatThrowsLeavesTheBusFree) {
    const std::uint32_t failing = bus.add_channel(
        [this] {
            DmaBus::Copy copy(bus, 10);
            throw std::runtime_error("stop");
        },
        true);
    EXPECT_THROW(bus.request(failing), std::runtime_error);
    EXPECT_FALSE(bus.copying());
    const std::uint32_t next = channel(true, 10);
    EXPECT_TRUE(bus.request(next));
}

}  // namespace
}  // namespace korvid::mem
