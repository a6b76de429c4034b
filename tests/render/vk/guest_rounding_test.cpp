// The renderer run as the game thread runs it: the context created and every render drawn while
// the thread rounds toward zero and flushes denormals (the guest's floating-point mode). Flat
// packed colours must still come out as the vertex colour's bytes, mid-range values included.

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/render/vk/texels.h"
#include "tests/support/fpu/guest_modes.h"

namespace korvid::render::vk::test {
namespace {

using Polygon = TaBuilder::Polygon;

constexpr std::uint32_t always = 7;

class GuestRounding : public VkTest {
protected:
    void SetUp() override {
        guest_.emplace();
        VkTest::SetUp();
    }
    void TearDown() override {
        VkTest::TearDown();
        guest_.reset();
    }

private:
    std::optional<korvid::test::GuestModes> guest_;
};

Rgba bytes_of(std::uint32_t argb) {
    return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF), int(argb >> 24)};
}

TEST_F(GuestRounding, FlatPackedColoursKeepTheirBytes) {
    const std::uint32_t colours[] = {0xFF204060, 0xFFF83010, 0xFF18E040, 0xFF2858F0};
    ASSERT_TRUE(start());
    TaBuilder ta;
    for (int i = 0; i < 4; ++i)
        flat_quad(ta, {.isp = isp_word(always)}, float(i) * 160, 0, float(i + 1) * 160, 480, 0.5f,
                  colours[i]);
    ta.end_of_list();
    ASSERT_TRUE(render_words(ta.words)) << target.error;
    EXPECT_TRUE(korvid::test::guest_modes())
        << "the renderer leaves the thread's modes as they were";
    for (int i = 0; i < 4; ++i)
        for (const std::uint32_t y : {1u, 240u, 478u})
            EXPECT_EQ(pixel(std::uint32_t(i) * 160 + 80, y), bytes_of(colours[i]))
                << "colour " << std::hex << colours[i] << " at row " << std::dec << y;
}

// Every byte value once in each channel: 256 quads of (k, 255 - k, k ^ 0x5A).
TEST_F(GuestRounding, EveryChannelLevelKeepsItsByte) {
    ASSERT_TRUE(start());
    TaBuilder ta;
    for (std::uint32_t k = 0; k < 256; ++k) {
        const std::uint32_t colour = 0xFF000000u | k << 16 | (255 - k) << 8 | (k ^ 0x5A);
        const float x = float(k % 32) * 20, y = float(k / 32) * 60;
        flat_quad(ta, {.isp = isp_word(always)}, x, y, x + 20, y + 60, 0.5f, colour);
    }
    ta.end_of_list();
    ASSERT_TRUE(render_words(ta.words)) << target.error;
    int wrong = 0;
    for (std::uint32_t k = 0; k < 256; ++k) {
        const Rgba expected{int(k), int(255 - k), int(k ^ 0x5A), 255};
        const Rgba actual = pixel(k % 32 * 20 + 10, k / 32 * 60 + 30);
        if (actual != expected && ++wrong <= 8) ADD_FAILURE() << actual << " for " << expected;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace korvid::render::vk::test
