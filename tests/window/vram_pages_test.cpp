// Which byte ranges of video memory the render path retires textures in, from the dirty-page
// bitmap of 4 KB pages.
#include <gtest/gtest.h>

#include "window/live/live.h"

namespace {

using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

std::array<std::uint64_t, 32> pages(std::initializer_list<std::uint32_t> dirty) {
    std::array<std::uint64_t, 32> bits{};
    for (std::uint32_t p : dirty) bits[p / 64] |= std::uint64_t{1} << (p % 64);
    return bits;
}

TEST(VramPages, ConsecutivePagesJoinIntoOneRun) {
    EXPECT_EQ(vram_dirty_runs(pages({})), Runs{});
    EXPECT_EQ(vram_dirty_runs(pages({10, 11, 12, 2047})),
              (Runs{{40960, 53248}, {8384512, 0x800000}}));
    // A run across a 64-page word of the bitmap stays one run.
    EXPECT_EQ(vram_dirty_runs(pages({63, 64, 65})), (Runs{{63 * 4096, 66 * 4096}}));
    EXPECT_EQ(vram_dirty_runs(pages({0, 2})), (Runs{{0, 4096}, {8192, 12288}}));
}

}  // namespace
