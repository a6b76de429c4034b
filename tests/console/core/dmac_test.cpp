/*
 * Programs Dmac through its registers, as a guest would, and checks the copied bytes, the
 * registers afterwards and the count of transfers. Source, destination, count and DMAOR are
 * written first, because the CHCR write is what starts a copy. A short copy is finished when that
 * write returns; a longer one moves a slice at a time through DmaBus and needs the scheduler to
 * run. Completion by an outside device is signalled through complete_external.
 */
#include "console/core/dmac.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/core/dc_memory.h"
#include "console/core/scheduler.h"
#include "tests/support/gtest/row_names.h"

namespace korvid::sh4 {
namespace {

// The registers of neighbouring channels lie 0x10 bytes apart, so the same step serves all four
// helpers.
constexpr std::uint32_t sar(std::uint32_t n) {
    return Dmac::reg_sar0 + 0x10 * n;
}
constexpr std::uint32_t dar(std::uint32_t n) {
    return Dmac::reg_dar0 + 0x10 * n;
}
constexpr std::uint32_t dmatcr(std::uint32_t n) {
    return Dmac::reg_dmatcr0 + 0x10 * n;
}
constexpr std::uint32_t chcr(std::uint32_t n) {
    return Dmac::reg_chcr0 + 0x10 * n;
}

class DmacTest : public ::testing::Test {
protected:
    void fill(std::uint32_t address, std::uint32_t bytes) {
        // Gives 1, 8, 15 and so on. The step is odd, so no value repeats within 256 bytes and a
        // shifted copy shows up; the first 73 bytes are nonzero, so they also differ from
        // untouched memory.
        for (std::uint32_t i = 0; i < bytes; ++i) mem.write8(address + i, (i * 7 + 1) & 0xFF);
    }
    std::uint8_t expected(std::uint32_t i) const { return (i * 7 + 1) & 0xFF; }

