// The draw order of one render: opaque and punch-through strips in list order, then the
// modifier volumes, then the translucent strips from back to front, each with its pipeline,
// texture, draw flags and tile clip.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "guest/runtime/env.h"
#include "render/vk/context.h"
#include "render/vk/renderer.h"

namespace korvid::render::vk {

namespace {

bool same_rect(const VkRect2D& a, const VkRect2D& b) {
    return a.offset.x == b.offset.x && a.offset.y == b.offset.y &&
           a.extent.width == b.extent.width && a.extent.height == b.extent.height;
}

void colour_floats(std::uint32_t rgba, float* out) {
    for (int i = 0; i < 4; ++i) out[i] = float(rgba >> (8 * i) & 0xFF) / 255.0f;
}

}  // namespace

PushConstants view_push_constants(const FrameParams& params) {
    PushConstants push;
    push.scale[0] = 2.0f / params.view_width;
    push.scale[1] = 2.0f / params.view_height;
    push.offset[0] = -1.0f - 2.0f * params.view_x / params.view_width;
    push.offset[1] = -1.0f - 2.0f * params.view_y / params.view_height;
    return push;
}

ClipRect clip_rectangle(const Strip& strip, const FrameParams& params, std::uint32_t width,
                        std::uint32_t height) {
    const float sx = float(width) / params.view_width;
    const float sy = float(height) / params.view_height;
    const float x0 = std::max((float(strip.clip_x0) - params.view_x) * sx, 0.0f);
    const float y0 = std::max((float(strip.clip_y0) - params.view_y) * sy, 0.0f);
    const float x1 = std::min((float(strip.clip_x1) - params.view_x) * sx, float(width));
    const float y1 = std::min((float(strip.clip_y1) - params.view_y) * sy, float(height));
    ClipRect r;
    r.x = std::int32_t(x0);
    r.y = std::int32_t(y0);
    r.width = std::uint32_t(std::max(x1 - x0, 0.0f));
    r.height = std::uint32_t(std::max(y1 - y0, 0.0f));
    return r;
}

void PvrRenderer::collect_strips(const DisplayList& list, std::uint32_t list_index,
                                 bool translucent, bool punch_through,
                                 std::vector<DrawEntry>& out) const {
    const std::size_t vertex_count = list.vertices.size();
    for (const Strip& strip : list.lists[list_index]) {
        float min_z = 1e30f;
        const std::size_t end =
            std::min<std::size_t>(std::size_t(strip.first) + strip.count, vertex_count);
        for (std::size_t i = strip.first; i < end; ++i) min_z = std::min(min_z, list.vertices[i].z);
        out.push_back({&strip, min_z, translucent, punch_through});
    }
}

void PvrRenderer::draw(VkCommandBuffer cmd, const DisplayList& list, const FrameParams& params,
                       std::uint32_t width, std::uint32_t height) {
    if (list.vertices.empty() || !context) return;
    convert_vertices(list, params);
    const std::uint64_t bytes = gpu_vertices.size() * sizeof(GpuVertex);
    HostBuffer* vertices = upload_vertices(cmd, vertex_ring, vertex_ring_index, vertex_ring_serial_,
                                           gpu_vertices.data(), bytes);
    if (!vertices) return;

    PushConstants push = view_push_constants(params);
    colour_floats(params.fog.colour_vertex | 0xFF000000u, push.fog_vertex);
    colour_floats(params.fog.colour_table | 0xFF000000u, push.fog_table);

    // Read at every render, so that they can be flipped while the game runs.
    const bool no_fog = env_present("KORVID_NO_FOG");
    const bool no_tile_clip = env_present("KORVID_NO_TILE_CLIP");

    entries_.clear();
    collect_strips(list, list_opaque, false, false, entries_);
    collect_strips(list, list_punch_through, false, true, entries_);
    const std::size_t solid = entries_.size();
    collect_strips(list, list_translucent, true, false, entries_);
    std::stable_sort(entries_.begin() + std::ptrdiff_t(solid), entries_.end(),
                     [](const DrawEntry& a, const DrawEntry& b) { return a.min_z < b.min_z; });

    const VkRect2D full{{0, 0}, {width, height}};
    VkRect2D scissor = full;
    auto set_scissor = [&](const VkRect2D& rect) {
        if (same_rect(rect, scissor)) return;
        scissor = rect;
        vkCmdSetScissor(cmd, 0, 1, &scissor);
    };
    VkPipeline bound = VK_NULL_HANDLE;
    VkDescriptorSet bound_set = VK_NULL_HANDLE;
    bool modvols_drawn = false;
    const std::size_t vertex_count = list.vertices.size();
    // Consecutive strips mostly share their state: the last key, texture and push block are
    // remembered so that only changes cost a lookup or a command.
    PipelineKey last_key = ~PipelineKey(0);
    VkPipeline last_pipeline = VK_NULL_HANDLE;
    std::uint64_t last_texture = 0;
    VkDescriptorSet last_texture_set = VK_NULL_HANDLE;
    bool have_texture = false;
    PushConstants pushed;
    bool push_valid = false;

    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i == solid && !modvols_drawn) {
            set_scissor(full);
            draw_modifier_volumes(cmd, list, params, vertices->buffer);
            modvols_drawn = true;
            bound = VK_NULL_HANDLE;
            push_valid = false;
        }
        const DrawEntry& entry = entries_[i];
        const Strip& strip = *entry.strip;
        const StripKind kind = entry.translucent     ? StripKind::translucent
                               : entry.punch_through ? StripKind::punch_through
                                                     : StripKind::opaque;
        const PipelineKey key = strip_pipeline_key(strip.isp, strip.tsp, strip.pcw, kind,
                                                   params.sort_translucent, modvols_enabled);
        if (key != last_key || !last_pipeline) {
            last_key = key;
            last_pipeline = pipeline(key);
        }
        const VkPipeline p = last_pipeline;
        if (!p) continue;
        if (p != bound) {
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
            bound = p;
        }

