/*
 * Drives the timer unit through its registers and checks what it does as simulated time passes.
 * Register writes start, stop or retime a channel, the scheduler's run_until moves the clock and
 * runs the events that fall due, and the tests then read back the counter, the flag bits and the
 * interrupt mask. Time moves only when a test moves it, so expected values are exact to the cycle.
 */
#include "console/core/tmu.h"

#include <gtest/gtest.h>

#include <string>

namespace korvid::sh4 {
namespace {

constexpr std::uint32_t tstr = Tmu::reg_tstr;
constexpr std::uint32_t tcor(std::uint32_t n) {
    // Channels repeat every 12 bytes, so channel 2 sits 24 bytes above channel 0.
    return Tmu::reg_tcor0 + 12 * n;
}
constexpr std::uint32_t tcnt(std::uint32_t n) {
    return Tmu::reg_tcnt0 + 12 * n;
}
constexpr std::uint32_t tcr(std::uint32_t n) {
    return Tmu::reg_tcr0 + 12 * n;
}

class TmuTest : public ::testing::Test {
protected:
    // The start bit is written last, so the channel begins with its reload value, count and
    // prescaler in place. Reload and count are equal, which makes later periods as long as the
    // first.
    void start0(std::uint32_t count, std::uint32_t control) {
        tmu.write(tcor(0), count, 4);
        tmu.write(tcnt(0), count, 4);
        tmu.write(tcr(0), control, 2);
        tmu.write(tstr, 1, 1);
    }
    bool source(std::int32_t s) const { return (intc.pending_mask >> s) & 1; }

