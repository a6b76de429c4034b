/*
 * Drives the G2 DMA engine through its register block, with a real memory map, interrupt
 * controller, scheduler and shared DMA bus behind it. A test programs a channel, starts it, and
 * then checks memory, the registers, the transfer counters and the raised interrupt bits. Data
 * moves as soon as the channel starts, but the end of a longer transfer is an event in scheduler
 * time, so such tests step the clock to the cycle before and the cycle of the event. A table of
 * bad requests checks that refusals move nothing and report an error instead of an end.
 */
#include "console/holly/g2_dma.h"

#include <gtest/gtest.h>

#include "console/core/dc_memory.h"
#include "console/core/holly_intc.h"
#include "console/core/scheduler.h"
#include "console/core/sh4_intc.h"
#include "tests/support/gtest/row_names.h"

namespace korvid::holly {
namespace {

constexpr std::uint32_t ram = 0x0C010000;
constexpr std::uint32_t sound_ram = 0x00800000;

// Members are constructed in declaration order and later ones take references to earlier ones, so
// g2 has to stay after the scheduler, holly, mem and bus.
class G2DmaTest : public ::testing::Test {
protected:
    G2DmaTest() {
        // Each word holds its own offset, so a copy that is shifted or repeated shows up: the word
        // at ram + 0x80 is 0x5A000080.
        for (std::uint32_t i = 0; i < 0x400; i += 4) mem.write32(ram + i, 0x5A000000 + i);
    }

    void set(std::uint32_t n, std::uint32_t offset, std::uint32_t value) {
        g2.write(G2Dma::base + G2Dma::channel_stride * n + offset, value, 4);
    }
    std::uint32_t get(std::uint32_t n, std::uint32_t offset) {
        return g2.read(G2Dma::base + G2Dma::channel_stride * n + offset, 4);
    }
    // ST is written last because it triggers the transfer with whatever the other registers hold,
    // and it has no effect while EN is clear. With dir 0 the data goes from STAR to STAG, with 1
    // from STAG to STAR.
    void start(std::uint32_t n, std::uint32_t star, std::uint32_t stag, std::uint32_t len,
               std::uint32_t dir = 0) {
        set(n, G2Dma::off_star, star);
        set(n, G2Dma::off_stag, stag);
        set(n, G2Dma::off_len, len);
        set(n, G2Dma::off_dir, dir);
        set(n, G2Dma::off_en, 1);
        set(n, G2Dma::off_st, 1);
    }

