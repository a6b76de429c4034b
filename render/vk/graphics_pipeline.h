#pragma once

// What the renderer's graphics pipelines differ in; the rest is shared: dynamic viewport and
// scissor, filled polygons with counter-clockwise front faces, one sample, subpass 0.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvid::render::vk {

struct PipelineState {
    VkShaderModule vertex = VK_NULL_HANDLE;
    VkShaderModule fragment = VK_NULL_HANDLE;
    VkVertexInputBindingDescription binding{};
    std::span<const VkVertexInputAttributeDescription> attributes;
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    bool primitive_restart = false;
    VkCullModeFlags cull = VK_CULL_MODE_NONE;
    VkPipelineDepthStencilStateCreateInfo depth_stencil{
        VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    VkPipelineColorBlendAttachmentState blend{};
};

// vkCreateGraphicsPipelines for one pipeline; on failure `error` is
// "vkCreateGraphicsPipelines failed<detail>" and null is returned.
VkPipeline create_graphics_pipeline(VkDevice device, VkPipelineCache cache, VkPipelineLayout layout,
                                    VkRenderPass render_pass, const PipelineState& state,
                                    std::string& error, std::string_view detail);

// A descriptor set layout of one combined image sampler at binding 0 for the fragment stage;
// on failure `error` is "vkCreateDescriptorSetLayout failed<detail>" and null is returned.
VkDescriptorSetLayout create_sampler_set_layout(VkDevice device, std::string& error,
                                                std::string_view detail);

}  // namespace korvid::render::vk
