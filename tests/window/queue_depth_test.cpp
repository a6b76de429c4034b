// The flip-model presenter's present-queue limit, driven by a clock the test sets.
#include <gtest/gtest.h>

#include "window/dxgi/queue_depth.h"

namespace korvid::render::vk {
namespace {

constexpr std::int64_t s = 1'000'000'000;

TEST(QueueDepth, VsyncDropsOnlyWhenTheQueueIsDeeperThanTheLimit) {
    struct Case {
        std::int32_t pending;
        std::uint32_t mode;
        bool dropped;
    };
    const Case cases[] = {
        {2, 0, true},    // two waiting with a limit of one
        {1, 0, false},   // one waiting is within the limit
        {-1, 0, false},  // the swap chain could not say
        {5, 1, false},   // the latest-frame mode never drops
        {5, 2, false},   // nor does immediate presentation
    };
    for (const Case& c : cases) {
        QueueDepth q;
        EXPECT_EQ(q.on_present(s, c.pending, c.mode), c.dropped) << c.pending << " mode " << c.mode;
        EXPECT_EQ(q.depth, 1);
    }
}

TEST(QueueDepth, TwoDropsTenSecondsApartDeepenTheLimitAndDoubleTheBackOff) {
    QueueDepth q;
    EXPECT_TRUE(q.on_present(1 * s, 2, 0));
    EXPECT_EQ(q.depth, 1);
    EXPECT_TRUE(q.on_present(11 * s, 2, 0));
    EXPECT_EQ(q.depth, 2);
    EXPECT_EQ(q.next_shrink, 21 * s);
    EXPECT_EQ(q.backoff_s, 20);
    EXPECT_EQ(q.deepened, 1u);

    // Two more drops within 30 s while the limit is 2 (three waiting is deeper than 2).
    EXPECT_TRUE(q.on_present(12 * s, 3, 0));
    EXPECT_TRUE(q.on_present(13 * s, 3, 0));
    EXPECT_EQ(q.depth, 3);
    EXPECT_EQ(q.next_shrink, 33 * s);
    EXPECT_EQ(q.backoff_s, 40);
    EXPECT_EQ(q.max_depth, 3);

    // No further rise at 3.
    EXPECT_TRUE(q.on_present(14 * s, 4, 0));
    EXPECT_TRUE(q.on_present(15 * s, 4, 0));
    EXPECT_EQ(q.depth, 3);
    EXPECT_EQ(q.deepened, 2u);
}

TEST(QueueDepth, DropsMoreThanThirtySecondsApartDoNotDeepen) {
    QueueDepth q;
    q.on_present(1 * s, 2, 0);
    q.on_present(32 * s, 2, 0);
    EXPECT_EQ(q.depth, 1);
}

TEST(QueueDepth, ShrinksOnceTheBackOffHasPassedButNotBelowTheMinimum) {
    QueueDepth q;
    q.on_present(1 * s, 2, 0);
    q.on_present(2 * s, 2, 0);
    ASSERT_EQ(q.depth, 2);
    q.on_present(11 * s, 0, 0);
    EXPECT_EQ(q.depth, 2);  // 12 s is the first moment it may shrink
    q.on_present(12 * s, 0, 0);
    EXPECT_EQ(q.depth, 1);
    EXPECT_EQ(q.last_shrink, 12 * s);
    EXPECT_DOUBLE_EQ(q.seconds_deeper, 10.0);

    QueueDepth floor(2);
    EXPECT_EQ(floor.depth, 2);
    floor.on_present(1000 * s, 0, 0);
    EXPECT_EQ(floor.depth, 2);
}

TEST(QueueDepth, ADeepeningLongAfterTheLastShrinkRestartsTheBackOff) {
    QueueDepth q;
    q.on_present(1 * s, 2, 0);
    q.on_present(2 * s, 2, 0);   // depth 2, back-off 20
    q.on_present(12 * s, 0, 0);  // shrinks at 12 s
    ASSERT_EQ(q.depth, 1);
    q.on_present(161 * s, 2, 0);
    q.on_present(162 * s, 2, 0);  // 150 s after the shrink
    EXPECT_EQ(q.depth, 2);
    EXPECT_EQ(q.next_shrink, 172 * s);
    EXPECT_EQ(q.backoff_s, 20);
}

TEST(QueueDepth, PresentsCountByTheQueueTheyFound) {
    QueueDepth q;
    for (std::int32_t pending : {0, 1, 1, 7, -1}) q.on_present(s, pending, 1);
    EXPECT_EQ(q.pending_histogram, (std::array<std::uint64_t, 5>{1, 2, 0, 1, 1}));
}

TEST(QueueDepth, MinimumDepthFromTheEnvironmentText) {
    struct Case {
        const char* text;
        std::int32_t depth;
    };
    const Case cases[] = {{nullptr, 1}, {"", 1}, {"0", 1}, {"2", 2}, {"7", 3}, {"x", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(min_queue_depth(c.text), c.depth) << (c.text ? c.text : "(unset)");
}

}  // namespace
}  // namespace korvid::render::vk
