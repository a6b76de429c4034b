/*
 * Builds Vulkan graphics pipelines from a small description of what varies, and the one-sampler
 * descriptor set layout for fragment shaders. Both functions fill create-info structs on the
 * stack, run a single Vulkan call through `checked`, and hand the new handle to the caller, who
 * must destroy it. They keep no state between calls, and failure is reported as a null handle with
 * the message in `error`.
 */
#include "render/vk/graphics_pipeline.h"

#include "render/vk/check.h"

namespace korvid::render::vk {

// The create-info structs point at each other, at `state` and at the storage behind its attribute
// span, so all of these must stay alive until the Vulkan call returns; nothing refers to them
// afterwards. The shader modules must both have an entry point called "main".
VkPipeline create_graphics_pipeline(VkDevice device, VkPipelineCache cache, VkPipelineLayout layout,
                                    VkRenderPass render_pass, const PipelineState& state,
                                    std::string& error, std::string_view detail) {
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = state.vertex;
    stages[0].pName = "main";
    stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = state.fragment;
    stages[1].pName = "main";

    VkPipelineVertexInputStateCreateInfo input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    // A pipeline without vertex attributes (the vertices come from gl_VertexIndex) has no binding.
    input.vertexBindingDescriptionCount = state.attributes.empty() ? 0 : 1;
    input.pVertexBindingDescriptions = state.attributes.empty() ? nullptr : &state.binding;
    input.vertexAttributeDescriptionCount = std::uint32_t(state.attributes.size());
    input.pVertexAttributeDescriptions = state.attributes.data();
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = state.topology;
    // With restart on, the index 0xFFFFFFFF in a 32-bit index buffer ends one strip and begins the
    // next, so several strips can share one indexed draw.
    assembly.primitiveRestartEnable = state.primitive_restart ? VK_TRUE : VK_FALSE;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // The counts are still required although the rectangles are dynamic. Whoever binds the
    // pipeline must set viewport and scissor in the command buffer before drawing.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = state.cull;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    // Must agree with the sample count of the render pass attachments.
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineColorBlendStateCreateInfo colour{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    // One blend state means that subpass 0 of the render pass must have exactly one colour
    // attachment.
    colour.attachmentCount = 1;
    colour.pAttachments = &state.blend;
    const VkDynamicState dynamic_states[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &input;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &state.depth_stencil;
    info.pColorBlendState = &colour;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    // The pipeline can be used with this render pass or with one compatible with it.
    info.renderPass = render_pass;
    info.subpass = 0;
    VkPipeline made = VK_NULL_HANDLE;
    if (!checked(error, "vkCreateGraphicsPipelines", detail, [&] {
            return vkCreateGraphicsPipelines(device, cache, 1, &info, nullptr, &made);
        }))
        return VK_NULL_HANDLE;
    return made;
}

// Pipeline layouts that use this set must match it: binding 0, a single descriptor, visible to the
// fragment stage only.
VkDescriptorSetLayout create_sampler_set_layout(VkDevice device, std::string& error,
                                                std::string_view detail) {
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = 0;
    binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    binding.descriptorCount = 1;
    binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    VkDescriptorSetLayoutCreateInfo layout{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    layout.bindingCount = 1;
    layout.pBindings = &binding;
    VkDescriptorSetLayout made = VK_NULL_HANDLE;
    if (!checked(error, "vkCreateDescriptorSetLayout", detail,
                 [&] { return vkCreateDescriptorSetLayout(device, &layout, nullptr, &made); }))
        return VK_NULL_HANDLE;
    return made;
}

}  // namespace korvid::render::vk