    // Members are built in declaration order and tmu's constructor takes the other two, so tmu has
    // to stay below them.
    sched::Scheduler scheduler;
    Intc intc;
    Tmu tmu{scheduler, intc};
};

TEST_F(TmuTest, ResetState) {
    EXPECT_EQ(tmu.read(tcnt(1), 4), 0xFFFFFFFFu);
    EXPECT_EQ(tmu.read(tcor(2), 4), 0xFFFFFFFFu);
    EXPECT_EQ(tmu.read(tstr, 1), 0u);
    EXPECT_EQ(scheduler.next_deadline(), sched::Scheduler::never);
    ASSERT_EQ(scheduler.events.size(), 3u);
    EXPECT_EQ(scheduler.events[2].name, "tmu2");
}

struct PrescalerCase {
    std::uint32_t tpsc;
    std::uint64_t cycles_per_count;
};

// "tpsc_2_every_256": the prescaler setting and the cycles one count takes.
std::string case_name(const PrescalerCase& c) {
    return "tpsc_" + std::to_string(c.tpsc) + "_every_" + std::to_string(c.cycles_per_count);
}

void PrintTo(const PrescalerCase& c, std::ostream* os) {
    *os << case_name(c);
}

class TmuPrescalerTest : public TmuTest, public ::testing::WithParamInterface<PrescalerCase> {};

TEST_P(TmuPrescalerTest, UnderflowComesAfterCountPlusOneTicks) {
    const PrescalerCase& c = GetParam();
    start0(99, 0x0020 | c.tpsc);
    // A count of 99 needs 99 ticks to reach 0 and one more to underflow, so 100 in total: 1600
    // cycles at TPSC 0. One cycle before that the counter still reads 0.
    std::uint64_t due = 100 * c.cycles_per_count;
    scheduler.run_until(due - 1);
    EXPECT_FALSE(source(Intc::source_tmu0));
    EXPECT_EQ(tmu.read(tcnt(0), 4), 0u);
    scheduler.run_until(due);
    EXPECT_TRUE(source(Intc::source_tmu0));
    EXPECT_EQ(tmu.read(tcnt(0), 4), 99u);
    EXPECT_EQ(tmu.read(tcr(0), 2) & Tmu::tcr_unf, Tmu::tcr_unf);
    // The reload keeps the period: the next underflow is one full period later.
    tmu.write(tcr(0), 0x0020 | c.tpsc, 2);
    EXPECT_FALSE(source(Intc::source_tmu0));
    scheduler.run_until(2 * due - 1);
    EXPECT_FALSE(source(Intc::source_tmu0));
    scheduler.run_until(2 * due);
    EXPECT_TRUE(source(Intc::source_tmu0));
}

INSTANTIATE_TEST_SUITE_P(Tpsc, TmuPrescalerTest,
                         ::testing::Values(PrescalerCase{0, 16}, PrescalerCase{1, 64},
                                           PrescalerCase{2, 256}, PrescalerCase{3, 1024},
                                           PrescalerCase{4, 4096}, PrescalerCase{5, 16},
                                           PrescalerCase{7, 16}),
                         [](const ::testing::TestParamInfo<PrescalerCase>& info) {
                             // TPSC 0, 5 and 7 share a 16-cycle count, so the name needs the
                             // setting as well to stay unique.
                             return case_name(info.param);
                         });

TEST_F(TmuTest, CountReadsDownFromTheStart) {
    start0(99, 0x0020);
    scheduler.run_until(160);
    EXPECT_EQ(tmu.read(tcnt(0), 4), 89u);
}

TEST_F(TmuTest, UnfIsClearedOnlyByWritingZeroAndUnieGatesTheSource) {
    start0(0, 0x0000);
    scheduler.run_until(16);
    EXPECT_EQ(tmu.read(tcr(0), 2), Tmu::tcr_unf);
    EXPECT_FALSE(source(Intc::source_tmu0));
    tmu.write(tcr(0), Tmu::tcr_unf | Tmu::tcr_unie, 2);  // a written 1 keeps UNF
    // No time passes between the write and this check: enabling UNIE while UNF is set raises the
    // source at once.
    EXPECT_TRUE(source(Intc::source_tmu0));
    tmu.write(tcr(0), Tmu::tcr_unie, 2);
    EXPECT_FALSE(source(Intc::source_tmu0));
    EXPECT_EQ(tmu.read(tcr(0), 2), Tmu::tcr_unie);
}

TEST_F(TmuTest, ChangingThePrescalerKeepsTheCount) {
    start0(1000, 0x0000);
    scheduler.run_until(160);  // 10 counts at 16 cycles
    tmu.write(tcr(0), 0x0001, 2);
    EXPECT_EQ(tmu.read(tcnt(0), 4), 990u);
    scheduler.run_until(160 + 640);  // 10 counts at 64 cycles
    EXPECT_EQ(tmu.read(tcnt(0), 4), 980u);
}

TEST_F(TmuTest, StoppingFreezesAndRestartingContinues) {
    start0(1000, 0x0000);
    scheduler.run_until(160);
    tmu.write(tstr, 0, 1);
    // The 9840 cycles spent stopped cost no counts, and the restart goes on from 990.
    scheduler.run_until(10000);
    EXPECT_EQ(tmu.read(tcnt(0), 4), 990u);
    EXPECT_EQ(scheduler.next_deadline(), sched::Scheduler::never);
    tmu.write(tstr, 1, 1);
    scheduler.run_until(10000 + 160);
    EXPECT_EQ(tmu.read(tcnt(0), 4), 980u);
}

TEST_F(TmuTest, LongPeriodsReArmAtTheCap) {
    tmu.write(tcr(1), 0x0024, 2);  // TPSC 4, UNIE
    tmu.write(tstr, 2, 1);
    // From 0xFFFFFFFF at 4096 cycles a count, the underflow is 2^44 cycles away, so the event is
    // set only 200,000,000 cycles ahead. Reaching it raises nothing and arms the next stretch,
    // while the counter has lost 48828 whole counts.
    EXPECT_EQ(scheduler.next_deadline(), 200'000'000u);
    scheduler.run_until(200'000'000);
    EXPECT_FALSE(source(Intc::source_tmu1));
    EXPECT_EQ(scheduler.next_deadline(), 400'000'000u);
    EXPECT_EQ(tmu.read(tcnt(1), 4), 0xFFFFFFFFu - 200'000'000u / 4096);
}

TEST_F(TmuTest, ReadingAnOverdueCounterPerformsTheUnderflow) {
    start0(9, 0x0020);
    scheduler.now = 200;                  // past the underflow at 160 without running the event
    EXPECT_EQ(tmu.read(tcnt(0), 4), 7u);  // reloaded at 160, two counts since
    EXPECT_TRUE(source(Intc::source_tmu0));
}

TEST_F(TmuTest, Tcr2KeepsInputCaptureBitsAndTocrOneBit) {
    // All ones are written, yet bit 0x100 reads back clear on both channels, since writing 1
    // cannot set UNF. Bit 0x200 survives only on channel 2.
    tmu.write(tcr(2), 0xFFFF, 2);
    EXPECT_EQ(tmu.read(tcr(2), 2), 0x2FFu);
    tmu.write(tcr(1), 0xFFFF, 2);
    EXPECT_EQ(tmu.read(tcr(1), 2), 0xFFu);
    tmu.write(Tmu::reg_tocr, 0xFF, 1);
    EXPECT_EQ(tmu.read(Tmu::reg_tocr, 1), 1u);
    EXPECT_EQ(tmu.read(0xFFD8002C, 4), 0u);
}

TEST_F(TmuTest, ResetClearsASourceAndCancelsTheEvent) {
    start0(0, 0x0020);
    scheduler.run_until(16);
    EXPECT_TRUE(source(Intc::source_tmu0));
    tmu.reset();
    EXPECT_FALSE(source(Intc::source_tmu0));
    EXPECT_EQ(scheduler.next_deadline(), sched::Scheduler::never);
}

}  // namespace
}  // namespace korvid::sh4