    // Members are constructed in this order, and each later one is handed earlier ones, so the
    // order must stay.
    mem::DcMemory mem;
    sched::Scheduler scheduler;
    mem::DmaBus bus{scheduler};
    Dmac dmac{mem, bus};
};

struct AutoCase {
    const char* what;
    std::uint32_t chcr;
    // Counts units, not bytes: 2 units of 32 bytes copy 64 bytes.
    std::uint32_t count;
    std::uint32_t src;
    std::uint32_t dst;
    std::uint32_t bytes;      // bytes copied
    std::uint32_t src_after;  // SAR after the transfer
    std::uint32_t dst_after;
};

void PrintTo(const AutoCase& row, std::ostream* os) {
    *os << row.what;
}

// Adds the parameter interface separately, because DmacTest already derives from testing::Test and
// TestWithParam would bring in a second copy of it.
class DmacAutoTest : public DmacTest, public ::testing::WithParamInterface<AutoCase> {};

TEST_P(DmacAutoTest, CopiesAtOnceAndEnds) {
    const AutoCase& c = GetParam();
    fill(c.src, c.bytes);
    dmac.write(Dmac::reg_dmaor, 0x8201, 4);
    dmac.write(sar(1), c.src, 4);
    dmac.write(dar(1), c.dst, 4);
    dmac.write(dmatcr(1), c.count, 4);
    // Must come last: this write starts the copy with whatever the other registers hold.
    dmac.write(chcr(1), c.chcr, 4);
    for (std::uint32_t i = 0; i < c.bytes; ++i) {
        ASSERT_EQ(mem.read8(c.dst + i), expected(i)) << c.what << " byte " << i;
    }
    // Memory starts zeroed, so a nonzero byte here means the copy ran too far.
    EXPECT_EQ(mem.read8(c.dst + c.bytes), 0u) << c.what;
    EXPECT_EQ(dmac.read(chcr(1), 4) & Dmac::chcr_te, Dmac::chcr_te) << c.what;
    EXPECT_EQ(dmac.read(dmatcr(1), 4), 0u) << c.what;
    EXPECT_EQ(dmac.read(sar(1), 4), c.src_after) << c.what;
    EXPECT_EQ(dmac.read(dar(1), 4), c.dst_after) << c.what;
    EXPECT_EQ(dmac.transfers, 1u);
}

// In CHCR, bits 4 to 6 give the unit, bits 8 to 11 the request source (4 is auto request), bits 12
// and 13 the source step and bits 14 and 15 the destination step. 0x5431 thus copies longs with
// both addresses rising: 4 units of 4 bytes move SAR from 0x8C010000 to 0x8C010010. 0x4431 differs
// only in a source step of 0, so SAR stays put.
INSTANTIATE_TEST_SUITE_P(
    Units, DmacAutoTest,
    ::testing::Values(
        AutoCase{"32-byte units", 0x5441, 2, 0x8C010000, 0x8C020000, 64, 0x8C010040, 0x8C020040},
        AutoCase{"bytes", 0x5411, 5, 0x8C010000, 0x8C020000, 5, 0x8C010005, 0x8C020005},
        AutoCase{"words", 0x5421, 3, 0x8C010000, 0x8C020000, 6, 0x8C010006, 0x8C020006},
        AutoCase{"longs", 0x5431, 4, 0x8C010000, 0x8C020000, 16, 0x8C010010, 0x8C020010},
        AutoCase{"quads", 0x5401, 2, 0x8C010000, 0x8C020000, 16, 0x8C010010, 0x8C020010},
        AutoCase{"fixed source", 0x4431, 1, 0x8C010000, 0x8C020000, 4, 0x8C010000, 0x8C020004},
        AutoCase{"into video memory", 0x5441, 1, 0x8C010000, 0xA5000000, 32, 0x8C010020,
                 0xA5000020}),
    korvid::test::RowName());

TEST_F(DmacTest, DecrementingSourceCopiesUnitsBackwards) {
    dmac.write(Dmac::reg_dmaor, 1, 4);
    mem.write32(0x8C010004, 0x11111111);
    mem.write32(0x8C010000, 0x22222222);
    dmac.write(sar(0), 0x8C010004, 4);
    dmac.write(dar(0), 0x8C020000, 4);
    dmac.write(dmatcr(0), 2, 4);
    dmac.write(chcr(0), 0x6431, 4);  // DM +1, SM -1, TS 3
    EXPECT_EQ(mem.read32(0x8C020000), 0x11111111u);
    EXPECT_EQ(mem.read32(0x8C020004), 0x22222222u);
    // Two steps of 4 down from 0x8C010004 end one unit below the last one read.
    EXPECT_EQ(dmac.read(sar(0), 4), 0x8C00FFFCu);
}

TEST_F(DmacTest, NothingStartsWithoutAutoRequestDmeOrAClearTe) {
    struct Case {
        const char* what;
        std::uint32_t dmaor;
        std::uint32_t chcr;
    };
    // Each row departs from the working pair 0x8201 and 0x5441 in one respect, so a failure points
    // to a single condition.
    for (Case c : {Case{"rs 2", 0x8201, 0x5241}, Case{"dme clear", 0x8200, 0x5441},
                   Case{"de clear", 0x8201, 0x5440}, Case{"ts 5", 0x8201, 0x5451}}) {
        // Fresh objects per row keep a TE flag or copied bytes from leaking into the next one.
        mem::DcMemory m;
        sched::Scheduler s;
        mem::DmaBus b{s};
        Dmac d{m, b};
        m.write32(0x8C010000, 0xDEADBEEF);
        d.write(Dmac::reg_dmaor, c.dmaor, 4);
        d.write(sar(1), 0x8C010000, 4);
        d.write(dar(1), 0x8C020000, 4);
        d.write(dmatcr(1), 1, 4);
        d.write(chcr(1), c.chcr, 4);
        EXPECT_EQ(m.read32(0x8C020000), 0u) << c.what;
        EXPECT_EQ(d.transfers, 0u) << c.what;
        EXPECT_EQ(d.read(chcr(1), 4) & Dmac::chcr_te, 0u) << c.what;
    }
    // A set TE written back as 1 stays set and blocks a restart.
    dmac.write(Dmac::reg_dmaor, 0x8201, 4);
    dmac.write(dmatcr(1), 1, 4);
    dmac.write(chcr(1), 0x5441, 4);
    EXPECT_EQ(dmac.transfers, 1u);
    // The finished transfer left the count at 0. Loading it again leaves the set TE as the reason
    // nothing starts.
    dmac.write(dmatcr(1), 1, 4);
    dmac.write(chcr(1), 0x5443, 4);
    EXPECT_EQ(dmac.transfers, 1u);
    // Bit 1 is now written as 0, which clears TE and lets the same write start the copy.
    dmac.write(chcr(1), 0x5441, 4);
    EXPECT_EQ(dmac.transfers, 2u);
}

TEST_F(DmacTest, ATransferLongerThanASliceCountsDownAndEndsWhenTheBusHasCaughtUp) {
    constexpr std::uint32_t slice = mem::DmaBus::slice_bytes;  // byte units
    constexpr std::uint32_t count = slice + 5;
    fill(0x8C100000, count);
    dmac.write(Dmac::reg_dmaor, 0x8201, 4);
    dmac.write(sar(3), 0x8C100000, 4);
    dmac.write(dar(3), 0x8C400000, 4);
    dmac.write(dmatcr(3), count, 4);
    dmac.write(chcr(3), 0x5411, 4);
    // Only the first slice has moved by now: 5 units remain, TE is clear and the channel is marked
    // busy.
    EXPECT_EQ(mem.read8(0x8C400000 + slice - 1), expected(slice - 1));
    EXPECT_EQ(mem.read8(0x8C400000 + slice), 0u);
    EXPECT_EQ(dmac.read(dmatcr(3), 4), 5u);
    EXPECT_EQ(dmac.read(chcr(3), 4) & Dmac::chcr_te, 0u);
    EXPECT_TRUE(dmac.busy[3]);

    // The slice's bus time is within the bus's limit: the rest moves at the clock's next run.
    static_assert(mem::DmaBus::cost(slice, mem::DmaBus::cycles_per_byte) <=
                  mem::DmaBus::backlog_limit);
    scheduler.run_until(0);
    for (std::uint32_t i = slice; i < count; ++i) {
        EXPECT_EQ(mem.read8(0x8C400000 + i), expected(i)) << i;
    }
    EXPECT_EQ(dmac.read(dmatcr(3), 4), 0u);
    EXPECT_EQ(dmac.read(chcr(3), 4) & Dmac::chcr_te, Dmac::chcr_te);
    EXPECT_EQ(dmac.read(sar(3), 4), 0x8C100000 + count);
    // Both slices together count as one transfer.
    EXPECT_EQ(dmac.transfers, 1u);
    EXPECT_FALSE(dmac.busy[3]);
}

TEST_F(DmacTest, RegisterMasks) {
    dmac.write(dmatcr(3), 0xFFFFFFFF, 4);
    EXPECT_EQ(dmac.read(dmatcr(3), 4), 0xFFFFFFu);
    // Bit 0 is left clear so that nothing starts. TE was written as 1 yet reads 0, since a write
    // can keep it but not set it.
    dmac.write(chcr(0), 0xFFFFFFFE, 4);
    EXPECT_EQ(dmac.read(chcr(0), 4), 0xFF0FFFF4u);
    dmac.write(chcr(2), 0xFFFFFFFE, 4);
    // Channel 2 also drops bits 16 and 18, which channel 0 keeps.
    EXPECT_EQ(dmac.read(chcr(2), 4), 0xFF0AFFF4u);
    // Set directly because register writes cannot raise these two flags; writing ones keeps them
    // and writing zeros clears them.
    dmac.dmaor = 0x6;
    dmac.write(Dmac::reg_dmaor, 0xFFFFFFFF, 4);
    EXPECT_EQ(dmac.read(Dmac::reg_dmaor, 4), 0xFFFF8207u);
    dmac.write(Dmac::reg_dmaor, 0x8201, 4);
    EXPECT_EQ(dmac.read(Dmac::reg_dmaor, 4), 0x8201u);  // NMIF and AE only clear
}

TEST_F(DmacTest, ExternalCompletionSetsTeAndCallsBackWhenIeIsSet) {
    std::vector<std::uint32_t> ended;
    dmac.on_transfer_end = [&](std::uint32_t n) { ended.push_back(n); };
    dmac.write(dmatcr(2), 0x40, 4);
    dmac.write(chcr(2), 0x12C0, 4);  // RS 2, TS 4, no IE
    dmac.complete_external(2);
    EXPECT_EQ(dmac.read(chcr(2), 4) & 3, 2u);
    EXPECT_EQ(dmac.read(dmatcr(2), 4), 0u);
    EXPECT_TRUE(ended.empty());
    dmac.write(chcr(2), 0x12C4, 4);  // IE, TE cleared by the write
    dmac.complete_external(6);       // the channel number is taken modulo 4
    // One entry only: the first completion had IE clear, and 6 modulo 4 is channel 2.
    EXPECT_EQ(ended, (std::vector<std::uint32_t>{2}));
}

}  // namespace
}  // namespace korvid::sh4
