#pragma once

// The building blocks every Vulkan component uses: a grow-only host-visible buffer that stays
// mapped, a device-local 2D image with its view, and the choice of memory types and depth formats.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <string>

namespace korvid::render::vk {

class VkContext;

inline constexpr std::uint32_t no_memory_type = 0xFFFFFFFF;

// The lowest memory type allowed by `type_bits` whose properties include all of `wanted`.
std::uint32_t find_memory_type(VkPhysicalDevice device, std::uint32_t type_bits,
                               VkMemoryPropertyFlags wanted);
// The same over a given table of memory properties.
std::uint32_t find_memory_type(const VkPhysicalDeviceMemoryProperties& props,
                               std::uint32_t type_bits, VkMemoryPropertyFlags wanted);

// The first of D32S8, D24S8, D32 and D16 usable as an optimal-tiling depth attachment, or
// VK_FORMAT_UNDEFINED. The window's depth buffer and the renderer use the same choice.
VkFormat choose_depth_format(VkPhysicalDevice device);
bool has_stencil(VkFormat format);

// A host-visible, host-coherent buffer mapped for its whole life. It only grows: asking for a
// size it already has keeps the buffer and its contents.
class HostBuffer {
public:
    HostBuffer() = default;
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;
    HostBuffer(HostBuffer&& other) noexcept;
    HostBuffer& operator=(HostBuffer&& other) noexcept;
    ~HostBuffer() { release(); }

    bool create(const VkContext& context, std::uint64_t size, VkBufferUsageFlags usage);
    // Copies into the mapped memory; the caller keeps offset + length within `size`.
    void write(const void* source, std::uint64_t length, std::uint64_t offset);
    void release();

    VkDevice device = VK_NULL_HANDLE;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void* mapped = nullptr;
    std::uint64_t size = 0;
    std::string error;
};

// A device-local 2D image with `levels` mip levels, one layer, one sample, optimal tiling, and a
// view over all levels. Everything made is destroyed again on failure (`error` names the call).
struct ImageParts {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
};
bool create_image(const VkContext& context, VkFormat format, std::uint32_t width,
                  std::uint32_t height, std::uint32_t levels, VkImageUsageFlags usage,
                  VkImageAspectFlags aspect, ImageParts& parts, std::string& error);
// Destroys view, image and memory, in that order, and clears them.
void destroy_image(VkDevice device, ImageParts& parts);

// A layout change of the colour levels [0, levels) of an image, on one queue.
VkImageMemoryBarrier colour_barrier(VkImage image, std::uint32_t levels, VkAccessFlags src,
                                    VkAccessFlags dst, VkImageLayout from, VkImageLayout to);

// A device-local 2D image of one level with its view.
class DeviceImage {
public:
    DeviceImage() = default;
    DeviceImage(const DeviceImage&) = delete;
    DeviceImage& operator=(const DeviceImage&) = delete;
    ~DeviceImage() { release(); }

    bool create(const VkContext& context, VkFormat format, std::uint32_t width,
                std::uint32_t height, VkImageUsageFlags usage, VkImageAspectFlags aspect);
    void release();

    VkDevice device = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    std::string error;
};

}  // namespace korvid::render::vk
