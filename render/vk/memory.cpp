/*
 * Allocates and frees the Vulkan memory behind mapped host buffers and device-local images.
 * Creation follows one path: make the object, ask for its memory requirements, pick a memory type,
 * allocate, bind, then map the buffer or create the image view. A step that fails undoes the
 * earlier ones, which works because the release functions skip null handles. Nothing here waits
 * for the GPU, so callers must release or regrow a resource only when no pending work uses it.
 */
#include "render/vk/memory.h"

#include <cstring>
#include <utility>

#include "render/vk/check.h"
#include "render/vk/context.h"

namespace korvid::render::vk {

// Bit i of type_bits stands for memory type i. With type_bits 0b0110, type 0 is passed over, and
// type 2 is returned if type 1 lacks a wanted property. The limit of 32 matches the width of the
// mask and keeps the shift in range. Callers must check for `no_memory_type`.
std::uint32_t find_memory_type(const VkPhysicalDeviceMemoryProperties& props,
                               std::uint32_t type_bits, VkMemoryPropertyFlags wanted) {
    for (std::uint32_t i = 0; i < props.memoryTypeCount && i < 32; ++i) {
        if ((type_bits & (1u << i)) && (props.memoryTypes[i].propertyFlags & wanted) == wanted)
            return i;
    }
    return no_memory_type;
}

std::uint32_t find_memory_type(VkPhysicalDevice device, std::uint32_t type_bits,
                               VkMemoryPropertyFlags wanted) {
    VkPhysicalDeviceMemoryProperties props;
    vkGetPhysicalDeviceMemoryProperties(device, &props);
    return find_memory_type(props, type_bits, wanted);
}

// Formats with stencil come first, so a depth-only format is returned only when neither combined
// one is usable. Callers that need stencil must check with `has_stencil`.
VkFormat choose_depth_format(VkPhysicalDevice device) {
    for (VkFormat format : {VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT,
                            VK_FORMAT_D32_SFLOAT, VK_FORMAT_D16_UNORM}) {
        VkFormatProperties props;
        vkGetPhysicalDeviceFormatProperties(device, format, &props);
        if (props.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)
            return format;
    }
    return VK_FORMAT_UNDEFINED;
}

bool has_stencil(VkFormat format) {
    return format == VK_FORMAT_D16_UNORM_S8_UINT || format == VK_FORMAT_D24_UNORM_S8_UINT ||
           format == VK_FORMAT_D32_SFLOAT_S8_UINT;
}

// The members start out null, so the release inside the assignment has nothing to free.
HostBuffer::HostBuffer(HostBuffer&& other) noexcept { *this = std::move(other); }

// Frees its own buffer first, then takes the handles and leaves the other object null, so that its
// destructor does not free them again. The error text is not moved.
HostBuffer& HostBuffer::operator=(HostBuffer&& other) noexcept {
    if (this != &other) {
        release();
        device = std::exchange(other.device, VK_NULL_HANDLE);
        buffer = std::exchange(other.buffer, VK_NULL_HANDLE);
        memory = std::exchange(other.memory, VK_NULL_HANDLE);
        mapped = std::exchange(other.mapped, nullptr);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

// Succeeds without making a buffer when asked for 0 bytes, so `mapped` may still be null. A large
// enough buffer is kept without comparing `usage`, so one object should be asked for the same
// usage each time. Growing frees the old buffer first and loses its contents: from 100 bytes, a
// request for 80 changes nothing and one for 200 starts afresh.
bool HostBuffer::create(const VkContext& context, std::uint64_t wanted, VkBufferUsageFlags usage) {
    if (wanted == 0) return true;
    if (buffer && size >= wanted) return true;
    release();
    device = context.device;

    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = wanted;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (!checked(error, "vkCreateBuffer", "",
                 [&] { return vkCreateBuffer(device, &info, nullptr, &buffer); })) {
        // The handle is not to be relied on after a failed call, so it is cleared before `release`
        // looks at it.
        buffer = VK_NULL_HANDLE;
        release();
        return false;
    }
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(device, buffer, &req);
    const std::uint32_t type =
        find_memory_type(context.physical_device, req.memoryTypeBits,
                         VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (type == no_memory_type) {
        error = "no host-visible memory type for the buffer";
        release();
        return false;
    }
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    // The driver may need more than the requested bytes, for instance for alignment, so its own
    // figure is allocated.
    alloc.allocationSize = req.size;
    alloc.memoryTypeIndex = type;
    if (!checked(error, "vkAllocateMemory", " for a host buffer",
                 [&] { return vkAllocateMemory(device, &alloc, nullptr, &memory); })) {
        memory = VK_NULL_HANDLE;
        release();
        return false;
    }
    // If binding fails, mapping is not tried. Clearing `mapped` then keeps `release` from
    // unmapping memory that was never mapped.
    if (!checked(error, "vkBindBufferMemory", "",
                 [&] { return vkBindBufferMemory(device, buffer, memory, 0); }) ||
        !checked(error, "vkMapMemory", "",
                 [&] { return vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &mapped); })) {
        mapped = nullptr;
        release();
        return false;
    }
    // Holds the requested size, not the allocated one, and is set only on success, so a failed
    // attempt leaves 0 and the next request tries again.
    size = wanted;
    return true;
}

// Does nothing without a mapping, so data written after a failed `create` is dropped silently.
void HostBuffer::write(const void* source, std::uint64_t length, std::uint64_t offset) {
    if (!mapped || length == 0) return;
    std::memcpy(static_cast<std::uint8_t*>(mapped) + offset, source, length);
}

// Copes with a half-built buffer by testing each handle. `device` stays set, and a repeated call
// finds the handles null.
void HostBuffer::release() {
    if (!device) return;
    if (mapped) vkUnmapMemory(device, memory);
    if (buffer) vkDestroyBuffer(device, buffer, nullptr);
    if (memory) vkFreeMemory(device, memory, nullptr);
    mapped = nullptr;
    buffer = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
    size = 0;
}

// `parts` should be empty on entry, as its handles are overwritten without being freed. On success
// they belong to the caller. The image starts in the undefined layout and needs a transition
// before use.
bool create_image(const VkContext& context, VkFormat format, std::uint32_t width,
                  std::uint32_t height, std::uint32_t levels, VkImageUsageFlags usage,
                  VkImageAspectFlags aspect, ImageParts& parts, std::string& error) {
    const VkDevice device = context.device;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = levels;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (!checked(error, "vkCreateImage", "",
                 [&] { return vkCreateImage(device, &info, nullptr, &parts.image); })) {
        parts.image = VK_NULL_HANDLE;
        return false;
    }
    VkMemoryRequirements req;
    vkGetImageMemoryRequirements(device, parts.image, &req);
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = req.size;
    alloc.memoryTypeIndex = find_memory_type(context.physical_device, req.memoryTypeBits,
                                             VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (alloc.memoryTypeIndex == no_memory_type) {
        error = "no device-local memory type for the image";
        destroy_image(device, parts);
        return false;
    }
    if (!checked(error, "vkAllocateMemory", " for an image",
                 [&] { return vkAllocateMemory(device, &alloc, nullptr, &parts.memory); })) {
        parts.memory = VK_NULL_HANDLE;
        destroy_image(device, parts);
        return false;
    }
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = parts.image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = format;
    view.subresourceRange = {aspect, 0, levels, 0, 1};
    // The order matters: Vulkan requires memory to be bound to the image before a view of it is
    // made, and a failed bind skips the view.
    if (!checked(error, "vkBindImageMemory", "",
                 [&] { return vkBindImageMemory(device, parts.image, parts.memory, 0); }) ||
        !checked(error, "vkCreateImageView", "",
                 [&] { return vkCreateImageView(device, &view, nullptr, &parts.view); })) {
        parts.view = VK_NULL_HANDLE;
        destroy_image(device, parts);
        return false;
    }
    return true;
}

// With a null device it returns early and leaves `parts` as it was.
void destroy_image(VkDevice device, ImageParts& parts) {
    if (!device) return;
    if (parts.view) vkDestroyImageView(device, parts.view, nullptr);
    if (parts.image) vkDestroyImage(device, parts.image, nullptr);
    if (parts.memory) vkFreeMemory(device, parts.memory, nullptr);
    parts = ImageParts{};
}

// Only fills in the struct; the caller records it and chooses the pipeline stages. The ignored
// queue families mean that no ownership is transferred. With levels = 3 it covers mip levels 0, 1
// and 2.
VkImageMemoryBarrier colour_barrier(VkImage image, std::uint32_t levels, VkAccessFlags src,
                                    VkAccessFlags dst, VkImageLayout from, VkImageLayout to) {
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = src;
    b.dstAccessMask = dst;
    b.oldLayout = from;
    b.newLayout = to;
    b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, levels, 0, 1};
    return b;
}

// Unlike `HostBuffer::create`, this makes a new image even if the size is unchanged. The handles
// are copied over only on success, so after a failure the members are null and the old image is
// gone.
bool DeviceImage::create(const VkContext& context, VkFormat format, std::uint32_t width,
                         std::uint32_t height, VkImageUsageFlags usage, VkImageAspectFlags aspect) {
    if (device) release();
    device = context.device;
    ImageParts parts;
    if (!create_image(context, format, width, height, 1, usage, aspect, parts, error)) return false;
    image = parts.image;
    memory = parts.memory;
    view = parts.view;
    return true;
}

// `destroy_image` clears only the local copy, so the members are reset here; otherwise the
// destructor would destroy the same handles again.
void DeviceImage::release() {
    if (!device) return;
    ImageParts parts{image, memory, view};
    destroy_image(device, parts);
    image = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
    view = VK_NULL_HANDLE;
}

}  // namespace korvid::render::vk
