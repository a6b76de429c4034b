// Its own program: it replaces operator new to watch the largest allocation.
#include <gtest/gtest.h>

#include <cstdlib>

#include "console/disc/disc.h"
#include "tests/console/disc/disc_test_support.h"
#include "tests/support/memory/largest_allocation.h"

using korvid::test::largest_allocation;
using korvid::test::reset_largest_allocation;

namespace korvid::gdrom {
namespace {

uint64_t be(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + size_t(i)];
    return v;
}

void put_be64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + size_t(i)] = uint8_t(v >> (56 - 8 * i));
}

TEST(ChdMemory, DamagedMapFailsBeforeSizingTheHunksItClaims) {
    // chdman's GD-ROM file with its map (the file's last part) grown to 41 KB of set bits after
    // the code table, claiming two million hunks: the type stream's bits run out long before.
    auto bytes = test::read_file(test::disc_dir() / "disc.chd");
    ASSERT_GT(bytes.size(), 124u);
    const size_t map = size_t(be(bytes, 40, 8));
    const uint32_t map_bytes = 41 << 10;
    bytes.resize(map + 16 + map_bytes);
    for (size_t i = map + 16 + 16; i < bytes.size(); ++i) bytes[i] = 0xFF;
    for (int i = 0; i < 4; ++i) bytes[map + size_t(i)] = uint8_t(map_bytes >> (24 - 8 * i));
    const uint64_t hunk_bytes = be(bytes, 56, 4);
    put_be64(bytes, 32, ((1u << 21) - 1) * hunk_bytes);
    const auto path = test::scratch_dir("chd-memory") / "claims.chd";
    test::write_file(path, bytes);

    reset_largest_allocation();
    std::string error;
    EXPECT_FALSE(open_disc(path, error));
    EXPECT_EQ(error, "chd_open: corrupt CHD hunk map");
    // Sizing the claimed hunks' map would take tens of megabytes.
    EXPECT_LT(largest_allocation(), size_t(4) << 20);
}

}  // namespace
}  // namespace korvid::gdrom
