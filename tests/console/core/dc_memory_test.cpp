/*
 * Checks how DcMemory turns a 32-bit guest address into a host byte, a CCN register, a mapped
 * handler or a recorded fault. The DecodeCase table calls resolve() directly; the other tests go
 * through reads, writes, store queues and prefetch on a fresh DcMemory, with RecordingHandler logs
 * showing what a device would have seen. Regions are mapped before they are accessed, and changes
 * to tracking or watch fields count only after select_fast_paths(). The environment switch for the
 * fast paths is tried in child processes, which report back by exit code.
 */
#include "console/core/dc_memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recording_handler.h"
#include "set_env.h"

namespace korvid::mem {
namespace {

using test::RecordingHandler;

// The order must match the names in array_name, which uses the enumerator's value as an index.
enum class Array { main_ram, vram, sound_ram, bios_area, flash, oc_ram, store_queues };

struct DecodeCase {
    std::uint32_t address;
    Array array;
    // Counted in bytes for all arrays, including the store queues, whose storage is made of 32-bit
    // words.
    std::uint32_t offset;
};

const char* array_name(Array a) {
    static const char* const names[] = {"main_ram", "vram",   "sound_ram",   "bios_area",
                                        "flash",    "oc_ram", "store_queues"};
    // Nothing checks the index, so a new enumerator needs its name at the same position.
    return names[static_cast<int>(a)];
}

// "8C001000_main_ram_001000": the address, the array it reaches and the offset there.
std::string case_name(const DecodeCase& c) {
    // The longest array name has 12 characters, so a row takes 8 + 1 + 12 + 1 + 6 = 28 characters
    // plus the terminator. The address keeps the names distinct, as GoogleTest requires of the
    // tests in one suite.
    char text[48];
    std::snprintf(text, sizeof text, "%08X_%s_%06X", c.address, array_name(c.array), c.offset);
    return text;
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << case_name(c);
}

// Takes the memory by reference because the result points into that very object. Store queue words
// are viewed as bytes, so offset 0x24 is the first byte of word 9.
std::uint8_t* array_base(DcMemory& m, Array a) {
    switch (a) {
        case Array::main_ram:
            return m.main_ram;
        case Array::vram:
            return m.vram;
        case Array::sound_ram:
            return m.sound_ram;
        case Array::bios_area:
            return m.bios_area;
        case Array::flash:
            return m.flash;
        case Array::oc_ram:
            return m.oc_ram;
        case Array::store_queues:
            return reinterpret_cast<std::uint8_t*>(m.store_queue_data.data());
    }
    // Reached only by a value outside the enumeration; with no default case, compilers can warn
    // about an enumerator that was left out.
    return nullptr;
}

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, ReachesItsArrayAtTheOffset) {
    DcMemory m;
    const DecodeCase& c = GetParam();
    // A single byte, so a row may name the last byte of an array, such as 0x8CFFFFFF, without
    // running past its end.
    ResolvedAccess r = m.resolve(c.address, 1, false);
    // Fatal on purpose: the host pointer is compared only once the access is known to be direct.
    ASSERT_EQ(r.kind, ResolvedAccess::Kind::direct);
    EXPECT_EQ(r.host, array_base(m, c.array) + c.offset);
    EXPECT_EQ(m.faults.total, 0u);
}

// In the 32-bit video area bit 22 picks the half, and consecutive words of one half lie 8 bytes
// apart. 0x05000004 is word 1 of the lower half, so it lands at 8; 0x05400000 is word 0 of the
// upper half, so it lands at 4. 0xA5000006 is byte 2 of word 1, giving 8 + 2 = 0x0A. The 8 MB
// repeat brings 0x05800000 back to 0.
INSTANTIATE_TEST_SUITE_P(
    Areas, DecodeTest,
    ::testing::Values(
        // Main RAM in every segment and in the four 16 MB repeats of area 3.
        DecodeCase{0x8C001000, Array::main_ram, 0x001000},
        DecodeCase{0xAC001000, Array::main_ram, 0x001000},
        DecodeCase{0xCC001000, Array::main_ram, 0x001000},
        DecodeCase{0x0C001000, Array::main_ram, 0x001000},
        DecodeCase{0x0D001000, Array::main_ram, 0x001000},
        DecodeCase{0x0F001000, Array::main_ram, 0x001000},
        DecodeCase{0x6C001000, Array::main_ram, 0x001000},
        DecodeCase{0x8CFFFFFF, Array::main_ram, 0xFFFFFF},
        // Video memory: 64-bit area linear, 32-bit area interleaved.
        DecodeCase{0x04000010, Array::vram, 0x000010},
        DecodeCase{0xA4123456, Array::vram, 0x123456},
        DecodeCase{0x06000010, Array::vram, 0x000010},
        DecodeCase{0x04FFFFFF, Array::vram, 0x7FFFFF},
        DecodeCase{0x05000004, Array::vram, 0x000008},
        DecodeCase{0x05400000, Array::vram, 0x000004},
        DecodeCase{0x05800000, Array::vram, 0x000000},
        DecodeCase{0xA5000006, Array::vram, 0x00000A},
        DecodeCase{0x07000004, Array::vram, 0x000008},
        // Area 0: BIOS, flash repeating every 128 KB, sound RAM repeating every 2 MB.
        DecodeCase{0x00000000, Array::bios_area, 0x000000},
        DecodeCase{0xA01FFFFF, Array::bios_area, 0x1FFFFF},
        DecodeCase{0x00200000, Array::flash, 0x000000},
        DecodeCase{0x0021FFFF, Array::flash, 0x01FFFF},
        DecodeCase{0x00300000, Array::flash, 0x000000},
        DecodeCase{0xA03FFFFF, Array::flash, 0x01FFFF},
        DecodeCase{0x00800000, Array::sound_ram, 0x000000},
        DecodeCase{0x00A00000, Array::sound_ram, 0x000000},
        DecodeCase{0xA0FFFFFF, Array::sound_ram, 0x1FFFFF},
        // Operand-cache RAM: bit 13 picks the half, bit 12 is ignored.
        DecodeCase{0x7C000000, Array::oc_ram, 0x0000},
        DecodeCase{0x7C001000, Array::oc_ram, 0x0000},
        DecodeCase{0x7C002000, Array::oc_ram, 0x1000},
        DecodeCase{0x7FFFFFFF, Array::oc_ram, 0x1FFF},
        // Store queues: bit 5 the queue, bits 2-4 the word, bits 0-1 dropped.
        DecodeCase{0xE0000003, Array::store_queues, 0x00},
        DecodeCase{0xE0000024, Array::store_queues, 0x24},
        DecodeCase{0xE3FFFFFC, Array::store_queues, 0x3C}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return case_name(info.param); });

TEST(DcMemory, MemoriesStartZeroed) {
    DcMemory m;
    const struct {
        const std::uint8_t* data;
        std::uint32_t size;
    } memories[] = {{m.main_ram, main_ram_size},   {m.vram, vram_size},
                    {m.sound_ram, sound_ram_size}, {m.bios_area, bios_area_size},
                    {m.flash, flash_size},         {m.oc_ram, oc_ram_size}};
    for (const auto& memory : memories) {
        // Gathers the bits of a whole array so that one expectation covers millions of bytes; a
        // single nonzero byte leaves a bit set.
        std::uint64_t any = 0;
        for (std::uint32_t i = 0; i < memory.size; ++i) any |= memory.data[i];
        EXPECT_EQ(any, 0u);
    }
}

TEST(DcMemory, AreaListGetsPhysicalAddressesAndP4ListFullOnes) {
    DcMemory m;
    RecordingHandler area, p4;
    m.map(0x00700000, 0x00708000, &area);
    m.map_p4(0xFF200000, 0xFF200024, &p4);
    // The area list is searched with the top three address bits removed, so 0xA0700004 is logged
    // as 0x00700004.
    EXPECT_EQ(m.read32(0xA0700004), 0xA1B2C3D4u);
    // Only the low 16 bits reach the log, as 0x5678, while a handler's read result comes back at
    // full width.
    m.write16(0x00700008, 0x12345678);
    EXPECT_EQ(m.read8(0xFF200001), 0xA1B2C3D4u);  // the caller narrows
    m.write32(0xFF200020, 7);
    // An entry holds address, value, size in bytes and whether it was a write; reads are logged
    // with value 0.
    std::vector<RecordingHandler::Access> want_area = {{0x00700004, 0, 4, false},
                                                       {0x00700008, 0x5678, 2, true}};
    std::vector<RecordingHandler::Access> want_p4 = {{0xFF200001, 0, 1, false},
                                                     {0xFF200020, 7, 4, true}};
    EXPECT_EQ(area.log, want_area);
    EXPECT_EQ(p4.log, want_p4);
    EXPECT_EQ(m.faults.total, 0u);
}

TEST(DcMemory, AreaSevenOutsideTheCacheWindowGoesToTheAreaList) {
    DcMemory m;
    RecordingHandler h;
    m.map(0x1F000000, 0x1F000100, &h);
    m.read32(0x1F000010);
    // 0xBF000020 without its top three bits is 0x1F000020, inside the region.
    m.read32(0xBF000020);
    m.read32(0x7C000000);  // operand-cache RAM, not the region
    std::vector<RecordingHandler::Access> want = {{0x1F000010, 0, 4, false},
                                                  {0x1F000020, 0, 4, false}};
    EXPECT_EQ(h.log, want);
}

TEST(DcMemory, FirstRegionWinsAndANullHandlerEndsTheSearch) {
    DcMemory m;
    RecordingHandler first, second;
    // A region's end is exclusive: 0x005F8004 lies in both regions and goes to the first, while
    // 0x005F8010 is just past the first and falls to the second.
    m.map(0x005F8000, 0x005F8010, &first);
    m.map(0x005F8000, 0x005FA000, &second);
    // This entry matches before the wider one below it, so the read at 0x005F7000 counts as a
    // fault and never reaches the second handler.
    m.map(0x005F7000, 0x005F7100, nullptr);
    m.map(0x005F7000, 0x005F8000, &second);
    m.read32(0x005F8004);
    m.read32(0x005F8010);
    EXPECT_EQ(first.log.size(), 1u);
    EXPECT_EQ(second.log.size(), 1u);
    EXPECT_EQ(m.read32(0x005F7000), 0u);
    EXPECT_EQ(second.log.size(), 1u);
    EXPECT_EQ(m.faults.total, 1u);
}

TEST(DcMemory, RegionsNeverShadowTheMemories) {
    DcMemory m;
    RecordingHandler h;
    // Covers the whole of area 3. The write and the read use different segments but reach the same
    // RAM byte, and the handler's log stays empty because the arrays are tried before the region
    // list.
    m.map(0x0C000000, 0x10000000, &h);
    m.write32(0x8C000100, 0xCAFEF00D);
    EXPECT_EQ(m.read32(0x0C000100), 0xCAFEF00Du);
    EXPECT_TRUE(h.log.empty());
}

TEST(DcMemory, UnmappedAccessesReadZeroAreDroppedAndRecorded) {
    DcMemory m;
    std::vector<RecordingHandler::Access> told;
    m.unmapped_hook = [&](std::uint32_t a, std::uint32_t s, bool w) {
        told.push_back({a, 0, s, w});
    };
    // The hook is told the full address, 0xA0700000, not the physical one that area handlers get.
    EXPECT_EQ(m.read32(0xA0700000), 0u);  // the sound processor's block, not mapped here
    m.write8(0x10000000, 1);
    EXPECT_EQ(m.read16(0xFF000028), 0u);  // CCN registers are 32-bit only
    // An unmapped 64-bit read is reported once with size 8, not as two halves.
    EXPECT_EQ(m.read64(0xFFFF0000), 0u);
    std::vector<RecordingHandler::Access> want = {{0xA0700000, 0, 4, false},
                                                  {0x10000000, 0, 1, true},
                                                  {0xFF000028, 0, 2, false},
                                                  {0xFFFF0000, 0, 8, false}};
    EXPECT_EQ(told, want);
    EXPECT_EQ(m.faults.total, 4u);
    // The report is sorted by address, not by time: 0x10000000 was accessed second but is listed
    // first. "w1 x1" means a one-byte write seen once.
    EXPECT_EQ(m.faults.report(),
              "0x10000000 w1 x1\n0xa0700000 r4 x1\n0xff000028 r2 x1\n0xffff0000 r8 x1\n");
}

TEST(DcMemory, AThrowingUnmappedHookLeavesTheAccessUnrecorded) {
    DcMemory m;
    // The exception passes out through read32, and since the hook runs before the fault is
    // recorded, the total stays 0.
    m.unmapped_hook = [](std::uint32_t, std::uint32_t, bool) { throw std::runtime_error("stop"); };
    EXPECT_THROW(m.read32(0x00700000), std::runtime_error);
    EXPECT_EQ(m.faults.total, 0u);
}

TEST(DcMemory, SyncHookRunsOnlyBeforeHandlerAccesses) {
    DcMemory m;
    RecordingHandler h;
    int syncs = 0;
    // The counter must stay at 0 through RAM, video memory, the CCN shortcut, an unmapped address
    // and a store queue, then rise once for each handler access.
    m.sync_hook = [&] { ++syncs; };
    m.map(0x005F6900, 0x005F6940, &h);
    m.read32(0x8C000000);
    m.write32(0xA5000000, 1);
    m.read32(0xFF000028);  // CCN shortcut
    m.read32(0x00700000);  // unmapped
    m.sq_write(0xE0000000, 1);
    EXPECT_EQ(syncs, 0);
    m.read32(0x005F6900);
    m.write8(0x005F6904, 1);
    EXPECT_EQ(syncs, 2);
}

TEST(DcMemory, CcnRegistersMaskTheirValues) {
    DcMemory m;
    struct Reg {
        std::uint32_t address;
        std::uint32_t mask;
    };
    for (Reg r : {Reg{0xFF000020, 0x3FC}, Reg{0xFF000024, 0xFFF}, Reg{0xFF000028, 0xFFF},
                  Reg{0xFF000038, 0x1C}, Reg{0xFF00003C, 0x1C}, Reg{0xFF000010, 0xFFFFFFFF}}) {
        // All ones go in, so what reads back is exactly the set of bits the register keeps.
        m.write32(r.address, 0xFFFFFFFF);
        EXPECT_EQ(m.read32(r.address), r.mask) << std::hex << r.address;
    }
    EXPECT_EQ(m.tra, 0x3FCu);
    EXPECT_EQ(m.qacr[1], 0x1Cu);
    // The plain registers are indexed by word: 0xFF000010 has offset 0x10, and 0x10 / 4 = 4.
    EXPECT_EQ(m.ccn_regs[4], 0xFFFFFFFFu);
    // Set from the host side to show that the guest's register read uses this same field.
    m.intevt = 0x320;
    EXPECT_EQ(m.read32(0xFF000028), 0x320u);
    EXPECT_EQ(m.faults.total, 0u);
}

TEST(DcMemory, AccessWidthsAreLittleEndianAndByteAccessesHitWordStartsInStoreQueues) {
    DcMemory m;
    m.write32(0x8C000000, 0x11223344);
    EXPECT_EQ(m.read8(0x8C000000), 0x44u);
    // The bytes in memory are 44 33 22 11, so the halfword at offset 2 is 22 11, read as 0x1122.
    EXPECT_EQ(m.read16(0x8C000002), 0x1122u);
    m.write64(0x8C000008, 0x0102030405060708ull);
    EXPECT_EQ(m.read32(0x8C000008), 0x05060708u);
    EXPECT_EQ(m.read64(0x8C000008), 0x0102030405060708ull);
    // The low two address bits are dropped, so the byte goes to the start of word 0 and the word
    // becomes 0xAB, not 0xAB000000.
    m.write8(0xE0000003, 0xAB);
    EXPECT_EQ(m.store_queue_data[0], 0xABu);
    m.sq_write(0xE0000024, 0x55);
    // Byte offset 0x24 is word 0x24 / 4 = 9, the second word of queue 1.
    EXPECT_EQ(m.store_queue_data[9], 0x55u);
}

TEST(DcMemory, DirectAccessesAtTheEndOfAnArrayWrapInsideIt) {
    DcMemory m;
    m.main_ram[0xFFFFFE] = 0x11;
    m.main_ram[0xFFFFFF] = 0x22;
    m.main_ram[0] = 0x33;
    m.main_ram[1] = 0x44;
    // Takes bytes 0xFFFFFE, 0xFFFFFF, 0 and 1 in that order, and the first one is the lowest byte
    // of the result.
    EXPECT_EQ(m.read32(0x0CFFFFFE), 0x44332211u);
    m.write64(0x009FFFFC, 0x8877665544332211ull);  // sound RAM's last word, then its first
    EXPECT_EQ(m.read32(0x00800000), 0x88776655u);
    EXPECT_EQ(m.read32(0x0021FFFC), 0u);
    // DD and CC fill the last two bytes of flash, then BB and AA continue at offsets 0 and 1.
    m.write32(0x0021FFFE, 0xAABBCCDD);
    EXPECT_EQ(m.flash[0x1FFFF], 0xCCu);
    EXPECT_EQ(m.flash[0], 0xBBu);
}

TEST(DcMemory, SixtyFourBitAccessesSplitForHandlersAndTheInterleavedArea) {
    DcMemory m;
    RecordingHandler h;
    m.map(0x005F8000, 0x005FA000, &h);
    // The low half goes first to the lower address, so a device sees 1 at 0x005F8040 and then 2 at
    // 0x005F8044.
    m.write64(0x005F8040, 0x0000000200000001ull);
    m.read64(0x005F8048);
    std::vector<RecordingHandler::Access> want = {{0x005F8040, 1, 4, true},
                                                  {0x005F8044, 2, 4, true},
                                                  {0x005F8048, 0, 4, false},
                                                  {0x005F804C, 0, 4, false}};
    EXPECT_EQ(h.log, want);
    // The halves have guest addresses 4 apart but land 8 apart in vram, so one straight 8-byte
    // copy would put the second half in the wrong place.
    m.write64(0x05000000, 0xBBBBBBBBAAAAAAAAull);
    std::uint32_t w0, w1;
    std::memcpy(&w0, m.vram + 0, 4);
    std::memcpy(&w1, m.vram + 8, 4);
    EXPECT_EQ(w0, 0xAAAAAAAAu);
    EXPECT_EQ(w1, 0xBBBBBBBBu);
    EXPECT_EQ(m.read64(0x05000000), 0xBBBBBBBBAAAAAAAAull);
}

TEST(DcMemory, PrefetchFlushesAQueueToTheAreaQacrNames) {
    DcMemory m;
    RecordingHandler ta;
    ta.take_blocks = true;
    m.map(0x10000000, 0x12000000, &ta);
    // Fills both queues: words 0x100 to 0x107 go to queue 0 and 0x108 to 0x10F to queue 1.
    for (std::uint32_t i = 0; i < 16; ++i) m.sq_write(0xE0000000 + 4 * i, 0x100 + i);
    // The area sits in bits 2 to 4: 0x10 >> 2 = 4, whose base is 4 << 26 = 0x10000000. The
    // prefetch address adds 0x20, and its bit 5 also selects queue 1.
    m.write32(0xFF00003C, 0x10);  // QACR1: area 4
    m.prefetch(0xE0000020);
    EXPECT_EQ(ta.block_address, 0x10000020u);
    EXPECT_EQ(ta.block,
              (std::vector<std::uint32_t>{0x108, 0x109, 0x10A, 0x10B, 0x10C, 0x10D, 0x10E, 0x10F}));
    EXPECT_EQ(m.store_queue_data[8], 0x108u);  // the queue keeps its contents

    m.write32(0xFF000038, 0x0C);  // QACR0: main RAM
    // Bit 5 is clear, so queue 0 is flushed. Area 3 starts at 0x0C000000, which makes the target
    // 0x0C001040, read back below through 0x8C001040.
    m.prefetch(0xE0001040);
    EXPECT_EQ(m.read32(0x8C001040), 0x100u);
    EXPECT_EQ(m.read32(0x8C00105C), 0x107u);
}

TEST(DcMemory, PrefetchIntoThe32BitVideoAreaPlacesEachWordAtItsOwnOffset) {
    DcMemory m;
    for (std::uint32_t i = 0; i < 8; ++i) m.sq_write(0xE0000000 + 4 * i, 0x200 + i);
    m.write32(0xFF000038, 0x04);  // QACR0: area 1
    m.prefetch(0xE1000000);       // 0x05000000, the 32-bit area
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(m.read32(0x05000000 + 4 * i), 0x200 + i);
    }
    std::uint32_t w1;
    // Reading back through the same area would also succeed with linear placement; only the raw
    // offset proves that word 1 went to byte 8.
    std::memcpy(&w1, m.vram + 8, 4);
    EXPECT_EQ(w1, 0x201u);
    // A flush must mark video memory as changed, just like an ordinary write.
    EXPECT_TRUE(m.vram_dirty_any);
}

