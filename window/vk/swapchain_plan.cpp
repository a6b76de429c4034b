/*
 * Settles a swapchain's format, size, image count and present mode purely from the arguments, with
 * no Vulkan call and no shared state, so the four functions can run in any order and without a
 * device.
 */
#include "window/vk/swapchain_plan.h"

#include <algorithm>

namespace korvid::render::vk {

VkSurfaceFormatKHR choose_surface_format(const std::vector<VkSurfaceFormatKHR>& formats) {
    if (formats.empty()) return {VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    for (const VkSurfaceFormatKHR& f : formats)
        if (f.format == VK_FORMAT_B8G8R8A8_UNORM &&
            f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
            return f;
    return formats.front();
}

VkExtent2D choose_extent(const VkSurfaceCapabilitiesKHR& caps, int window_width,
                         int window_height) {
    if (caps.currentExtent.width != 0xFFFFFFFFu) return caps.currentExtent;
    // Negative sizes become 0 before the clamp: cast directly, -1 would turn into 4294967295 and
    // come out as the largest extent instead of the smallest.
    const std::uint32_t w = window_width > 0 ? std::uint32_t(window_width) : 0;
    const std::uint32_t h = window_height > 0 ? std::uint32_t(window_height) : 0;
    return {std::clamp(w, caps.minImageExtent.width, caps.maxImageExtent.width),
            std::clamp(h, caps.minImageExtent.height, caps.maxImageExtent.height)};
}

std::uint32_t choose_image_count(const VkSurfaceCapabilitiesKHR& caps) {
    std::uint32_t count = caps.minImageCount + 1;
    // A maximum of 0 must skip the cap, or the count would drop to 0. With a minimum of 2, a
    // maximum of 2 cuts 3 back to 2, while 0 leaves 3.
    if (caps.maxImageCount != 0 && caps.maxImageCount < count) count = caps.maxImageCount;
    return count;
}

VkPresentModeKHR choose_present_mode(std::uint32_t mode,
                                     const std::vector<VkPresentModeKHR>& offered,
                                     bool& fell_back) {
    fell_back = false;
    // FIFO needs no search because Vulkan requires it of any surface that can be presented to.
    if (mode == 0) return VK_PRESENT_MODE_FIFO_KHR;
    const VkPresentModeKHR wanted =
        mode == 1 ? VK_PRESENT_MODE_MAILBOX_KHR : VK_PRESENT_MODE_IMMEDIATE_KHR;
    if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) return wanted;
    fell_back = true;
    return VK_PRESENT_MODE_FIFO_KHR;
}

}  // namespace korvid::render::vk
