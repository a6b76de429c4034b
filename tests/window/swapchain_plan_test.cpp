// The swapchain's format, size, image count and present mode from what a surface reports, and
// the conversion of presented pixels by the chain's byte order.
#include <gtest/gtest.h>

#include "window/vk/swapchain_plan.h"
#include "window/vk/window.h"

namespace korvid::render::vk {
namespace {

// Builds the surface report that the extent and image count tests pass to the planning functions.
// Callers vary the image counts and current extent, while the allowed extent stays at 64 x 48 to
// 4096 x 2160, so the clamped sizes expected in the Extent cases depend on these limits.
VkSurfaceCapabilitiesKHR caps(std::uint32_t min_count, std::uint32_t max_count,
                              VkExtent2D current) {
    VkSurfaceCapabilitiesKHR c{};
    c.minImageCount = min_count;
    c.maxImageCount = max_count;
    c.currentExtent = current;
    c.minImageExtent = {64, 48};
    c.maxImageExtent = {4096, 2160};
    return c;
}

TEST(SwapchainPlan, SurfaceFormat) {
    const VkSurfaceFormatKHR bgra{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    const VkSurfaceFormatKHR rgba{VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    const VkSurfaceFormatKHR bgra_other{VK_FORMAT_B8G8R8A8_UNORM,
                                        VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT};
    // BGRA is listed second here, so the result shows a preference for that format and not just
    // the first entry.
    EXPECT_EQ(choose_surface_format({rgba, bgra}).format, VK_FORMAT_B8G8R8A8_UNORM);
    // Listed only in another colour space: the first pair stands.
    const VkSurfaceFormatKHR first = choose_surface_format({rgba, bgra_other});
    EXPECT_EQ(first.format, VK_FORMAT_R8G8B8A8_UNORM);
    // An empty list has no first pair to fall back on, so the result is the undefined format.
    EXPECT_EQ(choose_surface_format({}).format, VK_FORMAT_UNDEFINED);
}

TEST(SwapchainPlan, Extent) {
    // Vulkan reports this all-ones extent when the swapchain's own size determines the surface's
    // size.
    const VkExtent2D set_by_swapchain{0xFFFFFFFFu, 0xFFFFFFFFu};
    struct Case {
        VkExtent2D current;
        int window_w, window_h;
        VkExtent2D expected;
    };
    const Case cases[] = {
        {{800, 600}, 1280, 720, {800, 600}},         // the surface's own size wins
        {set_by_swapchain, 1280, 720, {1280, 720}},  // the window's, within the limits
        {set_by_swapchain, 8000, 10, {4096, 48}},    // clamped to the allowed extent
        {{0, 0}, 1280, 720, {0, 0}},                 // a minimised window: no chain
    };
    for (const Case& c : cases) {
        const VkExtent2D e = choose_extent(caps(2, 3, c.current), c.window_w, c.window_h);
        EXPECT_EQ(e.width, c.expected.width);
        EXPECT_EQ(e.height, c.expected.height);
    }
}

TEST(SwapchainPlan, ImageCount) {
    // The count is one above the minimum, capped by the maximum: 2 + 1 is held to 2 here. A
    // maximum of 0 means no upper limit in Vulkan, so 3 gives 4 below.
    EXPECT_EQ(choose_image_count(caps(2, 2, {1, 1})), 2u);
    EXPECT_EQ(choose_image_count(caps(3, 0, {1, 1})), 4u);
    EXPECT_EQ(choose_image_count(caps(2, 8, {1, 1})), 3u);
}

TEST(SwapchainPlan, PresentMode) {
    struct Case {
        std::uint32_t mode;
        std::vector<VkPresentModeKHR> offered;
        VkPresentModeKHR expected;
        bool fell_back;
    };
    // Mode 0 yields FIFO even from an empty list and is no fallback, since Vulkan requires FIFO
    // support. Mode 7 gets the same result as mode 2 when immediate is offered.
    const Case cases[] = {
        {0, {}, VK_PRESENT_MODE_FIFO_KHR, false},
        {1,
         {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR},
         VK_PRESENT_MODE_MAILBOX_KHR,
         false},
        {1,
         {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR},
         VK_PRESENT_MODE_FIFO_KHR,
         true},
        {2, {VK_PRESENT_MODE_IMMEDIATE_KHR}, VK_PRESENT_MODE_IMMEDIATE_KHR, false},
        {7, {VK_PRESENT_MODE_IMMEDIATE_KHR}, VK_PRESENT_MODE_IMMEDIATE_KHR, false},
        {2, {}, VK_PRESENT_MODE_FIFO_KHR, true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
        // fails the check.
        bool fell_back = !c.fell_back;
        EXPECT_EQ(choose_present_mode(c.mode, c.offered, fell_back), c.expected) << c.mode;
        EXPECT_EQ(fell_back, c.fell_back) << c.mode;
    }
}

TEST(PresentedPixels, ConvertByTheChainsByteOrder) {
    // Two pixels as stored: (10, 20, 30, 255) and (1, 2, 3, 255).
    const std::uint8_t stored[] = {10, 20, 30, 255, 1, 2, 3, 255};
    struct Case {
        VkFormat format;
        std::vector<std::uint8_t> rgb;
    };
    // BGRA stores blue first, so 10, 20, 30 comes out as 30, 20, 10. The SRGB variant only swaps
    // bytes too, with no change to the values, and alpha is dropped in each case.
    const Case cases[] = {
        {VK_FORMAT_B8G8R8A8_UNORM, {30, 20, 10, 3, 2, 1}},
        {VK_FORMAT_B8G8R8A8_SRGB, {30, 20, 10, 3, 2, 1}},
        {VK_FORMAT_R8G8B8A8_UNORM, {10, 20, 30, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> rgb;
        // The 2 counts pixels, not bytes: eight stored bytes become six.
        ASSERT_TRUE(presentable_to_rgb(c.format, stored, 2, rgb));
        EXPECT_EQ(rgb, c.rgb) << c.format;
    }
    std::vector<std::uint8_t> rgb;
    // Ten-bit channels do not fall on byte boundaries, so this format is refused through the
    // return value.
    EXPECT_FALSE(presentable_to_rgb(VK_FORMAT_A2B10G10R10_UNORM_PACK32, stored, 2, rgb));
}

}  // namespace
}  // namespace korvid::render::vk
