#pragma once

// The render target of the PVR renderer: an R8G8B8A8 colour image and a depth/stencil image
// with their render pass, framebuffer, command buffer and fence. A render is recorded and
// submitted without waiting; the picture is then sampled from the colour image or copied into a
// mapped readback buffer.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <string>

#include "render/vk/memory.h"

namespace korvid::render {
class DisplayList;
struct FrameParams;
}  // namespace korvid::render

namespace korvid::render::vk {

class PvrRenderer;

class OffscreenTarget {
public:
    OffscreenTarget() = default;
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;
    ~OffscreenTarget() { release(); }

    bool create(VkContext& context, std::uint32_t width, std::uint32_t height);
    // Records the display list (texture work, then the render pass) and submits it; waits for
    // this target's previous render first.
    bool render(PvrRenderer& renderer, const DisplayList& list, const FrameParams& params);
    // width x height RGBA bytes of the last render, rows top to bottom, or null with `error`
    // set. Valid until the next render, create or release.
    const std::uint8_t* pixels();
    // Copies the colour image into the readback buffer now and waits for it.
    bool read_back();
    void release();

    // Set by the owner before rendering: copy every render into the readback buffer (true) or
    // leave the colour image in the shader-read layout for direct sampling (false).
    bool readback = true;
    std::uint64_t submits = 0;
    VkContext* context = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    DeviceImage colour;
    DeviceImage depth;
    VkFormat depth_format = VK_FORMAT_UNDEFINED;
    VkRenderPass render_pass = VK_NULL_HANDLE;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    VkCommandPool command_pool = VK_NULL_HANDLE;
    VkCommandBuffer command_buffer = VK_NULL_HANDLE;
    // Signalled whenever no submission of this target is pending, so a wait on it never hangs.
    VkFence fence = VK_NULL_HANDLE;
    HostBuffer readback_buffer;
    bool pixels_valid = false;
    // A submission has not been seen to finish. It stays set after a wait that timed out: the
    // command buffer and everything it uses are still the GPU's until the fence signals.
    bool pending = false;
    bool last_copied = false;
    std::string error;

private:
    bool wait_pending();
    bool submit();
    // The colour image holds a rendered picture (it has been through one render since create).
    bool has_picture_ = false;
};

}  // namespace korvid::render::vk
