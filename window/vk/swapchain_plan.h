#pragma once

// The choices a Vulkan swapchain is made with, from what the surface reports.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace korvid::render::vk {

// B8G8R8A8_UNORM with the sRGB colour space when the surface lists that pair, else its first
// pair; an empty list gives VK_FORMAT_UNDEFINED.
VkSurfaceFormatKHR choose_surface_format(const std::vector<VkSurfaceFormatKHR>& formats);

// The surface's current extent, or, when it leaves the size to the swapchain (a current width of
// 0xFFFFFFFF), the window's pixel size clamped to the allowed extents.
VkExtent2D choose_extent(const VkSurfaceCapabilitiesKHR& caps, int window_width, int window_height);

// One image more than the surface's minimum, within its maximum (0: none).
std::uint32_t choose_image_count(const VkSurfaceCapabilitiesKHR& caps);

// FIFO for mode 0 (vsync); mailbox for 1 and immediate for anything else when the surface offers
// it, else FIFO with `fell_back` set.
VkPresentModeKHR choose_present_mode(std::uint32_t mode,
                                     const std::vector<VkPresentModeKHR>& offered, bool& fell_back);

}  // namespace korvid::render::vk