    mem::DcMemory mem;
    sched::Scheduler scheduler;
    sh4::Intc sh4;
    Intc holly{sh4};
    mem::DmaBus bus{scheduler};
    G2Dma g2{scheduler, holly, mem, bus};
};

// 0x80 bytes complete inside the ST write, without the scheduler running; the next test shows that
// 0x84 bytes do not.
TEST_F(G2DmaTest, ShortTransferMovesAndEndsAtOnce) {
    start(0, ram, sound_ram, 0x80);
    for (std::uint32_t i = 0; i < 0x80; i += 4) {
        EXPECT_EQ(mem.read32(sound_ram + i), 0x5A000000 + i) << i;
    }
    // The first word past the end is still zero, so the copy stopped at LEN.
    EXPECT_EQ(mem.read32(sound_ram + 0x80), 0u);
    EXPECT_TRUE(holly.is_raised(irq::g2_dma0_end));
    EXPECT_EQ(get(0, G2Dma::off_st), 0u);
    EXPECT_EQ(get(0, G2Dma::off_len), 0u);
    // EN survives the end because bit 31 of LEN was clear.
    EXPECT_EQ(get(0, G2Dma::off_en), 1u);
    EXPECT_EQ(get(0, G2Dma::off_susp), G2Dma::susp_idle);
    EXPECT_EQ(get(0, G2Dma::off_star), ram + 0x80);  // both sides advance
    EXPECT_EQ(get(0, G2Dma::off_stag), sound_ram + 0x80);
    EXPECT_EQ(g2.transfers, 1u);
    EXPECT_EQ(g2.bytes, 0x80u);
    EXPECT_EQ(g2.sound_bytes, 0x80u);
}

TEST_F(G2DmaTest, LongTransferEndsFourCyclesPerByteLater) {
    start(1, ram, sound_ram, 0x84);
    EXPECT_EQ(mem.read32(sound_ram + 0x80), 0x5A000080u);  // the data is already there
    // Channel n signals its end on bit g2_dma0_end + n.
    EXPECT_FALSE(holly.is_raised(irq::g2_dma0_end + 1));
    EXPECT_EQ(get(1, G2Dma::off_st), 1u);
    EXPECT_EQ(get(1, G2Dma::off_susp), 0u);

    // Only the ST write is ignored here: the new STAR, STAG and LEN values still reach the
    // registers, which explains the address checked at the end.
    start(1, ram + 0x100, sound_ram + 0x100, 0x20);  // busy: ignored
    EXPECT_EQ(g2.transfers, 1u);

    // 0x84 is 132 bytes, and at four cycles a byte the end falls on cycle 528, so 527 is the last
    // cycle without the interrupt.
    scheduler.run_until(527);
    EXPECT_FALSE(holly.is_raised(irq::g2_dma0_end + 1));
    scheduler.run_until(528);
    EXPECT_TRUE(holly.is_raised(irq::g2_dma0_end + 1));
    EXPECT_EQ(get(1, G2Dma::off_st), 0u);
    EXPECT_EQ(get(1, G2Dma::off_susp), G2Dma::susp_idle);
    // LEN was rewritten while busy, and the completion advances by what LEN holds.
    EXPECT_EQ(get(1, G2Dma::off_star), ram + 0x100 + 0x20);
}

TEST_F(G2DmaTest, ATransferLongerThanASliceMovesTheRestWhenTheBusHasCaughtUp) {
    constexpr std::uint32_t slice = mem::DmaBus::slice_bytes;
    constexpr std::uint32_t len = slice + 0x40;
    // The fixture fills only 0x400 bytes, so the whole length gets a pattern of its own before
    // both slices are compared.
    for (std::uint32_t i = 0; i < len; i += 4) mem.write32(ram + i, 0x3C000000 + i);
    start(0, ram, sound_ram, len);
    EXPECT_EQ(mem.read32(sound_ram + slice - 4), 0x3C000000 + slice - 4);
    EXPECT_EQ(mem.read32(sound_ram + slice), 0u);
    EXPECT_EQ(get(0, G2Dma::off_st), 1u);

    // The first slice keeps the bus busy for its bus time; the rest moves once no more than the
    // limit of it is left, and the end still comes four cycles a byte after the start.
    const std::uint64_t rest_at =
        mem::DmaBus::cost(slice, G2Dma::cycles_per_byte) - mem::DmaBus::backlog_limit;
    // One cycle early the second slice must still be absent, which pins the moment of the move and
    // not just its order.
    scheduler.run_until(rest_at - 1);
    EXPECT_EQ(mem.read32(sound_ram + slice), 0u);
    scheduler.run_until(rest_at);
    EXPECT_EQ(mem.read32(sound_ram + len - 4), 0x3C000000 + len - 4);
    // The slices add up to one transfer, and bytes covers both of them.
    EXPECT_EQ(g2.transfers, 1u);
    EXPECT_EQ(g2.bytes, len);
    scheduler.run_until(std::uint64_t{len} * G2Dma::cycles_per_byte - 1);
    EXPECT_FALSE(holly.is_raised(irq::g2_dma0_end));
    scheduler.run_until(std::uint64_t{len} * G2Dma::cycles_per_byte);
    EXPECT_TRUE(holly.is_raised(irq::g2_dma0_end));
    EXPECT_EQ(get(0, G2Dma::off_stag), sound_ram + len);
}

// Bit 31 of LEN is a flag and not part of the length: 0x80000080 moves 0x80 bytes and clears EN
// when the transfer ends.
TEST_F(G2DmaTest, LengthBitThirtyOneDisablesTheChannelAtTheEnd) {
    start(2, ram, sound_ram, 0x80000080);
    EXPECT_TRUE(holly.is_raised(irq::g2_dma0_end + 2));
    EXPECT_EQ(get(2, G2Dma::off_en), 0u);
    EXPECT_EQ(get(2, G2Dma::off_stag), sound_ram + 0x80);
    EXPECT_EQ(g2.bytes, 0x80u);
}

TEST_F(G2DmaTest, GToSystemDirectionAndNonSoundDestinations) {
    for (std::uint32_t i = 0; i < 0x40; i += 4) mem.write32(sound_ram + 0x1000 + i, 0xC0DE0000 + i);
    start(3, 0x0C020000, sound_ram + 0x1000, 0x40, 1);
    for (std::uint32_t i = 0; i < 0x40; i += 4) {
        EXPECT_EQ(mem.read32(0x0C020000 + i), 0xC0DE0000 + i) << i;
    }
    EXPECT_TRUE(holly.is_raised(irq::g2_dma0_end + 3));
    // sound_bytes counts only what is written to sound RAM, so the 0x40 bytes just read out of it
    // add nothing.
    EXPECT_EQ(g2.sound_bytes, 0u);

    start(0, 0x04000000, sound_ram + 0x2000, 0x20);  // video memory to sound RAM
    EXPECT_EQ(g2.sound_bytes, 0x20u);
    EXPECT_EQ(g2.transfers, 2u);
}

struct RefusalCase {
    const char* what;
    std::uint32_t star;
    std::uint32_t stag;
    std::uint32_t len;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const RefusalCase& row, std::ostream* os) {
    *os << row.what;
}

class G2RefusalTest : public G2DmaTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(G2RefusalTest, CountsDisablesAndRaisesTheErrorBit) {
    const RefusalCase& c = GetParam();
    start(0, c.star, c.stag, c.len);
    EXPECT_EQ(g2.refused, 1u) << c.what;
    EXPECT_EQ(g2.transfers, 0u) << c.what;
    EXPECT_EQ(get(0, G2Dma::off_en), 0u) << c.what;
    EXPECT_EQ(get(0, G2Dma::off_st), 0u) << c.what;
    // A refusal raises the error bit and leaves the end bit clear, so a guest waiting for the end
    // interrupt does not take it for a finished transfer.
    EXPECT_TRUE(holly.is_raised(irq::err_g2_refused)) << c.what;
    EXPECT_FALSE(holly.is_raised(irq::g2_dma0_end)) << c.what;
    EXPECT_EQ(mem.read32(sound_ram), 0u) << c.what;
}

// Each row breaks one rule and keeps the other values valid. Areas are 64 MB, so the area number
// is the address shifted right by 26: 0x14000000 gives 5 and 0x08000000 gives 2. The second row
// has only the flag bit set, which leaves a length of zero.
INSTANTIATE_TEST_SUITE_P(
    Requests, G2RefusalTest,
    ::testing::Values(RefusalCase{"zero length", ram, sound_ram, 0},
                      RefusalCase{"zero length with the disable bit", ram, sound_ram, 0x80000000},
                      RefusalCase{"system side in area 0", 0x00800000, sound_ram, 0x20},
                      RefusalCase{"system side in area 5", 0x14000000, sound_ram, 0x20},
                      RefusalCase{"G2 side in area 1", ram, 0x04000000, 0x20},
                      RefusalCase{"G2 side in area 2", ram, 0x08000000, 0x20}),
    korvid::test::RowName());

TEST_F(G2DmaTest, StartWithoutEnableDoesNothing) {
    set(0, G2Dma::off_star, ram);
    set(0, G2Dma::off_stag, sound_ram);
    set(0, G2Dma::off_len, 0x20);
    set(0, G2Dma::off_st, 1);
    // The sum is zero only if the start neither ran nor was counted as a refusal.
    EXPECT_EQ(g2.transfers + g2.refused, 0u);
    EXPECT_EQ(get(0, G2Dma::off_st), 0u);
    EXPECT_EQ(holly.isterr, 0u);
}

struct WriteCase {
    // Channels are 0x20 bytes apart, so 0x24 is register 0x04 of channel 1 and 0x6C is register
    // 0x0C of channel 3.
    std::uint32_t offset;  // from the block base
    std::uint32_t value;
    std::uint32_t reads;
};

TEST_F(G2DmaTest, RegisterWritesAndDefaults) {
    for (std::uint32_t n = 0; n < 4; ++n) EXPECT_EQ(get(n, G2Dma::off_susp), 0x10u);
    EXPECT_EQ(g2.read(G2Dma::reg_g2id, 4), 0x12u);
    // The expected values show the writable bits: addresses lose their low five bits and the top
    // three, so 0xFFFFFFFF reads back as 0x1FFFFFE0. The EN row writes every bit but bit 0 and
    // reads 0, so bit 0 alone counts.
    const WriteCase writes[] = {
        {0x00, 0xFFFFFFFF, 0x1FFFFFE0},                            // STAG
        {0x24, 0xFFFFFFFF, 0x1FFFFFE0},                            // STAR of channel 1
        {0x48, 0xFFFFFFFF, 0x9FFFFFFF},                            // LEN of channel 2
        {0x6C, 0xFFFFFFFF, 1},                                     // DIR of channel 3
        {0x10, 0xFFFFFFFF, 1},                                     // TSEL
        {0x14, 0xFFFFFFFE, 0},                                     // EN
        {0x1C, 0xFFFFFFFF, 0x11},                                  // SUSP keeps its idle bit
        {0x1C, 0x00000000, 0x10},       {0x80, 0xFFFFFFFF, 0x12},  // SB_G2ID ignored
        {0x90, 0xDEADBEEF, 0xDEADBEEF},                            // above it: stored
    };
    for (const WriteCase& w : writes) {
        g2.write(G2Dma::base + w.offset, w.value, 4);
        EXPECT_EQ(g2.read(G2Dma::base + w.offset, 4), w.reads) << std::hex << w.offset;
    }
}

}  // namespace
}  // namespace korvid::holly
