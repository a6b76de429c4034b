/*
 * Runs the video timing generator on a real scheduler and watches it from outside: its line event
 * advances line and frame_count, raises bits in the Holly interrupt status and calls the vblank
 * hook. The fixture steps one line at a time through run_lines and sorts what it sees into three
 * lists of line numbers. Tests that care about cycles call run_until themselves, since a field is
 * 263 lines of 12711 cycles by default.
 */
#include "console/core/spg.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvid::pvr {
namespace {

class SpgTest : public ::testing::Test {
protected:
    SpgTest() {
        // Record the line of every interrupt raised, by watching the status bits.
        spg.vblank_hook = [this] { hook_lines.push_back(spg.line); };
    }
    // Runs one line at a time so every raise is seen on its own line.
    void run_lines(std::uint32_t n) {
        // Nothing else here uses this scheduler, so running to the next deadline advances one
        // line, whatever its length. Clearing the status afterwards keeps a bit from being counted
        // again on the next line.
        for (std::uint32_t i = 0; i < n; ++i) {
            scheduler.run_until(scheduler.next_deadline());
            if (holly.is_raised(holly::irq::vblank_in)) vblank_in_lines.push_back(spg.line);
            if (holly.is_raised(holly::irq::hblank)) hblank_lines.push_back(spg.line);
            holly.istnrm = 0;
        }
    }

