// Modifier volumes as stencil passes. Stencil bit 7 marks the pixels of polygons that volumes
// affect, bit 1 is the volume being drawn and bit 0 the result of the closed volumes; a last
// quad over the view darkens the pixels with bits 7 and 0 set and clears bits 1-0.

#include "guest/runtime/env.h"
#include "render/vk/context.h"
#include "render/vk/graphics_pipeline.h"
#include "render/vk/renderer.h"

namespace korvid::render::vk {

namespace {

// Each row is one stencil setup. reference and the two masks take their usual Vulkan roles: the
// compare reads only the compare_mask bits and an operation changes only the write_mask bits.
// depth_fail matters only in rows with depth_test set, since without the test no fragment can fail
// it.
struct PassState {
    bool depth_test;
    std::uint32_t reference, write_mask, compare_mask;
    VkCompareOp compare;
    VkStencilOp fail, pass, depth_fail;
    bool colour;
};

// 0 toggles bit 1 for every volume face in front of the visible surface, 1 sets it, 2 closes an
// inside volume (01 where either bit was set, 00 elsewhere), 3 closes an outside volume (keeps
// 01 only where the bits were exactly 01), 4 is the shadow quad.
constexpr PassState passes[5] = {
    {true, 2, 2, 0, VK_COMPARE_OP_ALWAYS, VK_STENCIL_OP_KEEP, VK_STENCIL_OP_INVERT,
     VK_STENCIL_OP_KEEP, false},
    {true, 2, 2, 2, VK_COMPARE_OP_ALWAYS, VK_STENCIL_OP_KEEP, VK_STENCIL_OP_REPLACE,
     VK_STENCIL_OP_KEEP, false},
    {false, 1, 3, 3, VK_COMPARE_OP_LESS_OR_EQUAL, VK_STENCIL_OP_ZERO, VK_STENCIL_OP_REPLACE,
     VK_STENCIL_OP_ZERO, false},
    {false, 1, 3, 3, VK_COMPARE_OP_EQUAL, VK_STENCIL_OP_ZERO, VK_STENCIL_OP_KEEP,
     VK_STENCIL_OP_ZERO, false},
    {false, 0x81, 3, 0x81, VK_COMPARE_OP_EQUAL, VK_STENCIL_OP_ZERO, VK_STENCIL_OP_ZERO,
     VK_STENCIL_OP_ZERO, true},
};

}  // namespace

// Looks the pipeline up by pass above the two culling bits, so pass 3 with culling 2 is key 14,
// and makes it on first use. A failed creation is not stored: the next call tries again, and the
// caller has to accept a null handle.
VkPipeline PvrRenderer::modifier_volume_pipeline(std::uint32_t pass, std::uint32_t culling) {
    const std::uint32_t key = pass << 2 | (culling & 3);
    if (auto it = modvol_pipelines.find(key); it != modvol_pipelines.end()) return it->second;
    // The bound on pass keeps the index inside the five rows of the table.
    if (!context || pass > 4 || !modvol_vertex_module || !modvol_fragment_module)
        return VK_NULL_HANDLE;
    const PassState& state = passes[pass];

    static constexpr VkVertexInputAttributeDescription attribute[1] = {
        {0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0}};
    PipelineState pipeline_state;
    pipeline_state.vertex = modvol_vertex_module;
    pipeline_state.fragment = modvol_fragment_module;
    pipeline_state.binding = {0, 12, VK_VERTEX_INPUT_RATE_VERTEX};
    pipeline_state.attributes = attribute;
    pipeline_state.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    pipeline_state.cull = cull_mode(culling);
    VkPipelineDepthStencilStateCreateInfo& depth = pipeline_state.depth_stencil;
    depth.depthTestEnable = state.depth_test;
    // Volume faces must not change the depth buffer, or they would hide later faces from the test
    // against the visible surface.
    depth.depthWriteEnable = VK_FALSE;
    // Greater depth is nearer here, so a face passes when it lies in front of the stored surface.
    // A surface behind a whole closed volume has bit 1 toggled by both the near and the far face
    // and ends at 0; one inside is toggled by the near face alone and ends at 1.
    depth.depthCompareOp = VK_COMPARE_OP_GREATER;
    depth.stencilTestEnable = VK_TRUE;
    VkStencilOpState s{};
    s.failOp = state.fail;
    s.passOp = state.pass;
    s.depthFailOp = state.depth_fail;
    s.compareOp = state.compare;
    s.compareMask = state.compare_mask;
    s.writeMask = state.write_mask;
    s.reference = state.reference;
    // Both facings get the same operations, because toggling has to count entries and exits alike.
    depth.front = s;
    depth.back = s;
    if (state.colour) {
        // Only the shadow quad sets up blending here; the stencil passes keep the defaults of
        // PipelineState.
        VkPipelineColorBlendAttachmentState& blend = pipeline_state.blend;
        blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                               VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
        blend.blendEnable = VK_TRUE;
        blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
        blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        blend.colorBlendOp = VK_BLEND_OP_ADD;
        blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
        blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        blend.alphaBlendOp = VK_BLEND_OP_ADD;
    }
    const VkPipeline made =
        create_graphics_pipeline(context->device, pipeline_cache, pipeline_layout, render_pass,
                                 pipeline_state, error, " (modifier volume)");
    if (!made) return VK_NULL_HANDLE;
    modvol_pipelines.emplace(key, made);
    return made;
}

// Records the volumes into the current render pass. The depth buffer and stencil bit 7 must
// already hold the polygons the volumes act on, as nothing here writes either.
void PvrRenderer::draw_modifier_volumes(VkCommandBuffer cmd, const DisplayList& list,
                                        const FrameParams& params, VkBuffer geometry) {
    if (!modvols_enabled || list.modvols.empty() || env_present("KORVID_NO_MODVOL")) return;
    modvol_triangles.clear();
    // The kept triangles are packed together, so an index into this list times three is also the
    // first vertex of that triangle.
    for (const ModVolTriangle& t : list.modvols)
        if (t.translucent == 0) modvol_triangles.push_back(t);
    if (modvol_triangles.empty()) return;

    modvol_vertices.clear();
    for (const ModVolTriangle& t : modvol_triangles)
        for (int c = 0; c < 3; ++c) modvol_vertices.insert(modvol_vertices.end(), {t.x[c], t.y[c], t.z[c]});
    const float x0 = params.view_x, y0 = params.view_y;
    const float x1 = params.view_x + params.view_width, y1 = params.view_y + params.view_height;
    // Two triangles covering the view follow the volumes in the same buffer. With 5 volume
    // triangles they start at vertex 15, and the buffer holds 21 vertices.
    modvol_vertices.insert(modvol_vertices.end(), {x0, y0, 1, x1, y0, 1, x0, y1, 1,
                                                   x1, y0, 1, x1, y1, 1, x0, y1, 1});

    const std::uint64_t bytes = modvol_vertices.size() * sizeof(float);
    if (!upload_vertices(cmd, modvol_ring, modvol_ring_index, modvol_ring_serial_,
                         modvol_vertices.data(), bytes))
        return;

    PushConstants push = view_push_constants(params);
    // alpha_ref carries the shadow strength for these draws: a shadow_scale of 0.25 gives 0.75,
    // and 1 gives 0.
    push.alpha_ref = 1.0f - params.shadow_scale;
    vkCmdPushConstants(cmd, pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT,
                       0, sizeof(PushConstants), &push);

    VkPipeline bound = VK_NULL_HANDLE;
    // first and triangles count triangles, not vertices. A missing pipeline drops just that draw,
    // and a pipeline already bound is not bound again.
    auto draw_with = [&](VkPipeline p, std::size_t first, std::size_t triangles) {
        if (!p) return;
        if (p != bound) {
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
            bound = p;
        }
        vkCmdDraw(cmd, std::uint32_t(triangles * 3), 1, std::uint32_t(first * 3), 0);
    };

    const std::size_t count = modvol_triangles.size();
    std::size_t start = 0;
    bool new_volume = true;
    for (std::size_t group = 0; group < count;) {
        // A group is a run of neighbouring triangles with the same volume value; its first
        // triangle supplies the instruction and culling for all of it.
        std::size_t end = group + 1;
        while (end < count && modvol_triangles[end].volume == modvol_triangles[group].volume) ++end;
        const ModVolTriangle& first = modvol_triangles[group];
        // The instruction is the top three bits and culling the two below: an isp of 0x30000000
        // gives instruction 1 and culling 2.
        const std::uint32_t instruction = first.isp >> 29;
        const std::uint32_t culling = first.isp >> 27 & 3;
        if (new_volume) {
            start = group;
            new_volume = false;
        }
        const std::uint32_t pass = instruction != 0 && first.volume_flag == 0 ? 1 : 0;
        draw_with(modifier_volume_pipeline(pass, culling), group, end - group);
        // Instruction 1 closes an inside volume, 2 an outside one.
        if (instruction == 1 || instruction == 2) {
            // Closing redraws every group since the last close. If groups of 2 and 3 triangles
            // make up a volume, the second closes it over triangles 0 to 4. Pixels covered by
            // several triangles are closed repeatedly, which is harmless because a pixel already
            // at 01 or 00 keeps that value.
            draw_with(modifier_volume_pipeline(instruction == 1 ? 2 : 3, culling), start, end - start);
            new_volume = true;
        }
        group = end;
    }
    // The quad comes last, when bit 0 holds the combined result of all closed volumes.
    draw_with(modifier_volume_pipeline(4, 0), count, 2);
    const VkDeviceSize zero = 0;
    // Binding 0 goes back to the caller's geometry for the draws that follow; the bound pipeline
    // and the push constants are left as set here.
    vkCmdBindVertexBuffers(cmd, 0, 1, &geometry, &zero);
}

}  // namespace korvid::render::vk