        std::int32_t flags = 0;
        VkDescriptorSet set = white_set;
        if (strip.pcw & pcw::textured) {
            const std::uint64_t texture = strip_texture_key(strip.tcw, strip.tsp);
            if (!have_texture || texture != last_texture) {
                auto found = frame_textures.find(texture);
                last_texture = texture;
                last_texture_set = found != frame_textures.end() ? found->second : VK_NULL_HANDLE;
                have_texture = true;
            }
            if (last_texture_set) {
                set = last_texture_set;
                flags = std::int32_t(strip.tsp >> 6 & 3) | draw_flag::textured;
                if (strip.tsp & (1u << 19)) flags |= draw_flag::ignore_texture_alpha;
            }
        }
        if (set && set != bound_set) {
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_layout, 0, 1,
                                    &set, 0, nullptr);
            bound_set = set;
        }
        // The shaders always read the texture binding: without any set there is nothing to draw.
        if (!bound_set) continue;
        if ((strip.pcw & pcw::offset_colour) && (strip.pcw & pcw::textured))
            flags |= draw_flag::offset;
        if (entry.punch_through) flags |= draw_flag::punch_through;
        if (strip.tsp & (1u << 20)) flags |= draw_flag::base_alpha;

        VkRect2D wanted = full;
        if (!no_tile_clip && (strip.clip_mode == 2 || strip.clip_mode == 3)) {
            const ClipRect r = clip_rectangle(strip, params, width, height);
            if (strip.clip_mode == 2) {
                wanted = {{r.x, r.y}, {r.width, r.height}};
            } else {
                flags |= draw_flag::clip_outside;
                push.clip[0] = float(r.x);
                push.clip[1] = float(r.y);
                push.clip[2] = float(r.x) + float(r.width);
                push.clip[3] = float(r.y) + float(r.height);
            }
        }
        set_scissor(wanted);
        const std::int32_t fog = no_fog ? 2 : std::int32_t(strip.tsp >> 22 & 3);
        flags |= fog << draw_flag::fog_shift;

        push.flags = flags;
        push.alpha_ref = params.alpha_ref;
        if (!push_valid || std::memcmp(&push, &pushed, sizeof push) != 0) {
            vkCmdPushConstants(cmd, pipeline_layout,
                               VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                               sizeof(PushConstants), &push);
            pushed = push;
            push_valid = true;
        }
        // Vertices past the end of the array (an edited list) are not drawn.
        if (strip.first >= vertex_count) continue;
        const std::uint32_t count =
            std::uint32_t(std::min<std::size_t>(strip.count, vertex_count - strip.first));
        vkCmdDraw(cmd, count, 1, strip.first, 0);
    }
    set_scissor(full);
    if (!modvols_drawn) draw_modifier_volumes(cmd, list, params, vertices->buffer);
}

}  // namespace korvid::render::vk