    // Declared in dependency order: holly is built on sh4, and spg on scheduler and holly, and
    // members are constructed from top to bottom.
    sched::Scheduler scheduler;
    sh4::Intc sh4;
    holly::Intc holly{sh4};
    Spg spg{scheduler, holly};
    std::vector<std::uint32_t> hook_lines;
    std::vector<std::uint32_t> vblank_in_lines;
    std::vector<std::uint32_t> hblank_lines;
};

TEST_F(SpgTest, DefaultFieldIs263LinesOf12711Cycles) {
    EXPECT_EQ(spg.line_period, 12711u);
    EXPECT_EQ(scheduler.next_deadline(), 12711u);
    EXPECT_EQ(scheduler.events[spg.event].name, "spg-line");
    // 263 * 12711 = 3342993, so one cycle earlier the last line, 262, is still running.
    scheduler.run_until(3'342'993 - 1);
    EXPECT_EQ(spg.frame_count, 0u);
    EXPECT_EQ(spg.line, 262u);
    scheduler.run_until(3'342'993);
    EXPECT_EQ(spg.frame_count, 1u);
    EXPECT_EQ(spg.line, 0u);
    scheduler.run_until(10 * 3'342'993);
    EXPECT_EQ(spg.frame_count, 10u);
}

TEST_F(SpgTest, VBlankInOnLine260AndVBlankOutWithTheHookOnLine21) {
    run_lines(2 * 263);
    EXPECT_EQ(vblank_in_lines, (std::vector<std::uint32_t>{260, 260}));
    EXPECT_EQ(hook_lines, (std::vector<std::uint32_t>{21, 21}));
    EXPECT_TRUE(hblank_lines.empty());  // mode 0 compares against line 797
}

TEST_F(SpgTest, TheVBlankOutBitIsRaisedBeforeTheHookRuns) {
    bool raised_in_hook = false;
    spg.vblank_hook = [&] { raised_in_hook = holly.is_raised(holly::irq::vblank_out); };
    scheduler.run_until(21 * 12711);
    EXPECT_TRUE(raised_in_hook);
    spg.vblank_hook = nullptr;
    holly.istnrm = 0;
    scheduler.run_until(scheduler.now + 263 * 12711);
    EXPECT_TRUE(holly.is_raised(holly::irq::vblank_out));
}

TEST_F(SpgTest, HBlankModes) {
    // Both values written in this test hold 5 from bit 16 up and differ only in bit 13, so mode 2
    // ignores the line number.
    spg.write(Spg::reg_hblank_int, 0x00052000, 4);  // mode 2: every line
    run_lines(3);
    EXPECT_EQ(hblank_lines.size(), 3u);
    hblank_lines.clear();
    spg.write(Spg::reg_hblank_int, 0x00050000, 4);  // mode 0: line 5
    run_lines(263);
    EXPECT_EQ(hblank_lines, (std::vector<std::uint32_t>{5}));
}

struct PeriodCase {
    std::uint32_t control;
    bool fast;
    std::uint64_t period;
};

TEST_F(SpgTest, LinePeriodFollowsLoadInterlaceAndClock) {
    // Interlace and the fast clock each halve the period, rounding down: 12711, 6355, 3177.
    for (PeriodCase c : {PeriodCase{0, false, 12711}, PeriodCase{0x10, false, 6355},
                         PeriodCase{0x10, true, 3177}, PeriodCase{0, true, 6355}}) {
        spg.write(Spg::reg_control, c.control, 4);
        spg.set_clock(c.fast);
        spg.write(Spg::reg_load, 0x01060359, 4);
        EXPECT_EQ(spg.line_period, c.period) << c.control << " " << c.fast;
    }
}

TEST_F(SpgTest, WritingLoadRestartsTheLineTiming) {
    scheduler.run_until(5000);
    spg.write(Spg::reg_load, 0x010601AC, 4);  // 429 pixels: 6355 cycles
    EXPECT_EQ(spg.line_period, 6355u);
    // Counted from the write at 5000, not from the start of the running line: 11355 replaces the
    // old deadline of 12711.
    EXPECT_EQ(scheduler.next_deadline(), 5000u + 6355);
}

TEST_F(SpgTest, LoweringTheVerticalCountWrapsToLineZeroAndCountsAFrame) {
    run_lines(100);
    spg.write(Spg::reg_load, 0x00320359, 4);  // 51 lines
    run_lines(1);
    EXPECT_EQ(spg.line, 0u);
    EXPECT_EQ(spg.frame_count, 1u);
}

TEST_F(SpgTest, StatusShowsLineBlankingAndVsync) {
    run_lines(259);
    // Between the blanking start (line 260) and the VBlank-in line nothing is set yet.
    EXPECT_EQ(spg.read(Spg::reg_status, 4), 259u);
    run_lines(1);
    EXPECT_EQ(spg.read(Spg::reg_status, 4), 260u | 0x800 | 0x2000);
    run_lines(3 + 21);  // line 21 ends the blanking
    EXPECT_EQ(spg.read(Spg::reg_status, 4), 21u);
    // With the vblank flag clear, a line past the blanking start still reads blanking.
    spg.write(Spg::reg_vblank, 0x00150020, 4);  // blanking start 32, end 21
    run_lines(20);
    EXPECT_EQ(spg.read(Spg::reg_status, 4), 41u | 0x800 | 0x2000);
    spg.write(Spg::reg_vblank, 0x00290020, 4);  // end at 41: past it, the flag stays clear
    spg.in_vblank = false;
    EXPECT_EQ(spg.read(Spg::reg_status, 4), 41u | 0x800);
}

TEST_F(SpgTest, FieldParityTogglesOnlyWithInterlace) {
    run_lines(263);
    EXPECT_EQ(spg.read(Spg::reg_status, 4) & 0x400, 0u);
    spg.write(Spg::reg_control, 0x10, 4);
    run_lines(263);
    EXPECT_EQ(spg.read(Spg::reg_status, 4) & 0x400, 0x400u);
    run_lines(263);
    EXPECT_EQ(spg.read(Spg::reg_status, 4) & 0x400, 0u);
}

TEST_F(SpgTest, OnlyExactRegisterAddressesTakeWrites) {
    spg.write(Spg::reg_width + 1, 5, 4);
    spg.write(Spg::reg_status, 5, 4);
    EXPECT_EQ(spg.read(Spg::reg_width, 4), 0x07F1933Fu);
    EXPECT_EQ(spg.read(Spg::reg_width + 1, 4), 0u);
    // The size is ignored: a one-byte write stores all of 0x1234.
    spg.write(Spg::reg_hblank, 0x1234, 1);
    EXPECT_EQ(spg.read(Spg::reg_hblank, 1), 0x1234u);
}

TEST_F(SpgTest, ResetKeepsTheClockAndRestartsAtFrameZero) {
    spg.set_clock(true);
    run_lines(300);
    spg.reset();
    EXPECT_EQ(spg.frame_count, 0u);
    EXPECT_EQ(spg.line, 0u);
    EXPECT_EQ(spg.line_period, 6355u);
    EXPECT_EQ(spg.read(Spg::reg_load, 4), 0x01060359u);
    EXPECT_EQ(scheduler.next_deadline(), scheduler.now + 6355);
}

}  // namespace
}  // namespace korvid::pvr
