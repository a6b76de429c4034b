/*
 * Builds a single-subpass render pass from two attachments, colour at index 0 and depth-stencil at
 * index 1. The caller chooses the formats, the layout the colour image ends in, how stencil is
 * loaded and the dependencies; everything else is fixed. The returned handle is the caller's to
 * destroy.
 */
#include "render/vk/render_pass.h"

#include "render/vk/check.h"

namespace korvid::render::vk {

VkRenderPass create_colour_depth_render_pass(VkDevice device, VkFormat colour_format,
                                             VkImageLayout colour_final_layout,
                                             VkFormat depth_format, VkAttachmentLoadOp stencil_load,
                                             std::span<const VkSubpassDependency> dependencies,
                                             std::string_view detail, std::string& error) {
    VkAttachmentDescription attachments[2]{};
    attachments[0].format = colour_format;
    attachments[0].samples = VK_SAMPLE_COUNT_1_BIT;
    attachments[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachments[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachments[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachments[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // An undefined initial layout lets the old contents be discarded, which costs nothing because
    // the pass clears them, and the caller need not bring the image into a particular layout
    // first.
    attachments[0].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    attachments[0].finalLayout = colour_final_layout;
    attachments[1].format = depth_format;
    attachments[1].samples = VK_SAMPLE_COUNT_1_BIT;
    attachments[1].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    // Depth lives only inside the pass; a later pass that wanted to read it would need STORE here.
    attachments[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // As the initial layout is undefined, Vulkan rules out LOAD for stencil: CLEAR and DONT_CARE
    // are the choices.
    attachments[1].stencilLoadOp = stencil_load;
    attachments[1].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachments[1].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    attachments[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;

    // The first number of each reference is an index into `attachments`, so their order must
    // match.
    VkAttachmentReference colour_ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkAttachmentReference depth_ref{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colour_ref;
    subpass.pDepthStencilAttachment = &depth_ref;

    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = 2;
    info.pAttachments = attachments;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = std::uint32_t(dependencies.size());
    info.pDependencies = dependencies.data();
    VkRenderPass pass = VK_NULL_HANDLE;
    if (!checked(error, "vkCreateRenderPass", detail,
                 [&] { return vkCreateRenderPass(device, &info, nullptr, &pass); }))
        return VK_NULL_HANDLE;
    return pass;
}

}  // namespace korvid::render::vk
