/*
 * Tests the system block's channel 2 DMA, which takes main RAM data to the tile accelerator FIFO,
 * the YUV converter or video memory depending on the destination address. The source and count sit
 * in the SH4 DMA controller, the destination and length in the system block, and a write to C2DST
 * starts the transfer from both. It completes within that write, so no test here advances the
 * scheduler. The results are read from the graphics core, memory, the DMA controller, the
 * interrupt bits and the counters. The remaining tests cover register masks and the soft reset
 * key.
 */
#include "console/holly/sys_block.h"

#include <gtest/gtest.h>

#include "console/core/dc_memory.h"
#include "console/core/dmac.h"
#include "console/core/holly_intc.h"
#include "console/core/scheduler.h"
#include "console/core/sh4_intc.h"
#include "console/core/spg.h"
#include "console/pvr/core.h"
#include "tests/support/gtest/row_names.h"

namespace korvid::holly {
namespace {

// A P1 segment address, the cached view of physical 0x0C100000, so the source check has to accept
// main RAM with segment bits set.
constexpr std::uint32_t ram_source = 0x8C100000;

class SysBlockTest : public ::testing::Test {
protected:
    SysBlockTest() {
        // Area 4 has to lead to the graphics core for the store queue test, whose writes go
        // through mem and not through the system block.
        mem.map(0x10000000, 0x12000000, &pvr);
        for (std::uint32_t i = 0; i < 0x100; i += 4) mem.write32(ram_source + i, 0xA0000000 + i);
    }

    // The DMA controller's fields are set directly, the system block's registers through write().
    // DMATCR counts 32-byte units, so a length of 0x40 gives 2. C2DST must be written last, as it
    // starts the transfer with the values set before it.
    void start(std::uint32_t dmaor, std::uint32_t sar2, std::uint32_t c2dstat,
               std::uint32_t c2dlen) {
        dmac.dmaor = dmaor;
        dmac.sar[2] = sar2;
        dmac.dmatcr[2] = c2dlen / 32;
        sys.write(SysBlock::reg_c2dstat, c2dstat, 4);
        sys.write(SysBlock::reg_c2dlen, c2dlen, 4);
        sys.write(SysBlock::reg_c2dst, 1, 4);
    }

    bool raised(unsigned bit) const { return holly.is_raised(bit); }

