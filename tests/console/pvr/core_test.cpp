/*
 * Checks the graphics core through its register window: defaults, write masks, resets, the FIFO
 * that feeds the tile accelerator, rendering and the direct texture path. Each test gets a fresh
 * core from the fixture, writes registers or 32-byte blocks, then reads registers back or looks at
 * the core's public counters and word list. Rendering finishes on the scheduler, so those tests
 * move time forward by hand to either side of the expected moment.
 */
#include <stdexcept>

#include "tests/console/pvr/pvr_fixture.h"

namespace korvid::pvr::test {
namespace {

struct Default {
    std::uint32_t offset;
    std::uint32_t value;
};

TEST_F(PvrTest, RegistersStartAtTheirDefaults) {
    const Default defaults[] = {
        {0x000, 0x17FD11DB}, {0x004, 0x00000011}, {0x008, 0x00000007}, {0x07C, 0x0007DF77},
        {0x080, 0x00000007}, {0x098, 0x00402000}, {0x0A0, 0x00000020}, {0x0A4, 0x0000001F},
        {0x0A8, 0x15F28997}, {0x0E8, 0x00000108}, {0x0EC, 0x0000009D}, {0x0F0, 0x00150015},
        {0x0F4, 0x00000400}, {0x110, 0x00090639}, {0x11C, 0x000000FF}, {0x144, 0},
        {0x1FFC, 0},
    };
    for (const Default& d : defaults) EXPECT_EQ(read_reg(d.offset), d.value) << d.offset;
    EXPECT_EQ(core.list_type, list_none);
    EXPECT_EQ(core.read(reg::ta_fifo_lo, 4), 0u);
}

// One write and the value the register gives back afterwards, which differs where bits are masked
// or the write is not stored.
struct RegisterWrite {
    std::uint32_t offset;
    std::uint32_t value;
    std::uint32_t reads;
};

TEST_F(PvrTest, RegisterWritesStoreWhatTheTableSays) {
    const RegisterWrite writes[] = {
        {0x000, 0x12345678, 0x17FD11DB},  // ID ignored
        {0x004, 0x12345678, 0x00000011},  // REVISION ignored
        {0x050, 0xFFFFFFFF, 0x00FFFFFC},  // FB_R_SOF1
        {0x054, 0xFFFFFFFF, 0x00FFFFFC},  // FB_R_SOF2
        {0x060, 0xFFFFFFFF, 0x01FFFFFC},  // FB_W_SOF1
        {0x064, 0xFFFFFFFF, 0x01FFFFFC},  // FB_W_SOF2
        {0x014, 0xFFFFFFFF, 0},           // STARTRENDER not stored
        {0x144, 0x7FFFFFFF, 0},           // TA_LIST_INIT without bit 31
        {0x150, 0x12345678, 0},           // TA_YUV_TEX_CNT ignored
        {0x160, 0xFFFFFFFF, 0},           // TA_LIST_CONT not stored
        {0x128, 0xCAFEBABE, 0xCAFEBABE},  // TA_ISP_BASE plain
        {0x017, 0x00000005, 0x00000005},  // unaligned inside STARTRENDER stores at 0x014
    };
    // The rows share one core and their order matters: 0x014 must still read 0 in its own row
    // before the last row stores 5 there. That row writes 0x017, and 0x017 & ~3 = 0x014 is where
    // it is read back.
    for (const RegisterWrite& w : writes) {
        write_reg(w.offset, w.value);
        EXPECT_EQ(read_reg(w.offset & ~3u), w.reads) << std::hex << w.offset;
    }
    EXPECT_EQ(core.frame_swaps, 1u);
    // One render for the whole table: the write to 0x014 starts it, while the unaligned write at
    // 0x017 is stored without starting another.
    EXPECT_EQ(core.renders, 1u);
    EXPECT_EQ(core.list_inits, 0u);
}

TEST_F(PvrTest, ListInitResetsTheTaAndItsPointers) {
    write_reg(reg::ta_isp_base, 0x00100000);
    write_reg(reg::ta_next_opb_init, 0x00200000);
    block(pcw(polygon, list_opaque));
    ASSERT_EQ(core.ta_words.size(), 8u);
    // One block is 8 words * 4 bytes = 32. The base written above is not part of the value yet,
    // because the pointer takes it over at list init.
    EXPECT_EQ(read_reg(reg::ta_itp_current), 32u);

    write_reg(reg::ta_list_init, 0x80000000);
    EXPECT_EQ(core.list_inits, 1u);
    EXPECT_TRUE(core.ta_words.empty());
    EXPECT_EQ(core.list_type, list_none);
    EXPECT_EQ(core.ta_state, 0u);
    EXPECT_EQ(core.list_stats[list_opaque].polygons, 0u);
    EXPECT_EQ(core.ta_blocks, 1u);  // not reset
    EXPECT_EQ(read_reg(reg::ta_next_opb), 0x00200000u);
    EXPECT_EQ(read_reg(reg::ta_itp_current), 0x00100000u);
    EXPECT_EQ(read_reg(reg::ta_list_init), 0u);
}

// The value 6 sets bits 1 and 2 and leaves bit 0 clear, so it is stored but the collected words
// stay. A write to the list continuation register empties them as well.
TEST_F(PvrTest, SoftResetResetsTheTaOnlyWithBitZero) {
    block(pcw(polygon, list_opaque));
    write_reg(reg::softreset, 6);
    EXPECT_EQ(read_reg(reg::softreset), 6u);
    EXPECT_EQ(core.ta_words.size(), 8u);
    write_reg(reg::softreset, 1);
    EXPECT_EQ(read_reg(reg::softreset), 1u);
    EXPECT_TRUE(core.ta_words.empty());

    block(pcw(polygon, list_opaque));
    write_reg(reg::ta_list_cont, 0);
    EXPECT_TRUE(core.ta_words.empty());
}

TEST_F(PvrTest, SingleWordFifoWritesMakeABlockOnTheEighthWord) {
    // Seven words are merely staged. The write to offset 0x1C, the eighth slot, is what sends the
    // block, so a word count alone would not do.
    for (std::uint32_t i = 0; i < 7; ++i) core.write(reg::ta_fifo_lo + 4 * i, 0x100 + i, 4);
    EXPECT_EQ(core.ta_blocks, 0u);
    core.write(reg::ta_fifo_lo + 0x1C, 0x107, 4);
    ASSERT_EQ(core.ta_words.size(), 8u);
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(core.ta_words[i], 0x100 + i);

    // A lone write to the last word re-sends the stale staging words.
    core.write(reg::ta_fifo_lo + 0x3C, 0x207, 4);
    // Offset 0x3C is the last slot of the next 32 bytes (0x3C & 0x1F = 0x1C). Slots 0 to 6 still
    // hold 0x100 to 0x106 from the first block, and slot 7 is the new word.
    ASSERT_EQ(core.ta_words.size(), 16u);
    EXPECT_EQ(core.ta_words[8], 0x100u);
    EXPECT_EQ(core.ta_words[15], 0x207u);
    EXPECT_EQ(core.ta_blocks, 2u);
}

// The hook throws out of the block write before the block is counted. The seen flag is already set
// by then, so the second block goes through without calling the hook again.
TEST_F(PvrTest, FirstTaHookRunsOnceAndAStopLeavesTheBlockUntracked) {
    int calls = 0;
    core.first_ta_hook = [&] {
        ++calls;
        throw std::runtime_error("stop");
    };
    EXPECT_THROW(block(pcw(polygon, list_opaque)), std::runtime_error);
    EXPECT_EQ(core.ta_blocks, 0u);
    EXPECT_TRUE(core.first_ta_seen);
    block(pcw(polygon, list_opaque));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(core.ta_blocks, 1u);
}

TEST_F(PvrTest, StartRenderHandsTheWordsToTheHookThenRaisesRenderDone) {
    block(pcw(polygon, list_opaque), 0x11);
    block(pcw(vertex, 0), 0x22);
    std::vector<std::uint32_t> seen;
    int calls = 0;
    core.render_hook = [&](const std::vector<std::uint32_t>& words) {
        ++calls;
        seen = words;
    };
    write_reg(reg::startrender, 1);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(seen, core.ta_words);
    ASSERT_EQ(seen.size(), 16u);
    EXPECT_EQ(seen[1], 0x11u);
    EXPECT_EQ(seen[9], 0x22u);

    // The completion time grows with the list: 200000 plus 4 for each of the 16 words is 200064.
    // Stopping one tick earlier shows that none of the three low interrupt bits comes too soon.
    const std::uint64_t delay = 200000 + 4 * 16;
    scheduler.run_until(delay - 1);
    EXPECT_EQ(raised() & 7, 0u);
    EXPECT_EQ(core.renders_done, 0u);
    scheduler.run_until(delay);
    EXPECT_EQ(raised() & 7, 7u);
    EXPECT_EQ(core.renders_done, 1u);

    // The list stays: a second render hands over the same words.
    write_reg(reg::startrender, 1);
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(core.renders, 2u);
}

TEST_F(PvrTest, StartRenderWithAnEmptyListAndARestartMovesTheCompletion) {
    // The 99 can't be a real count of an empty list, so a 0 afterwards proves that the hook ran
    // and was given no words.
    std::size_t words = 99;
    core.render_hook = [&](const std::vector<std::uint32_t>& w) { words = w.size(); };
    write_reg(reg::startrender, 1);
    EXPECT_EQ(words, 0u);
    scheduler.run_until(100000);
    // With no words the delay is 200000, so the first completion was due at 200000. Had it stayed
    // pending, renders_done would already be 1 at 299999; the long run at the end rules out a
    // second completion.
    write_reg(reg::startrender, 1);  // pending completion moves to 300,000
    scheduler.run_until(299999);
    EXPECT_EQ(core.renders_done, 0u);
    scheduler.run_until(300000);
    EXPECT_EQ(core.renders_done, 1u);
    scheduler.run_until(1000000);
    EXPECT_EQ(core.renders_done, 1u);
}

TEST_F(PvrTest, SpgRegistersAndThePixelClockGoToTheSyncGenerator) {
    write_reg(0x0D8, 0x01060359);  // SPG_LOAD
    EXPECT_EQ(spg.spg_load, 0x01060359u);
    EXPECT_EQ(read_reg(0x0D8), 0x01060359u);
    // The sync generator holds the value and the read goes to it, so the core's own register
    // array, indexed by offset / 4, stays untouched.
    EXPECT_EQ(core.regs[0x0D8 >> 2], 0u);

    // Bit 23 selects the fast pixel clock. Unlike the sync generator's registers, this one reads
    // back from a plain write while its clock bit is passed on.
    write_reg(reg::fb_r_ctrl, 0x00800000);
    EXPECT_TRUE(spg.clock_fast);
    EXPECT_EQ(read_reg(reg::fb_r_ctrl), 0x00800000u);
    write_reg(reg::fb_r_ctrl, 0x00000001);
    EXPECT_FALSE(spg.clock_fast);
}

TEST_F(PvrTest, DirectTexturePathWritesTheSixtyFourBitArea) {
    core.write(reg::texture_lo + 0x104, 0xA1B2C3D4, 4);
    // The write has size 2, yet the full 32-bit value lands in memory and counts as one word. The
    // offset wraps as 0x00FFFFFC & 0x007FFFFF = 0x007FFFFC.
    core.write(reg::texture_lo + 0x00FFFFFC, 0x01020304, 2);
    EXPECT_EQ(mem.read32(0x04000104), 0xA1B2C3D4u);
    EXPECT_EQ(mem.read32(0x047FFFFC), 0x01020304u);  // 8 MB wraps in the 16 MB window
    EXPECT_EQ(core.texture_words, 2u);
    EXPECT_EQ(core.ta_blocks, 0u);
}

TEST_F(PvrTest, WordListStopsGrowingAtItsBoundAndCountsTheRest) {
    const std::size_t blocks = Core::ta_word_limit / 8;
    for (std::size_t i = 0; i < blocks + 3; ++i) block(pcw(polygon, list_opaque));
    EXPECT_EQ(core.ta_words.size(), Core::ta_word_limit);
    // The three blocks past the bound are left out of the word list but still tracked, so the
    // block and polygon counters include them. List init makes room again.
    EXPECT_EQ(core.ta_blocks_dropped, 3u);
    EXPECT_EQ(core.ta_blocks, blocks + 3);
    EXPECT_EQ(core.list_stats[list_opaque].polygons, blocks + 3);
    write_reg(reg::ta_list_init, 0x80000000);
    block(pcw(polygon, list_opaque));
    EXPECT_EQ(core.ta_words.size(), 8u);
}

}  // namespace
}  // namespace korvid::pvr::test
