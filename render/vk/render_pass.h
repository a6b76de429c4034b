#pragma once

// The render passes of the offscreen target and the window: one colour and one depth attachment,
// both cleared on load, the colour stored, in a single subpass.

#include <vulkan/vulkan.h>

#include <span>
#include <string>
#include <string_view>

namespace korvid::render::vk {

// On failure `error` is "vkCreateRenderPass failed<detail>" and null is returned.
VkRenderPass create_colour_depth_render_pass(VkDevice device, VkFormat colour_format,
                                             VkImageLayout colour_final_layout,
                                             VkFormat depth_format, VkAttachmentLoadOp stencil_load,
                                             std::span<const VkSubpassDependency> dependencies,
                                             std::string_view detail, std::string& error);

}  // namespace korvid::render::vk