TEST(DcMemory, FastPathsFollowTrackingAndWatch) {
    DcMemory m;
    EXPECT_EQ(m.ram, m.main_ram);
    EXPECT_TRUE(m.fast_writes);
    EXPECT_EQ(m.store_queues, m.store_queue_data.data());

    m.track_writes = true;
    EXPECT_TRUE(m.fast_writes);  // unchanged until select_fast_paths
    m.select_fast_paths();
    // Tracking concerns writes only, so direct reads stay on while direct writes and the store
    // queue pointer are withdrawn.
    EXPECT_EQ(m.ram, m.main_ram);
    EXPECT_FALSE(m.fast_writes);
    EXPECT_EQ(m.store_queues, nullptr);

    m.track_writes = false;
    m.watch_hook = [](std::uint32_t, std::uint32_t, std::uint32_t) {};
    m.select_fast_paths();
    EXPECT_TRUE(m.fast_writes);  // the watch range is still empty
    m.watch_lo = 0x0C010000;
    m.watch_hi = 0x0C010004;
    m.select_fast_paths();
    // A watch needs both a hook and a nonempty range before it turns direct writes off.
    EXPECT_FALSE(m.fast_writes);
    EXPECT_EQ(m.store_queues, nullptr);
}

// The switch is read once per process, so each value runs in a fresh child process.
void expect_fast_path_with(const char* value, bool direct) {
    // The threadsafe style starts the test binary again for the child instead of only forking, so
    // an earlier DcMemory in this process cannot have read the switch already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::set_env("KORVID_NO_FASTPATH", value);
            DcMemory m;
            std::exit(m.ram == m.main_ram && m.fast_writes == direct ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "KORVID_NO_FASTPATH=" << value;
}

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(DcMemoryDeathTest, NoFastPathSwitch) {
    expect_fast_path_with("0", true);
    expect_fast_path_with("", true);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Unlike tracking or a watch, the switch also removes the direct read pointer, so all three
    // fields are checked.
    for (const char* on : {"1", "yes"}) {
        EXPECT_EXIT(
            {
                test::set_env("KORVID_NO_FASTPATH", on);
                DcMemory m;
                std::exit(m.ram == nullptr && !m.fast_writes && m.store_queues == nullptr ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << on;
    }
}

}  // namespace
}  // namespace korvid::mem
