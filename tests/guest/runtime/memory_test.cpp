/*
 * Exercises the guest memory access helpers on a FakeMemory and checks which of two paths each
 * access takes. Accesses served directly touch the RAM buffer or the store queue array, while the
 * others go through virtual calls that the fake logs in `calls`. An empty log therefore proves the
 * direct path, and a comparison with an expected list proves the order, width, address and value
 * of the virtual calls. Tests seed RAM with the poke methods and read it back with peek32, neither
 * of which shows up in the log.
 */
#include <gtest/gtest.h>

#include "fake_memory.h"
#include "guest/runtime/memory.h"

namespace korvid::sh4 {
namespace {

using testing::FakeMemory;
using Call = FakeMemory::Call;

TEST(GuestMemory, WordReadsNearTheEndOfRamGoVirtualOnlyWhenTheyWouldRunPast) {
    struct Case {
        uint32_t addr;
        unsigned size;
        bool direct;
    };
    // RAM's last byte is 0x0CFFFFFF. Four bytes at 0x0CFFFFFC end exactly there, while four at
    // 0x0CFFFFFD would need 0x0D000000, one past the buffer. The limit thus depends on the access
    // size as well as the address.
    const Case cases[] = {
        {0x0CFFFFFC, 4, true},  {0x0CFFFFFD, 4, false}, {0x0CFFFFFE, 4, false},
        {0x0CFFFFFF, 4, false}, {0x0CFFFFFE, 2, true},  {0x0CFFFFFF, 2, false},
        {0x0CFFFFFF, 1, true},  {0x8CFFFFFD, 4, false},
    };
    for (const Case& c : cases) {
        FakeMemory mem;
        if (c.size == 4) guest_read32(mem, c.addr);
        if (c.size == 2) guest_read16(mem, c.addr);
        if (c.size == 1) guest_read8(mem, c.addr);
        EXPECT_EQ(mem.calls.empty(), c.direct) << std::hex << c.addr << " size " << c.size;
        // Writes at the same places take the same path.
        mem.calls.clear();
        if (c.size == 4) guest_write32(mem, c.addr, 1);
        if (c.size == 2) guest_write16(mem, c.addr, 1);
        if (c.size == 1) guest_write8(mem, c.addr, 1);
        EXPECT_EQ(mem.calls.empty(), c.direct) << std::hex << c.addr << " write size " << c.size;
    }
}

TEST(GuestMemory, EveryRamMirrorReachesOffsetZero) {
    const uint32_t mirrors[] = {0x0C000000, 0x0D000000, 0x0E000000, 0x0F000000,
                                0x8C000000, 0xAC000000, 0xCC000000};
    for (uint32_t addr : mirrors) {
        FakeMemory mem;
        mem.poke32(0x0C000000, 0x11223344);
        EXPECT_EQ(guest_read32(mem, addr), 0x11223344u) << std::hex << addr;
        // Guest memory is little-endian: 0x11223344 lies as 44 33 22 11, so the halfword at +2 is
        // 0x1122 and the byte at +1 is 0x33.
        EXPECT_EQ(guest_read16(mem, addr + 2), 0x1122u);
        EXPECT_EQ(guest_read8(mem, addr + 1), 0x33u);
        guest_write32(mem, addr, 0xCAFEF00D);
        EXPECT_EQ(mem.peek32(0x0C000000), 0xCAFEF00Du);
        // 0xCAFEF00D becomes 0xCAFEBEEF, then the top byte at +3 turns it into 0x5AFEBEEF.
        guest_write16(mem, addr, 0xBEEF);
        guest_write8(mem, addr + 3, 0x5A);
        EXPECT_EQ(mem.peek32(0x0C000000), 0x5AFEBEEFu);
        EXPECT_TRUE(mem.calls.empty());
    }
}

// Masking 0xEC000000 with 0x1FFFFFFF gives 0x0C000000, so a check made after masking would take it
// for RAM. The seeded word must be neither returned nor overwritten.
TEST(GuestMemory, AreaThreePatternInP4IsNeverRam) {
    FakeMemory mem;
    mem.poke32(0x0C000000, 0x12345678);
    // 0xEC000000 has bits 26-28 equal 3 but lies in P4.
    EXPECT_EQ(guest_read32(mem, 0xEC000000), 0u);
    guest_read8(mem, 0xEC000000);
    guest_write32(mem, 0xEC000000, 7);
    const std::vector<Call> expected = {
        {'r', 4, 0xEC000000, 0}, {'r', 1, 0xEC000000, 0}, {'w', 4, 0xEC000000, 7}};
    EXPECT_EQ(mem.calls, expected);
    EXPECT_EQ(mem.peek32(0x0C000000), 0x12345678u);
}

TEST(GuestMemory, UnalignedAccessInsideRamIsServedDirectly) {
    FakeMemory mem;
    guest_write32(mem, 0x8C000101, 0xA1B2C3D4);
    EXPECT_EQ(guest_read32(mem, 0x8C000101), 0xA1B2C3D4u);
    EXPECT_EQ(guest_read16(mem, 0x8C000103), 0xA1B2u);
    EXPECT_TRUE(mem.calls.empty());
}

TEST(GuestMemory, WithoutFastWritesReadsStayDirectAndWritesGoVirtual) {
    FakeMemory mem;
    // Reads need only the RAM pointer, so they stay direct here. The last write below aims at the
    // store queues, which also have no direct path once their pointer is null.
    mem.fast_writes = false;
    mem.store_queues = nullptr;
    mem.poke32(0x0C000010, 0x01020304);
    EXPECT_EQ(guest_read32(mem, 0x8C000010), 0x01020304u);
    EXPECT_TRUE(mem.calls.empty());
    guest_write8(mem, 0x8C000010, 0xAA);
    guest_write16(mem, 0x8C000012, 0xBBCC);
    guest_write32(mem, 0x8C000014, 0xDDEEFF00);
    guest_write32(mem, 0xE0000024, 5);
    const std::vector<Call> expected = {{'w', 1, 0x8C000010, 0xAA},
                                        {'w', 2, 0x8C000012, 0xBBCC},
                                        {'w', 4, 0x8C000014, 0xDDEEFF00},
                                        {'w', 4, 0xE0000024, 5}};
    EXPECT_EQ(mem.calls, expected);
}

TEST(GuestMemory, WithoutRamEveryAccessIsVirtual) {
    FakeMemory mem;
    mem.ram = nullptr;
    mem.fast_writes = false;
    guest_read8(mem, 0x8C000000);
    guest_read16(mem, 0x8C000000);
    guest_read32(mem, 0x8C000000);
    EXPECT_EQ(mem.calls.size(), 3u);
}

TEST(GuestMemory, StoreQueueWordWritesAreDirectOnlyForWords) {
    FakeMemory mem;
    guest_write32(mem, 0xE0000024, 0x99);
    // The word index comes from the low six address bits: 0x24 / 4 = 9.
    EXPECT_EQ(mem.queues[9], 0x99u);
    EXPECT_TRUE(mem.calls.empty());
    // The queue area repeats every 64 bytes.
    guest_write32(mem, 0xE3FFFFC0, 0x77);
    EXPECT_EQ(mem.queues[0], 0x77u);
    guest_write8(mem, 0xE0000024, 0x11);
    guest_write16(mem, 0xE0000026, 0x2222);
    const std::vector<Call> expected = {{'w', 1, 0xE0000024, 0x11}, {'w', 2, 0xE0000026, 0x2222}};
    EXPECT_EQ(mem.calls, expected);
    EXPECT_EQ(mem.queues[9], 0x99u);
}

TEST(GuestMemory, SixtyFourBitTransfersPutTheFirstWordInTheHighHalf) {
    FakeMemory mem;
    mem.poke32(0x0C000200, 0xAAAAAAAA);
    mem.poke32(0x0C000204, 0xBBBBBBBB);
    // The word at the lower address becomes the high half, so this is not a plain little-endian
    // 64-bit load, which would give 0xBBBBBBBBAAAAAAAA.
    uint64_t v = guest_read64(mem, 0x8C000200);
    EXPECT_EQ(v, 0xAAAAAAAABBBBBBBBull);
    guest_write64(mem, 0x8C000300, v);
    EXPECT_EQ(mem.peek32(0x0C000300), 0xAAAAAAAAu);
    EXPECT_EQ(mem.peek32(0x0C000304), 0xBBBBBBBBu);
    // Into the store queues: two direct word stores, no 64-bit virtual call.
    guest_write64(mem, 0xE0000020, v);
    EXPECT_EQ(mem.queues[8], 0xAAAAAAAAu);
    EXPECT_EQ(mem.queues[9], 0xBBBBBBBBu);
    EXPECT_TRUE(mem.calls.empty());
}

TEST(GuestMemory, SixtyFourBitHalvesChooseTheirPathsApart) {
    FakeMemory mem;
    // The first word covers 0x0CFFFFFA to 0x0CFFFFFD. The second starts at 0x0CFFFFFE and would
    // end at 0x0D000001, so it alone appears in the log.
    mem.poke32(0x0CFFFFFA, 0x12345678);
    // The first word is direct, the second would run past the end of the buffer.
    EXPECT_EQ(guest_read64(mem, 0x0CFFFFFA) >> 32, 0x12345678u);
    const std::vector<Call> expected = {{'r', 4, 0x0CFFFFFE, 0}};
    EXPECT_EQ(mem.calls, expected);
}

}  // namespace
}  // namespace korvid::sh4
