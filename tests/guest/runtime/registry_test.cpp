/*
 * Registers small tables of translated functions and checks how guest addresses are resolved to
 * them. find_entry answers for exact start addresses and may go through the entry cache, while
 * find_containing searches for a function whose range holds the address. Both take guards into
 * account, comparing a record's expected code with guest memory, and interpreted ranges can hide
 * an entry from find_entry. Since records, cache and interpreted ranges outlive a test, the tests
 * use separate addresses and empty the ranges they set.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fake_memory.h"
#include "guest/runtime/registry.h"

namespace korvid::sh4 {
namespace {

using testing::FakeMemory;

// Distinct bodies keep identical-code folding from merging the function addresses.
template <uint32_t N>
void entry(GuestContext& ctx, Memory&) {
    ctx.r[0] = N;
}
template <uint32_t N>
void resume(GuestContext& ctx, Memory&, uint32_t pc) {
    // The sum lets r1 show both which instance ran and the pc it received.
    ctx.r[1] = N + pc;
}

// Each test registers records in its own stretch of RAM, as the registry is process-wide.
TEST(Registry, MirrorsFindTheSameEntryAndTheSecondLookupHitsTheCache) {
    // Registered through the 0xAC mirror on purpose: start and end come back as 0x0C addresses
    // below, so records are stored masked.
    const TranslatedFunction table[] = {{0xAC400000, entry<1>, nullptr, 0, 0xAC400010, resume<1>}};
    register_translated(table, 1);
    // Registration alone does not fill the cache. The first find_entry does, after which a probe
    // through another mirror hits.
    EXPECT_EQ(entry_cache().probe(0x0C400000), nullptr);
    EXPECT_EQ(find_entry(0x0C400000, nullptr), &entry<1>);
    EXPECT_EQ(entry_cache().probe(0x8C400000), &entry<1>);
    EXPECT_EQ(find_entry(0x8C400000, nullptr), &entry<1>);
    FakeMemory mem;
    const TranslatedFunction* f = find_containing(0x8C400004, mem);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->start, 0x0C400000u);
    EXPECT_EQ(f->end, 0x0C400010u);
}

TEST(Registry, StartsSharingACacheSlotBothResolve) {
    const TranslatedFunction table[] = {
        {0x0C401000, entry<2>, nullptr, 0, 0x0C401010, resume<2>},
        {0x0C403000, entry<3>, nullptr, 0, 0x0C403010, resume<3>},
    };
    register_translated(table, 2);
    const size_t slot = EntryCache::slot_of(0x0C401000);
    ASSERT_EQ(slot, EntryCache::slot_of(0x0C403000));
    // The starts lie 0x2000 apart and share one slot, so each lookup evicts the other function. A
    // hit must therefore compare the stored start, and a mismatch must fall back to the registered
    // records.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(find_entry(0x8C401000, nullptr), &entry<2>);
        EXPECT_EQ(entry_cache().slots[slot].start, 0x0C401000u);
        EXPECT_EQ(find_entry(0x8C403000, nullptr), &entry<3>);
        EXPECT_EQ(entry_cache().slots[slot].start, 0x0C403000u);
    }
}

TEST(Registry, InterpretedRangeHidesEntriesUntilItIsEmptied) {
    const TranslatedFunction table[] = {{0x0C402000, entry<4>, nullptr, 0, 0x0C402020, resume<4>}};
    register_translated(table, 1);
    ASSERT_EQ(find_entry(0x0C402000, nullptr), &entry<4>);  // now cached
    // The entry is already cached at this point, so setting a range has to defeat the cached copy
    // as well. The end is exclusive: 0x0C4020FF is interpreted, 0x0C402100 is not.
    set_interpret_range(0x8C402000, 0x8C402100);
    EXPECT_TRUE(is_interpreted(0x0C402000));
    EXPECT_TRUE(is_interpreted(0xAC4020FF));
    EXPECT_FALSE(is_interpreted(0x0C402100));
    EXPECT_EQ(find_entry(0x0C402000, nullptr), nullptr);
    // Equal start and end make an empty range, which brings the translated entry back without
    // registering it again.
    set_interpret_range(0x0C402000, 0x0C402000);
    EXPECT_FALSE(is_interpreted(0x0C402000));
    EXPECT_EQ(find_entry(0x0C402000, nullptr), &entry<4>);
}

TEST(Registry, InterpretedListKeepsOnlyRisingPairsMasked) {
    // The second pair has equal ends and so covers nothing, not even its own start.
    set_interpret_functions({{0x8C407000, 0x8C407100}, {0x8C407200, 0x8C407200}});
    EXPECT_TRUE(is_interpreted(0x0C407000));
    EXPECT_TRUE(is_interpreted(0x0C4070FF));
    EXPECT_FALSE(is_interpreted(0x0C407100));
    EXPECT_FALSE(is_interpreted(0x0C407200));
    EXPECT_FALSE(is_interpreted(0x0C406FFF));
    // The list is process-wide, so it is replaced by an empty one before other tests run.
    set_interpret_functions({});
    EXPECT_FALSE(is_interpreted(0x0C407000));
}

TEST(Registry, GuardedVariantsFollowTheCodeInMemory) {
    // A guard holds the halfwords expected at the function's start. Three of them cover six bytes,
    // up to the end at 0x0C404006.
    static const uint16_t guard_a[] = {0xE001, 0x000B, 0x0009};
    static const uint16_t guard_b[] = {0xE002, 0x000B, 0x0009};
    const TranslatedFunction table[] = {
        {0x0C404000, entry<5>, guard_a, 3, 0x0C404006, resume<5>},
        {0x0C404000, entry<6>, guard_b, 3, 0x0C404006, resume<6>},
    };
    register_translated(table, 2);
    FakeMemory mem;
    for (int i = 0; i < 3; ++i) mem.poke16(0x0C404000 + 2 * i, guard_a[i]);
    EXPECT_EQ(find_entry(0x8C404000, &mem), &entry<5>);
    EXPECT_EQ(find_containing(0x8C404002, mem)->entry, &entry<5>);
    // Changing one halfword is enough to switch variants, so the guards must be compared anew on
    // each lookup.
    mem.poke16(0x0C404000, 0xE002);
    EXPECT_EQ(find_entry(0x8C404000, &mem), &entry<6>);
    EXPECT_EQ(find_containing(0x8C404002, mem)->entry, &entry<6>);
    // With no memory to compare against, a guarded record cannot match.
    EXPECT_EQ(find_entry(0x8C404000, nullptr), nullptr);
    // Neither variant is in memory.
    mem.poke16(0x0C404002, 0x0009);
    EXPECT_EQ(find_entry(0x8C404000, &mem), nullptr);
    EXPECT_EQ(find_containing(0x8C404002, mem), nullptr);
    // Guarded matches are never cached.
    EXPECT_EQ(entry_cache().probe(0x0C404000), nullptr);
}

TEST(Registry, CachedStartNeverHidesAMatchingOverlayVariant) {
    static const uint16_t guard[] = {0xE003, 0x000B};
    const TranslatedFunction table[] = {
        {0x0C405000, entry<7>, nullptr, 0, 0x0C405010, resume<7>},
        {0x0C405000, entry<8>, guard, 2, 0x0C405004, resume<8>},
    };
    register_translated(table, 2);
    FakeMemory mem;
    // The overlay is not loaded: the resident function answers, but stays out of the cache.
    EXPECT_EQ(find_entry(0x8C405000, &mem), &entry<7>);
    // Had the resident function been cached here, the lookup after the overlay is loaded could
    // return it without looking at the guard.
    EXPECT_EQ(entry_cache().probe(0x8C405000), nullptr);
    EXPECT_EQ(find_containing(0x8C405002, mem)->entry, &entry<7>);
    mem.poke16(0x0C405000, 0xE003);
    mem.poke16(0x0C405002, 0x000B);
    EXPECT_EQ(find_entry(0x8C405000, &mem), &entry<8>);
    // Inside the overlay's range the matching variant wins here too; past it only the resident
    // function holds the address.
    EXPECT_EQ(find_containing(0x8C405002, mem)->entry, &entry<8>);
    EXPECT_EQ(find_containing(0x8C405008, mem)->entry, &entry<7>);
    // The overlay is still in memory, but without a Memory argument only the unguarded record
    // qualifies.
    EXPECT_EQ(find_entry(0x8C405000, nullptr), &entry<7>);
}

TEST(Registry, ContainingHonoursEndsAndOverlaps) {
    const TranslatedFunction table[] = {
        {0x0C406000, entry<9>, nullptr, 0, 0x0C406100, resume<9>},
        {0x0C406040, entry<10>, nullptr, 0, 0x0C406060, resume<10>},
        {0x0C406200, entry<11>, nullptr, 0, 0, nullptr},  // a host entry point
    };
    register_translated(table, 3);
    FakeMemory mem;
    EXPECT_EQ(find_containing(0x0C406000, mem)->entry, &entry<9>);
    // Where ranges nest, the function with the nearest start at or below the address wins. At
    // 0x0C406060 the inner one has ended, so the search goes on to the outer one.
    EXPECT_EQ(find_containing(0x0C406050, mem)->entry, &entry<10>);
    EXPECT_EQ(find_containing(0x0C406060, mem)->entry, &entry<9>);
    EXPECT_EQ(find_containing(0x0C4060FE, mem)->entry, &entry<9>);
    EXPECT_EQ(find_containing(0x0C406100, mem), nullptr);
    // An end of 0 gives the host entry point no range, so only a lookup of its exact start finds
    // it.
    EXPECT_EQ(find_containing(0x0C406200, mem), nullptr);
    EXPECT_EQ(find_entry(0x0C406200, nullptr), &entry<11>);
    EXPECT_EQ(find_entry(0x0C406202, nullptr), nullptr);
}

TEST(Registry, ContainingScansAtMost1024Records) {
    // One long function followed by small ones that do not hold the looked-up address.
    auto build = [](uint32_t base, uint32_t small) {
        // The small functions are two bytes long and four apart. Even the last of 1024 starts at
        // base + 0x100C, below the looked-up base + 0x8000, so all of them are candidates, and the
        // long function, having the lowest start, comes last.
        std::vector<TranslatedFunction> table;
        table.push_back({base, entry<12>, nullptr, 0, base + 0x10000, resume<12>});
        for (uint32_t i = 0; i < small; ++i) {
            uint32_t s = base + 0x10 + 4 * i;
            table.push_back({s, entry<13>, nullptr, 0, s + 2, resume<13>});
        }
        register_translated(table.data(), table.size());
    };
    // Registered once per process, so repeated runs see the same counts.
    static const bool registered = (build(0x0C500000, 1023), build(0x0C600000, 1024), true);
    ASSERT_TRUE(registered);
    FakeMemory mem;
    // At 0x0C500000 the long function is the 1024th candidate, at 0x0C600000 the 1025th.
    const TranslatedFunction* found = find_containing(0x0C508000, mem);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->start, 0x0C500000u);
    EXPECT_EQ(find_containing(0x0C608000, mem), nullptr);
}

}  // namespace
}  // namespace korvid::sh4
