/*
 * Prepares what the draws of a display list need: pipelines chosen by packed state, texture
 * descriptor sets and converted vertices. `init` comes first, since the pipelines are built from
 * its shader modules and pipeline layout. For each frame, the strips' textures are gathered and
 * their sets left in `frame_textures`, while vertices are turned into floats and copied into a
 * ring of four host buffers. Each ring buffer carries the serial of the recording that last used
 * it, and is reused only after waiting for that serial. `release` waits for the device before it
 * destroys anything.
 */
#include "render/vk/renderer.h"

#include <algorithm>
#include <array>

#include "render/texture/texture.h"
#include "render/vk/check.h"
#include "render/vk/context.h"
#include "render/vk/graphics_pipeline.h"
#include "render/vk/shaders.h"

namespace korvid::render::vk {

namespace {

VkShaderModule make_module(VkDevice device, std::span<const std::uint32_t> code) {
    return create_shader_module(device, code.data(), code.size_bytes());
}

// Takes the handle by reference to null it, so releasing twice does not destroy it twice.
void destroy_module(VkDevice device, VkShaderModule& module) {
    if (module) vkDestroyShaderModule(device, module, nullptr);
    module = VK_NULL_HANDLE;
}

// Every byte / 255, worked out when the program is compiled (so under round-to-nearest).
constexpr std::array<float, 256> unit_bytes = [] {
    std::array<float, 256> t{};
    for (std::size_t i = 0; i < 256; ++i) t[i] = float(i) / 255.0f;
    return t;
}();

// A packed ARGB colour as red, green, blue and alpha, each byte / 255.
void unit_colour(std::uint32_t argb, float* out) {
    // For example 0x80FF4000 gives red 1.0, green 64/255, blue 0 and alpha 128/255. Alpha needs no
    // mask, as the shift leaves just the top byte.
    out[0] = unit_bytes[argb >> 16 & 0xFF];
    out[1] = unit_bytes[argb >> 8 & 0xFF];
    out[2] = unit_bytes[argb & 0xFF];
    out[3] = unit_bytes[argb >> 24];
}

}  // namespace

// TSP bits 0-5 stay in place, bits 8-18 move to 7-17 and the TCW fills the upper half: a TSP of
// 0x123 gives 0x23 | 0x80 = 0xA3 in the lower half. Strips that differ only in the TSP bits left
// out, such as fog or blending, share one texture.
std::uint64_t strip_texture_key(std::uint32_t tcw, std::uint32_t tsp) {
    return std::uint64_t(tsp & 0x3F) | std::uint64_t(tsp >> 8 & 0x7FF) << 7 |
           std::uint64_t(tcw) << 32;
}

bool PvrRenderer::init(VkContext& ctx, VkRenderPass pass) {
    // Stored before anything is created, so that after a failed `init` a call to `release` can
    // still destroy what was made.
    context = &ctx;
    render_pass = pass;
    error.clear();
    const VkDevice device = ctx.device;
    vertex_module = make_module(device, shaders::geometry_vertex());
    fragment_module = make_module(device, shaders::geometry_fragment());
    modvol_vertex_module = make_module(device, shaders::modvol_vertex());
    modvol_fragment_module = make_module(device, shaders::modvol_fragment());
    // Modifier volumes are optional: without a stencil format or one of their modules they are
    // switched off and `init` carries on. The geometry modules are required.
    modvols_enabled = has_stencil(choose_depth_format(ctx.physical_device)) &&
                      modvol_vertex_module && modvol_fragment_module;
    if (!vertex_module || !fragment_module) {
        error = "failed to create the geometry shader modules";
        return false;
    }

    set_layout = create_sampler_set_layout(device, error, "");
    if (!set_layout) return false;
    if (!textures.create_descriptor_pool(ctx, set_layout)) {
        error = textures.error;
        return false;
    }
    // One range serves both stages, so each push on this layout has to name both stage flags. Its
    // 80 bytes fit in the 128 that Vulkan guarantees.
    const VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                                   sizeof(PushConstants)};
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = 1;
    info.pSetLayouts = &set_layout;
    info.pushConstantRangeCount = 1;
    info.pPushConstantRanges = &push;
    if (!checked(error, "vkCreatePipelineLayout", "", [&] {
            return vkCreatePipelineLayout(device, &info, nullptr, &pipeline_layout);
        })) {
        // After a failure the handle's content cannot be relied on; null keeps `release` from
        // destroying it.
        pipeline_layout = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

// Also run by the destructor; a second call returns at once because the first one nulls `context`.
void PvrRenderer::release() {
    if (!context || !context->device) {
        context = nullptr;
        return;
    }
    const VkDevice device = context->device;
    // Submitted work may still use the objects below, and Vulkan forbids destroying them until it
    // has finished.
    context->wait_idle();
    // Has to come before the cache handle is destroyed on the next line.
    save_pipeline_cache();
    if (pipeline_cache) vkDestroyPipelineCache(device, pipeline_cache, nullptr);
    pipeline_cache = VK_NULL_HANDLE;
    for (auto& [key, p] : pipelines) vkDestroyPipeline(device, p, nullptr);
    pipelines.clear();
    for (auto& [key, p] : modvol_pipelines) vkDestroyPipeline(device, p, nullptr);
    modvol_pipelines.clear();
    for (HostBuffer& b : modvol_ring) b.release();
    destroy_module(device, modvol_vertex_module);
    destroy_module(device, modvol_fragment_module);
    textures.release();
    if (set_layout) vkDestroyDescriptorSetLayout(device, set_layout, nullptr);
    set_layout = VK_NULL_HANDLE;
    for (HostBuffer& b : vertex_ring) b.release();
    for (HostBuffer& b : index_ring) b.release();
    if (pipeline_layout) vkDestroyPipelineLayout(device, pipeline_layout, nullptr);
    pipeline_layout = VK_NULL_HANDLE;
    destroy_module(device, vertex_module);
    destroy_module(device, fragment_module);
    // These sets came from `textures`, released above, so they are forgotten rather than freed one
    // by one.
    frame_textures.clear();
    white_set = VK_NULL_HANDLE;
    context = nullptr;
}

// Looks the key up and builds the pipeline on a miss. A failure is not stored, so the next call
// with that key tries again.
VkPipeline PvrRenderer::pipeline(PipelineKey key) {
    key &= pipeline_key_mask;
    if (auto it = pipelines.find(key); it != pipelines.end()) return it->second;
    if (!context || !pipeline_layout) return VK_NULL_HANDLE;
    const PipelineKeyFields f = pipeline_key_fields(key);

    // The offsets are 0, 12, 20, 36 and 52 in the 56-byte vertex; the locations must match the
    // inputs of the geometry vertex shader.
    static constexpr VkVertexInputAttributeDescription attributes[5] = {
        {0, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(GpuVertex, x)},
        {1, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(GpuVertex, u)},
        {2, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(GpuVertex, base)},
        {3, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(GpuVertex, offset)},
        {4, 0, VK_FORMAT_R32_SFLOAT, offsetof(GpuVertex, fog)},
    };
    PipelineState state;
    state.vertex = vertex_module;
    state.fragment = fragment_module;
    state.binding = {0, sizeof(GpuVertex), VK_VERTEX_INPUT_RATE_VERTEX};
    state.attributes = attributes;
    state.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    // Only the indexed draws of batched strips meet the restart index.
    state.primitive_restart = true;
    state.cull = cull_mode(f.culling);
    VkPipelineDepthStencilStateCreateInfo& depth = state.depth_stencil;
    // Stays on even when the compare mode always passes, because Vulkan writes no depth while the
    // test is off.
    depth.depthTestEnable = VK_TRUE;
    depth.depthWriteEnable = f.depth_write;
    depth.depthCompareOp = VkCompareOp(f.compare);
    if (!f.blend && modvols_enabled) {
        // Bit 7 of the stencil marks the pixels modifier volumes may darken.
        depth.stencilTestEnable = VK_TRUE;
        VkStencilOpState s{};
        s.failOp = VK_STENCIL_OP_KEEP;
        s.passOp = VK_STENCIL_OP_REPLACE;
        s.depthFailOp = VK_STENCIL_OP_KEEP;
        // The stencil test always passes, so depth alone decides. A visible pixel then has bit 7
        // set or cleared by its polygon: an unaffected polygon in front of an affected one wipes
        // the mark. The write mask leaves the lower seven bits as they were.
        s.compareOp = VK_COMPARE_OP_ALWAYS;
        s.compareMask = 0;
        s.writeMask = 0x80;
        s.reference = f.modifier_volume ? 0x80 : 0;
        depth.front = s;
        depth.back = s;
    }
    VkPipelineColorBlendAttachmentState& blend = state.blend;
    blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                           VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    if (f.blend) {
        blend.blendEnable = VK_TRUE;
        // Instructions 4 and 5, for instance, give source * alpha + destination * (1 - alpha). The
        // flag matters for 2 and 3, which mean the other side's colour.
        blend.srcColorBlendFactor = blend_factor(f.src_blend, true);
        blend.dstColorBlendFactor = blend_factor(f.dst_blend, false);
        blend.colorBlendOp = VK_BLEND_OP_ADD;
        blend.srcAlphaBlendFactor = blend.srcColorBlendFactor;
        blend.dstAlphaBlendFactor = blend.dstColorBlendFactor;
        blend.alphaBlendOp = VK_BLEND_OP_ADD;
    }
    const VkPipeline made = create_graphics_pipeline(context->device, pipeline_cache,
                                                     pipeline_layout, render_pass, state, error, "");
    if (!made) return VK_NULL_HANDLE;
    pipelines.emplace(key, made);
    pipelines_made = std::uint32_t(pipelines.size());
    return made;
}

void PvrRenderer::set_memory(const std::uint8_t* vram, std::uint64_t vram_size,
                             const std::uint32_t* palette_ram, std::uint32_t palette_format) {
    textures.set_memory(vram, vram_size, palette_ram, palette_format);
    // The sets were chosen from the previous memory, so `prepare_textures` must fill the map
    // again.
    frame_textures.clear();
}

// Works in two passes: the first merges the strips into one request per texture key, the second
// fetches each texture once. They stay apart because a single strip with coordinates out of range
// changes the request for all strips sharing its key.
void PvrRenderer::prepare_textures(VkCommandBuffer cmd, const DisplayList& list,
                                   std::uint32_t stride) {
    frame_textures.clear();
    white_set = textures.white_texture(cmd);
    requests_.clear();
    // Holds pointers into `requests_`, which was just emptied, so it must be cleared along with
    // it. During the pass the pointers stay valid, since an unordered_map does not move its
    // elements when it grows.
    recent_requests_.clear();
    request_order_.clear();
    for (const std::vector<Strip>& strips : list.lists) {
        for (const Strip& strip : strips) {
            if (!(strip.pcw & pcw::textured)) continue;
            const std::uint64_t key = strip_texture_key(strip.tcw, strip.tsp);
            TextureRequest* const* recent = recent_requests_.find(key);
            TextureRequest* request = recent ? *recent : nullptr;
            if (!request) {
                auto [it, added] = requests_.try_emplace(key);
                // Remembers first-use order, so textures are fetched in the order of the strips
                // and not in hash order.
                if (added) request_order_.push_back(key);
                request = &it->second;
                recent_requests_.put(key, request);
            }
            TextureRequest& r = *request;
            r.tcw = strip.tcw;
            r.tsp = strip.tsp;
            // Once one strip is out of range the flag stays set, and later strips skip the scan of
            // their vertices.
            if (!r.out_of_range) r.out_of_range = strip_uv_out_of_range(list, strip);
        }
    }
    for (std::uint64_t key : request_order_) {
        const TextureRequest& r = requests_[key];
        frame_textures[key] = textures.get(cmd, r.tcw, r.tsp, r.out_of_range, stride);
    }
}

void PvrRenderer::abandon_recording(std::uint64_t serial) {
    if (!context) return;
    textures.abandon(serial);
    // Sets gathered for this recording may belong to the textures just dropped.
    frame_textures.clear();
    white_set = VK_NULL_HANDLE;
}

HostBuffer* PvrRenderer::next_ring_buffer(std::array<HostBuffer, 4>& ring, std::uint32_t& index,
                                          std::array<std::uint64_t, 4>& serials,
                                          std::uint64_t bytes, VkBufferUsageFlags usage) {
    const std::uint32_t slot = index;
    // Moves on before anything can fail, wrapping from 3 to 0, so a failed attempt leaves the next
    // call to try another buffer.
    index = (index + 1) % 4;
    // The buffer may still be read by a submission of four renders ago; wait for it (a second
    // at most) rather than overwrite it.
    if (!context->submissions.wait_through(context->device, serials[slot])) return nullptr;
    HostBuffer& buffer = ring[slot];
    if (!buffer.create(*context, bytes, usage) || !buffer.mapped) return nullptr;
    // Stamped only on success; the call that comes round to this slot again waits for this serial.
    serials[slot] = context->submissions.recording();
    return &buffer;
}

HostBuffer* PvrRenderer::upload_vertices(VkCommandBuffer cmd, std::array<HostBuffer, 4>& ring,
                                         std::uint32_t& index,
                                         std::array<std::uint64_t, 4>& serials, const void* data,
                                         std::uint64_t bytes) {
    HostBuffer* buffer =
        next_ring_buffer(ring, index, serials, bytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
    if (!buffer) return nullptr;
    buffer->write(data, bytes, 0);
    const VkDeviceSize zero = 0;
    // The recorded command refers to the buffer itself, so its contents must stay untouched until
    // the submission ends; the slot's serial sees to that.
    vkCmdBindVertexBuffers(cmd, 0, 1, &buffer->buffer, &zero);
    return buffer;
}

void PvrRenderer::convert_vertices(const DisplayList& list, const FrameParams& params) {
    bool table_fog = false;
    for (const std::vector<Strip>& strips : list.lists) {
        for (const Strip& strip : strips) {
            // Modes 0 and 3 read the fog table. If no strip uses them, the factor is never worked
            // out and each vertex gets 0.
            const std::uint32_t fog = strip.tsp >> 22 & 3;
            if (fog == 0 || fog == 3) table_fog = true;
        }
    }
    const std::size_t count = list.vertices.size();
    // Converted vertices keep their index, so a strip's `first` and `count` apply to both arrays.
    gpu_vertices.resize(count);
    // The vertices of a strip often share their depth, and with it their fog factor.
    float fog_z = 0.0f;
    // Starts with a matching pair of depth and factor, so a first vertex at depth 0 already finds
    // the right value.
    float fog = table_fog ? fog_factor(params.fog, fog_z) : 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const TaVertex& v = list.vertices[i];
        GpuVertex& g = gpu_vertices[i];
        g.x = v.x;
        g.y = v.y;
        g.z = v.z;
        g.u = v.u;
        g.v = v.v;
        unit_colour(v.base, g.base);
        unit_colour(v.offset, g.offset);
        if (table_fog && v.z != fog_z) {
            fog_z = v.z;
            fog = fog_factor(params.fog, fog_z);
        }
        g.fog = fog;
    }
    if (params.stride == 0) return;
    // Runs after the conversion, since it scales the u values written there, and only for textured
    // strips whose scale is not 1.
    for (const std::vector<Strip>& strips : list.lists) {
        for (const Strip& strip : strips) {
            if (!(strip.pcw & pcw::textured)) continue;
            const float s = stride_u_scale(strip.tcw, strip.tsp, params.stride);
            if (s == 1.0f) continue;
            // Keeps a strip that runs past the end within the array: first 10 and count 8 with 15
            // vertices touches 10 to 14. Adding as size_t avoids 32-bit wrap-around.
            const std::size_t end = std::min<std::size_t>(std::size_t(strip.first) + strip.count, count);
            for (std::size_t i = strip.first; i < end; ++i) gpu_vertices[i].u *= s;
        }
    }
}

}  // namespace korvid::render::vk
