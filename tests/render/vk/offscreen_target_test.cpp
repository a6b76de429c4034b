#include "tests/render/vk/vk_test.h"

namespace korvid::render::vk::test {
namespace {

using OffscreenTargetTest = VkTest;

TEST_F(OffscreenTargetTest, EmptyListLeavesOpaqueBlack) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(render_words({})) << target.error;
    for (std::uint32_t y : {0u, 240u, 479u})
        for (std::uint32_t x : {0u, 320u, 639u}) EXPECT_EQ(pixel(x, y), (Rgba{0, 0, 0, 255}));
}

TEST_F(OffscreenTargetTest, FlatStripFillsItsRectangle) {
    ASSERT_TRUE(start());
    TaBuilder ta;
    ta.polygon({.isp = 7u << 29});
    const std::uint32_t red = 0xFFFF0000;
    ta.strip({{.x = 100, .y = 100, .base = red},
              {.x = 300, .y = 100, .base = red},
              {.x = 100, .y = 200, .base = red},
              {.x = 300, .y = 200, .base = red}});
    ta.end_of_list();
    ASSERT_TRUE(render_words(ta.words)) << target.error;
    EXPECT_EQ(pixel(100, 100), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(299, 199), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(99, 150), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(300, 150), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(200, 200), (Rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace korvid::render::vk::test
