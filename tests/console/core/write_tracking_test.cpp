/*
 * Checks the bookkeeping that guest memory does beside its writes: a running hash and count, a log
 * of chosen write indexes, a watch on a physical range, and a bitmap of touched video pages. The
 * tests set flags, ranges and hooks on a fresh DcMemory, write through guest addresses, then
 * compare what was recorded. The last two tests cover the fault log, which merges repeated faults,
 * caps how many it stores and sorts its report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/core/dc_memory.h"
#include "console/core/fault_log.h"

namespace korvid::mem {
namespace {

TEST(WriteHash, OneByteWriteGivesTheKnownHashInEveryMirror) {
    for (std::uint32_t address : {0x8C000000u, 0x0C000000u}) {
        DcMemory m;
        m.track_writes = true;
        // The fast paths are selected with tracking already on, and the write must still be hashed
        // and counted.
        m.select_fast_paths();
        m.write8(address, 0x12);
        // Both mirrors give one hash, so the segment bits of the address do not enter it.
        EXPECT_EQ(m.write_hash, 0x00780CF00433FA95ull) << std::hex << address;
        EXPECT_EQ(m.write_count, 1u);
    }
}

TEST(WriteHash, MaskSegmentMasksOnlyWordValues) {
    auto hash_of = [](bool mask, auto write) {
        DcMemory m;
        m.track_writes = true;
        m.mask_segment = mask;
        write(m);
        return m.write_hash;
    };
    auto word = [](std::uint32_t v) { return [v](DcMemory& m) { m.write32(0x8C000100, v); }; };
    auto half = [](std::uint32_t v) { return [v](DcMemory& m) { m.write16(0x8C000100, v); }; };
    // With the mask on, 0x8C001234 and 0x0C001234 hash alike because they differ only in the top
    // three bits. The 16-bit values 0xAC00 and 0x0C00 stay distinct even then.
    EXPECT_EQ(hash_of(true, word(0x8C001234)), hash_of(true, word(0x0C001234)));
    EXPECT_NE(hash_of(false, word(0x8C001234)), hash_of(false, word(0x0C001234)));
    EXPECT_NE(hash_of(true, half(0xAC00)), hash_of(true, half(0x0C00)));
}

TEST(WriteHash, HandlerAndUnmappedWritesAreNotTracked) {
    DcMemory m;
    m.track_writes = true;
    m.write32(0x00700000, 1);
    EXPECT_EQ(m.write_count, 0u);
    EXPECT_EQ(m.write_hash, 0u);
}

TEST(WriteLog, RangeLogsExactlyItsIndexes) {
    DcMemory m;
    m.track_writes = true;
    // The range is half open: indexes 10 and 11 are logged and 12 is not. The hook gets the
    // address as the guest wrote it, so index 10 reports 0xAC000000 + 40 = 0xAC000028.
    m.log_first = 10;
    m.log_end = 12;
    std::vector<std::uint64_t> logged;
    std::vector<std::uint32_t> addresses;
    m.write_log_hook = [&](std::uint64_t i, std::uint32_t a, std::uint64_t, std::uint32_t) {
        logged.push_back(i);
        addresses.push_back(a);
    };
    for (std::uint32_t i = 0; i < 20; ++i) m.write32(0xAC000000 + 4 * i, i);
    EXPECT_EQ(logged, (std::vector<std::uint64_t>{10, 11}));
    EXPECT_EQ(addresses, (std::vector<std::uint32_t>{0xAC000028, 0xAC00002C}));
    EXPECT_EQ(m.write_count, 20u);
}

TEST(WriteLog, SixtyFourBitAndStoreQueueWritesCountPerWord) {
    DcMemory m;
    m.track_writes = true;
    std::vector<std::uint32_t> addresses;
    m.log_first = 0;
    m.log_end = 100;
    m.write_log_hook = [&](std::uint64_t, std::uint32_t a, std::uint64_t, std::uint32_t s) {
        EXPECT_EQ(s, 4u);
        addresses.push_back(a);
    };
    m.write64(0x8C000010, 0);
    // This sets the upper address bits for store queue 0: 0x0C selects area 3, so the prefetch at
    // 0xE0000040 sends 32 bytes to 0x0C000040. That makes eight word entries after the two from
    // write64, and the register write itself adds none.
    m.write32(0xFF000038, 0x0C);
    m.prefetch(0xE0000040);
    ASSERT_EQ(addresses.size(), 10u);
    EXPECT_EQ(addresses[0], 0x8C000010u);
    EXPECT_EQ(addresses[1], 0x8C000014u);
    EXPECT_EQ(addresses[2], 0x0C000040u);
    EXPECT_EQ(addresses[9], 0x0C00005Cu);
}

TEST(WriteWatch, ReportsTheGuestAddressOfWritesInsideThePhysicalRange) {
    DcMemory m;
    m.watch_lo = 0x8C010000 & 0x1FFFFFFF;
    m.watch_hi = m.watch_lo + 4;
    std::vector<std::uint32_t> seen;
    m.watch_hook = [&](std::uint32_t a, std::uint32_t v, std::uint32_t s) {
        seen.insert(seen.end(), {a, v, s});
    };
    m.select_fast_paths();
    // Only this write is inside the range, at physical 0x0C010002. The next one lands on watch_hi,
    // which is exclusive, and the last covers the four bytes that end just below watch_lo.
    m.write8(0xAC010002, 0x5A);
    m.write8(0xAC010004, 0x5A);
    m.write32(0x8C00FFFC, 1);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0xAC010002, 0x5A, 1}));
}

// The pages are listed in ascending order, as the bitmap scan finds them, and the comparison also
// fails on an extra page.
struct DirtyCase {
    std::uint32_t address;
    std::uint32_t size;
    std::vector<std::uint32_t> pages;
};

TEST(VramDirty, DirectWritesMarkTheTouchedPages) {
    const DirtyCase cases[] = {
        {0x04000FFE, 4, {0, 1}},                        // unaligned word across a page boundary
        {0x047FFFFC, 4, {2047}},                        // last word of video memory
        {0xA4001000, 1, {1}},    {0x05001000, 2, {2}},  // 32-bit area: offset 0x2000
        {0x05400000, 4, {0}},                           // 32-bit area second half: offset 4
    };
    for (const DirtyCase& c : cases) {
        DcMemory m;
        if (c.size == 1) m.write8(c.address, 1);
        if (c.size == 2) m.write16(c.address, 1);
        if (c.size == 4) m.write32(c.address, 1);
        std::vector<std::uint32_t> pages;
        for (std::uint32_t p = 0; p < vram_pages; ++p) {
            // Each bitmap entry holds 64 pages, so page 2047 is bit 63 of entry 31.
            if ((m.vram_dirty[p / 64] >> (p & 63)) & 1) pages.push_back(p);
        }
        EXPECT_EQ(pages, c.pages) << std::hex << c.address;
        EXPECT_TRUE(m.vram_dirty_any);
    }
}

TEST(VramDirty, RamWritesMarkNothing) {
    DcMemory m;
    m.write32(0x8C000000, 1);
    EXPECT_FALSE(m.vram_dirty_any);
}

TEST(FaultLog, KeepsAtMost4096RecordsAndCountsTheRest) {
    FaultLog log;
    for (std::uint32_t i = 0; i < 5000; ++i) log.record(0x10000000 + 4 * i, 4, false);
    // This repeats a stored address, so it raises that record's count to 2 and the total to 5001.
    // The dropped count stays at 5000 - 4096 = 904.
    log.record(0x10000000, 4, false);
    EXPECT_EQ(log.records.size(), 4096u);
    EXPECT_EQ(log.dropped, 904u);
    EXPECT_EQ(log.total, 5001u);
    EXPECT_EQ(log.entries().front().count, 2u);
    std::string report = log.report();
    EXPECT_NE(report.find("0x10000000 r4 x2\n"), std::string::npos);
    EXPECT_NE(report.find("(904 more unique faults not recorded)\n"), std::string::npos);
}

// The records go in out of order to show each sort key: 0x00000010 is recorded last but printed
// first, r4 comes before w2 despite its larger size, and r1 comes before r4.
TEST(FaultLog, OrderIsAddressThenReadsBeforeWritesThenSize) {
    FaultLog log;
    log.record(0x005F7000, 4, true);
    log.record(0x005F7000, 2, true);
    log.record(0x005F7000, 4, false);
    log.record(0x005F7000, 1, false);
    log.record(0x00000010, 4, true);
    EXPECT_EQ(log.report(),
              "0x00000010 w4 x1\n"
              "0x005f7000 r1 x1\n"
              "0x005f7000 r4 x1\n"
              "0x005f7000 w2 x1\n"
              "0x005f7000 w4 x1\n");
}

}  // namespace
}  // namespace korvid::mem