    mem::DcMemory mem;
    sched::Scheduler scheduler;
    sh4::Intc sh4;
    Intc holly{sh4};
    // spg is passed to pvr, and pvr to sys, so this order of declaration has to stay.
    pvr::Spg spg{scheduler, holly};
    pvr::Core pvr{scheduler, holly, spg, mem};
    mem::DmaBus bus{scheduler};
    sh4::Dmac dmac{mem, bus};
    SysBlock sys{dmac, holly, mem, pvr, bus};
};

TEST_F(SysBlockTest, ChannelTwoFeedsTheTaFifoBlockByBlock) {
    start(0x8201, ram_source, 0x10000000, 0x40);
    // 0x40 bytes are 16 words, or two 32-byte blocks.
    ASSERT_EQ(pvr.ta_words.size(), 16u);
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(pvr.ta_words[i], 0xA0000000 + 4 * i);
    EXPECT_EQ(pvr.ta_blocks, 2u);
    // Completion sets TE and runs the count down to zero, yet SAR2 keeps its start value, so code
    // that restarts the channel must set the source again if it wants a different one.
    EXPECT_EQ(dmac.chcr[2] & sh4::Dmac::chcr_te, sh4::Dmac::chcr_te);
    EXPECT_EQ(dmac.dmatcr[2], 0u);
    EXPECT_EQ(dmac.sar[2], ram_source);  // not advanced
    EXPECT_EQ(sys.read(SysBlock::reg_c2dlen, 4), 0u);
    // A FIFO destination is not advanced, unlike a texture destination.
    EXPECT_EQ(sys.read(SysBlock::reg_c2dstat, 4), 0x10000000u);
    EXPECT_TRUE(raised(irq::ch2_dma_end));
    EXPECT_FALSE(raised(irq::yuv_end));
    EXPECT_EQ(sys.transfers, 1u);
    EXPECT_EQ(sys.ta_bytes, 0x40u);
    EXPECT_EQ(sys.refused, 0u);
}

TEST_F(SysBlockTest, StoreQueueAndDmaProduceTheSameWordList) {
    // QACR0 holds the area in bits 4 to 2, so 0x10 selects area 4 and a flush goes to 0x10000000.
    mem.write32(0xFF000038, 0x10);  // QACR0: store queue 0 writes to area 4
    for (std::uint32_t block = 0; block < 2; ++block) {
        for (std::uint32_t i = 0; i < 8; ++i) {
            mem.sq_write(0xE0000000 + 4 * i, mem.read32(ram_source + 32 * block + 4 * i));
        }
        // The eight writes only fill the 32-byte queue; the prefetch sends it off as one block.
        mem.prefetch(0xE0000000);
    }
    // Copied before the list init below, which empties ta_words so that the DMA run starts from
    // nothing.
    std::vector<std::uint32_t> by_store_queue = pvr.ta_words;
    ASSERT_EQ(by_store_queue.size(), 16u);

    pvr.write(pvr::reg::base + pvr::reg::ta_list_init, 0x80000000, 4);
    start(0x8201, ram_source, 0x10000000, 0x40);
    EXPECT_EQ(pvr.ta_words, by_store_queue);
}

TEST_F(SysBlockTest, ChannelTwoToTheYuvConverter) {
    pvr.write(pvr::reg::base + pvr::reg::ta_yuv_tex_ctrl, 0, 4);
    // 0x180 bytes are one 16 by 16 macroblock in 4:2:0: 256 bytes of Y and 64 each of U and V, or
    // 96 words. Converted to two bytes a pixel it becomes 512 bytes, or 128 words. With the size
    // register at 0 this one block completes the picture, hence yuv_end.
    start(0x8201, ram_source, 0x10800000, 0x180);
    EXPECT_EQ(pvr.yuv_words, 96u);
    EXPECT_EQ(pvr.texture_words, 128u);
    EXPECT_TRUE(pvr.ta_words.empty());
    EXPECT_EQ(sys.yuv_transfers, 1u);
    // ta_bytes includes the bytes sent to the converter.
    EXPECT_EQ(sys.ta_bytes, 0x180u);
    EXPECT_TRUE(raised(irq::yuv_end));
    EXPECT_TRUE(raised(irq::ch2_dma_end));
}

struct TextureCase {
    const char* what;
    std::uint32_t c2dstat;
    // Selects the path for bus 0: 0 writes through the 64-bit view at 0x04000000, 1 through the
    // 32-bit view at 0x05000000. LMMODE1 does the same for bus 1.
    std::uint32_t lmmode0;
    std::uint32_t lmmode1;
    std::uint32_t destination;  // guest address of the first word
    std::uint32_t after;        // SB_C2DSTAT after the transfer
};

void PrintTo(const TextureCase& row, std::ostream* os) {
    *os << row.what;
}

class TextureTest : public SysBlockTest, public ::testing::WithParamInterface<TextureCase> {};

TEST_P(TextureTest, CopiesIntoVideoMemoryAndAdvancesTheDestination) {
    const TextureCase& c = GetParam();
    sys.write(SysBlock::reg_lmmode0, c.lmmode0, 4);
    sys.write(SysBlock::reg_lmmode1, c.lmmode1, 4);
    start(0x8201, ram_source, c.c2dstat, 0x40);
    for (std::uint32_t i = 0; i < 0x40; i += 4) {
        EXPECT_EQ(mem.read32(c.destination + i), 0xA0000000 + i) << c.what << " +" << i;
    }
    // The word after the copy is untouched, so exactly 0x40 bytes were written.
    EXPECT_EQ(mem.read32(c.destination + 0x40), 0u) << c.what;
    EXPECT_EQ(sys.read(SysBlock::reg_c2dstat, 4), c.after) << c.what;
    EXPECT_EQ(sys.texture_bytes, 0x40u);
    EXPECT_EQ(sys.ta_bytes, 0u);
    EXPECT_TRUE(pvr.ta_words.empty());
    EXPECT_TRUE(raised(irq::ch2_dma_end));
    // The copy must mark video memory as dirty, just as other changes to it would need to be
    // noticed.
    EXPECT_TRUE(mem.vram_dirty_any);
}

// The third row sets LMMODE1 alone, so using LMMODE0 by mistake would put the data at 0x04000200.
// Its destination 0x13000200 has the bus bit 0x02000000 set, and adding 0x40 and dropping that bit
// gives 0x11000240.
INSTANTIATE_TEST_SUITE_P(
    Paths, TextureTest,
    ::testing::Values(TextureCase{"bus 0, 64-bit", 0x11000100, 0, 0, 0x04000100, 0x11000140},
                      TextureCase{"bus 0, 32-bit", 0x11000100, 1, 0, 0x05000100, 0x11000140},
                      TextureCase{"bus 1 follows LMMODE1, the advance drops the bus bit",
                                  0x13000200, 0, 1, 0x05000200, 0x11000240}),
    korvid::test::RowName());

// A wrong DMAOR leaves everything as it was: no end interrupt, CHCR untouched and the length still
// in its register.
TEST_F(SysBlockTest, RefusalsKeepTheFirstAndLastRequests) {
    start(0x0201, ram_source, 0x10000000, 0x40);  // DDT clear
    EXPECT_EQ(sys.refused, 1u);
    EXPECT_EQ(holly.istnrm, 0u);
    EXPECT_EQ(dmac.chcr[2], 0u);
    EXPECT_EQ(sys.read(SysBlock::reg_c2dlen, 4), 0x40u);
    EXPECT_TRUE(pvr.ta_words.empty());
    EXPECT_EQ(sys.first_refusal.dmaor, 0x0201u);
    EXPECT_EQ(sys.first_refusal.sar2, ram_source);
    EXPECT_EQ(sys.first_refusal.c2dstat, 0x10000000u);
    EXPECT_EQ(sys.first_refusal.c2dlen, 0x40u);

    // 0x18201 is the accepted 0x8201 plus bit 16, so the check must compare the full 32-bit value
    // and not only the low half.
    start(0x18201, ram_source, 0x10000000, 0x20);  // a bit in the high half
    EXPECT_EQ(sys.refused, 2u);
    EXPECT_EQ(holly.istnrm, 0u);
    // The first record is kept while the last one is overwritten, so both ends of a run of
    // refusals can be seen.
    EXPECT_EQ(sys.first_refusal.dmaor, 0x0201u);
    EXPECT_EQ(sys.last_refusal.dmaor, 0x18201u);
    EXPECT_EQ(sys.last_refusal.c2dlen, 0x20u);
    EXPECT_EQ(sys.transfers, 0u);
}

TEST_F(SysBlockTest, SourceOutsideMainRamIsAnAddressError) {
    start(0x8201, 0x04000000, 0x10000000, 0x40);
    EXPECT_EQ(sys.refused, 1u);
    // 0x8205 is 0x8201 with the address error flag, 0x4, added. Unlike a DMAOR refusal this one
    // raises the end interrupt, but TE stays clear because nothing was moved.
    EXPECT_EQ(dmac.dmaor, 0x8205u);
    EXPECT_TRUE(raised(irq::ch2_dma_end));
    EXPECT_EQ(dmac.chcr[2], 0u);
    EXPECT_TRUE(pvr.ta_words.empty());
    EXPECT_EQ(sys.last_refusal.sar2, 0x04000000u);
    EXPECT_EQ(sys.transfers, 0u);
}

struct WriteCase {
    std::uint32_t address;
    std::uint32_t value;
    std::uint32_t reads;
};

TEST_F(SysBlockTest, RegisterWritesAndDefaults) {
    EXPECT_EQ(sys.read(SysBlock::reg_sdstaw, 4), 0x08000000u);
    EXPECT_EQ(sys.read(SysBlock::reg_sdbaaw, 4), 0x08000000u);
    EXPECT_EQ(sys.read(SysBlock::reg_tfrem, 4), 8u);
    EXPECT_EQ(sys.read(SysBlock::reg_sbrev, 1), 0x0Bu);

    // Most rows write all ones to reveal the writable bits. SDBAAW gets zero and still reads
    // 0x08000000, so that bit cannot be cleared.
    const WriteCase writes[] = {
        {SysBlock::reg_c2dstat, 0xFFFFFFFF, 0x13FFFFE0},
        {SysBlock::reg_c2dlen, 0xFFFFFFFF, 0x00FFFFE0},
        {SysBlock::reg_sdstaw, 0xFFFFFFFF, 0x0FFFFFE0},
        {SysBlock::reg_sdbaaw, 0x00000000, 0x08000000},
        {SysBlock::reg_sdwlt, 0xFFFFFFFF, 1},
        {SysBlock::reg_sdlas, 0xFFFFFFFF, 1},
        {SysBlock::reg_sdst, 0xFFFFFFFF, 0},
        {SysBlock::reg_dbreqm, 0xFFFFFFFF, 1},
        {SysBlock::reg_bavlwc, 0xFFFFFFFF, 0x1F},
        {SysBlock::reg_c2dpryc, 0xFFFFFFFF, 0xF},
        {SysBlock::reg_c2dmaxl, 0xFFFFFFFF, 3},
        {SysBlock::reg_unnamed, 0xFFFFFFFF, 0},
        {SysBlock::reg_tfrem, 0xFFFFFFFF, 8},
        {SysBlock::reg_lmmode0, 0xFFFFFFFF, 1},
        {SysBlock::reg_lmmode1, 0xFFFFFFFF, 1},
        {SysBlock::reg_ffst, 0xFFFFFFFF, 0},
        {SysBlock::reg_sbrev, 0xFFFFFFFF, 0x0B},
        {SysBlock::reg_rbsplt, 0xFFFFFFFF, 0x80000000},
        {0x005F68A4, 0x12345678, 0x12345678},  // unlisted words store the value
        {0x005F68FF, 0x0000ABCD, 0x0000ABCD},  // at their word address
    };
    for (const WriteCase& w : writes) {
        sys.write(w.address, w.value, 4);
        // Reads use the word address: the value written at 0x005F68FF is found at 0x005F68FC.
        EXPECT_EQ(sys.read(w.address & ~3u, 4), w.reads) << std::hex << w.address;
    }
    // The SDST row reads back 0 but still counts as one sort DMA start. No row names C2DST, so no
    // transfer may have run.
    EXPECT_EQ(sys.sort_dma_starts, 1u);
    EXPECT_EQ(sys.transfers, 0u);
}

TEST_F(SysBlockTest, SoftResetCallsTheHookOnlyForItsKey) {
    sys.write(SysBlock::reg_sfres, SysBlock::sfres_key, 4);  // no hook: nothing
    EXPECT_EQ(sys.read(SysBlock::reg_sfres, 4), 0u);
    int calls = 0;
    sys.reset_hook = [&] { ++calls; };
    // A value other than the key must not reach the hook, and the register reads 0 even after a
    // successful reset.
    sys.write(SysBlock::reg_sfres, 0x7612, 4);
    EXPECT_EQ(calls, 0);
    sys.write(SysBlock::reg_sfres, SysBlock::sfres_key, 4);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sys.read(SysBlock::reg_sfres, 4), 0u);
}

}  // namespace
}  // namespace korvid::holly
