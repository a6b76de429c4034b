#include "console/core/region_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/core/register_stubs.h"

namespace korvid::mem {
namespace {

// The lookup the table replaces: the first region of the list that covers the key.
MmioHandler* search(const std::vector<MmioRegion>& list, std::uint32_t key) {
    for (const MmioRegion& r : list) {
        if (key >= r.lo && key < r.hi) return r.handler;
    }
    return nullptr;
}

NullRegion a, b, c, d;

struct Layout {
    const char* name;
    std::uint32_t base;
    std::uint64_t end;
    std::vector<MmioRegion> regions;
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

// Keys around every bound, page edge and granule a layout has, and a random sample.
std::set<std::uint32_t> probes(const Layout& layout) {
    std::set<std::uint32_t> keys = {layout.base, static_cast<std::uint32_t>(layout.end - 1)};
    auto around = [&](std::uint64_t at) {
        for (std::int64_t d = -5; d <= 5; ++d) {
            const std::int64_t k = static_cast<std::int64_t>(at) + d;
            if (k >= layout.base && k < static_cast<std::int64_t>(layout.end)) {
                keys.insert(static_cast<std::uint32_t>(k));
            }
        }
    };
    for (const MmioRegion& r : layout.regions) {
        around(r.lo);
        around(r.hi);
        around(r.lo & ~0xFFFFull);
        around((r.lo & ~0xFFFFull) + 0x10000);
        around(r.hi & ~0xFFFFull);
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint64_t> any(layout.base, layout.end - 1);
    for (int i = 0; i < 20000; ++i) keys.insert(static_cast<std::uint32_t>(any(random)));
    for (const MmioRegion& r : layout.regions) {
        if (r.hi <= r.lo || r.hi <= layout.base) continue;
        std::uniform_int_distribution<std::uint64_t> inside(
            std::max<std::uint64_t>(r.lo, layout.base), r.hi - 1);
        for (int i = 0; i < 200; ++i) keys.insert(static_cast<std::uint32_t>(inside(random)));
    }
    return keys;
}

class RegionTableTest : public ::testing::TestWithParam<Layout> {};

TEST_P(RegionTableTest, FindsWhatASearchOfTheListFinds) {
    const Layout& layout = GetParam();
    RegionTable table(layout.base, layout.end);
    for (const MmioRegion& r : layout.regions) table.add(r.lo, r.hi, r.handler);
    for (std::uint32_t key : probes(layout)) {
        ASSERT_EQ(table.find(key), search(layout.regions, key)) << std::hex << "key 0x" << key;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RegionTableTest,
    ::testing::Values(
        // The console's register page: small blocks, the sync-pulse ranges before the
        // PowerVR block that covers them, a block that crosses into the next page.
        Layout{"RegisterBlocksSharingPages",
               0,
               0x20000000,
               {{0x005F6900, 0x005F6940, &a},
                {0x005F80C8, 0x005F80E4, &b},
                {0x005F810C, 0x005F8110, &b},
                {0x005F6800, 0x005F6900, &c},
                {0x005F8000, 0x005FA000, &d},
                {0x005F6C00, 0x005F6D00, &a},
                {0x005FFF00, 0x00610100, &c},
                {0x10000000, 0x12000000, &d}}},
        // Later regions fill only what earlier ones left; a region without a handler keeps
        // its addresses unmapped under a later one.
        Layout{"OverlapsAndAHole",
               0,
               0x20000000,
               {{0x00704000, 0x00705000, nullptr},
                {0x00700000, 0x00710000, &a},
                {0x00708000, 0x00720000, &b},
                {0x00600000, 0x00800000, &c}}},
        // Bounds that split a granule of four bytes.
        Layout{"UnalignedBounds",
               0,
               0x20000000,
               {{0x00401001, 0x00401003, &a},
                {0x00401000, 0x00401008, &b},
                {0x00401006, 0x00401011, &c},
                {0x00400FFF, 0x00401001, &d}}},
        // The P4 list: up to the end of the address space, and a region below it.
        Layout{"TheTopOfTheAddressSpace",
               0xE4000000,
               0x100000000,
               {{0xF0000000, 0xF8000000, nullptr},
                {0xFFD80000, 0xFFD80030, &a},
                {0xFFE80000, 0xFFE80028, &b},
                {0xE0000000, 0xE4000100, &c},
                {0xFFFFFF00, 0xFFFFFFFF, &d},
                {0xEFFF0000, 0xF0010000, &a}}}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvid::mem
