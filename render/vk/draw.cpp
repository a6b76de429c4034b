// The draw order of one render: opaque and punch-through strips in list order, then the
// modifier volumes, then the translucent strips from back to front, each with its pipeline,
// texture, draw flags and tile clip.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "guest/runtime/env.h"
#include "render/vk/context.h"
#include "render/vk/renderer.h"

namespace korvid::render::vk {

namespace {

// Vulkan's C structs have no equality operator, so the fields are compared one by one.
bool same_rect(const VkRect2D& a, const VkRect2D& b) {
    return a.offset.x == b.offset.x && a.offset.y == b.offset.y &&
           a.extent.width == b.extent.width && a.extent.height == b.extent.height;
}

// Takes the lowest byte first: out[0] comes from bits 0-7 and out[3] from bits 24-31, so
// 0xFF000080 gives about 0.502, 0, 0, 1. The shift binds tighter than the mask.
void colour_floats(std::uint32_t rgba, float* out) {
    for (int i = 0; i < 4; ++i) out[i] = float(rgba >> (8 * i) & 0xFF) / 255.0f;
}

}  // namespace

// Builds the map from view coordinates to Vulkan's -1..1 range as position * scale + offset:
// view_x lands on -1 and view_x + view_width on 1. With view_x 0 and a width of 640, x = 320 gives
// 320 * 0.003125 - 1 = 0. Both view sizes must be non-zero. Fog colours, alpha reference, flags
// and clip box are left for `draw` to fill in.
PushConstants view_push_constants(const FrameParams& params) {
    PushConstants push;
    push.scale[0] = 2.0f / params.view_width;
    push.scale[1] = 2.0f / params.view_height;
    push.offset[0] = -1.0f - 2.0f * params.view_x / params.view_width;
    push.offset[1] = -1.0f - 2.0f * params.view_y / params.view_height;
    return push;
}

// Scales a strip's clip box from view units to target pixels and cuts it to the target. With a
// 640-wide view at 0 and a 1280-wide target, clip 32..64 becomes x = 64, width = 64. A box wholly
// left of the view ends with x0 = 0 and a negative x1, so the width is held at 0 before the
// unsigned conversion.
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

// Appends one entry per strip in list order, with its smallest z and its bounding box in list
// coordinates. The entries point into `list`, which must stay alive and unchanged until `draw` has
// finished with them.
void PvrRenderer::collect_strips(const DisplayList& list, std::uint32_t list_index,
                                 bool translucent, bool punch_through,
                                 std::vector<DrawEntry>& out) const {
    const std::size_t vertex_count = list.vertices.size();
    for (const Strip& strip : list.lists[list_index]) {
        // The nearest z starts at 1e30, so a strip without vertices keeps that value and sorts
        // behind ordinary translucent strips.
        DrawEntry entry{&strip, 1e30f, translucent, punch_through};
        // Cut to the vertex array: a strip with first 100 and count 10 over 104 vertices is
        // measured on 4 of them, and one starting past the end on none.
        const std::size_t end =
            std::min<std::size_t>(std::size_t(strip.first) + strip.count, vertex_count);
        bool unplaced = false;
        for (std::size_t i = strip.first; i < end; ++i) {
            const TaVertex& v = list.vertices[i];
            entry.min_z = std::min(entry.min_z, v.z);
            entry.x0 = std::min(entry.x0, v.x);
            entry.y0 = std::min(entry.y0, v.y);
            entry.x1 = std::max(entry.x1, v.x);
            entry.y1 = std::max(entry.y1, v.y);
            // NaN is unequal to itself. It has to be noted separately because std::min and
            // std::max, called with the running value first, keep that value when compared with
            // NaN, so the box alone would not show it.
            unplaced = unplaced || v.x != v.x || v.y != v.y;
        }
        // A position that is not a number leaves the box unplaceable: nothing is batched past it.
        if (unplaced) entry.x0 = std::numeric_limits<float>::quiet_NaN();
        out.push_back(entry);
    }
}

// Works in two passes. The first turns the strips into batches of equal state; the second records
// them, because the index buffer can be sized and bound only once the batches are known. The
// caller must have begun the render pass and set the viewport and a full-target scissor, neither
// of which is set up here. Strips address the uploaded vertices by their position in
// `list.vertices`.
void PvrRenderer::draw(VkCommandBuffer cmd, const DisplayList& list, const FrameParams& params,
                       std::uint32_t width, std::uint32_t height) {
    // Reset before the early return, so that an empty list reports no draws instead of the
    // previous count.
    strip_draws = 0;
    if (list.vertices.empty() || !context) return;
    convert_vertices(list, params);
    const std::uint64_t bytes = gpu_vertices.size() * sizeof(GpuVertex);
    HostBuffer* vertices = upload_vertices(cmd, vertex_ring, vertex_ring_index, vertex_ring_serial_,
                                           gpu_vertices.data(), bytes);
    if (!vertices) return;

    PushConstants push = view_push_constants(params);
    // The forced top byte makes the fourth float of both fog colours 1.
    colour_floats(params.fog.colour_vertex | 0xFF000000u, push.fog_vertex);
    colour_floats(params.fog.colour_table | 0xFF000000u, push.fog_table);
    push.alpha_ref = params.alpha_ref;

    // Read at every render, so that they can be flipped while the game runs.
    const bool no_fog = env_present("KORVID_NO_FOG");
    const bool no_tile_clip = env_present("KORVID_NO_TILE_CLIP");

    entries_.clear();
    collect_strips(list, list_opaque, false, false, entries_);
    collect_strips(list, list_punch_through, false, true, entries_);
    // Entries below this index keep their list order and only those from it on are sorted. Three
    // opaque and two punch-through strips give 5.
    const std::size_t solid = entries_.size();
    collect_strips(list, list_translucent, true, false, entries_);
    // Ascending z puts the farthest strip first, and stability keeps strips of equal depth in list
    // order. A NaN depth cannot upset the comparison, since std::min in `collect_strips` never
    // lets one into min_z.
    std::stable_sort(entries_.begin() + std::ptrdiff_t(solid), entries_.end(),
                     [](const DrawEntry& a, const DrawEntry& b) { return a.min_z < b.min_z; });

    // The state of every strip in draw order, gathered into batches.
    const std::size_t vertex_count = list.vertices.size();
    const float sx = float(width) / params.view_width;
    const float sy = float(height) / params.view_height;
    const VkRect2D full{{0, 0}, {width, height}};
    // Consecutive strips mostly share their state: the last key and texture are remembered so
    // that only changes cost a lookup.
    PipelineKey last_key = ~PipelineKey(0);
    VkPipeline last_pipeline = VK_NULL_HANDLE;
    std::uint64_t last_texture = 0;
    VkDescriptorSet last_texture_set = VK_NULL_HANDLE;
    bool have_texture = false;
    // The texture set a strip without one of its own draws with: the one bound before it.
    VkDescriptorSet inherited_set = VK_NULL_HANDLE;
    // Emptied for each render because it only mirrors lookups in `frame_textures`.
    recent_sets_.clear();
    batches_.start(width, height);
    std::uint32_t translucent_batch = StripBatches::none;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // Runs before any strip can be skipped, so the split is marked even if the first
        // translucent strip is dropped. The barrier keeps translucent strips out of earlier
        // batches, and the batch count at this point is the index of the first batch after the
        // modifier volumes.
        if (i == solid) {
            batches_.barrier();
            translucent_batch = std::uint32_t(batches_.batches.size());
        }
        const DrawEntry& entry = entries_[i];
        const Strip& strip = *entry.strip;
        const StripKind kind = entry.translucent     ? StripKind::translucent
                               : entry.punch_through ? StripKind::punch_through
                                                     : StripKind::opaque;
        const PipelineKey key = strip_pipeline_key(strip.isp, strip.tsp, strip.pcw, kind,
                                                   params.sort_translucent, modvols_enabled);
        // The null test forces a lookup for the first strip whatever its key, and tries again for
        // the next strip after a pipeline could not be had.
        if (key != last_key || !last_pipeline) {
            last_key = key;
            last_pipeline = pipeline(key);
        }
        StripState state;
        state.pipeline = last_pipeline;
        // Skipped before its texture is looked at, so such a strip does not change the inherited
        // set.
        if (!state.pipeline) continue;

        std::int32_t flags = 0;
        state.set = white_set;
        if (strip.pcw & pcw::textured) {
            const std::uint64_t texture = strip_texture_key(strip.tcw, strip.tsp);
            // The flag is needed because 0, the starting value of last_texture, could also be a
            // real key.
            if (!have_texture || texture != last_texture) {
                if (const VkDescriptorSet* recent = recent_sets_.find(texture)) {
                    last_texture_set = *recent;
                } else {
                    auto found = frame_textures.find(texture);
                    last_texture_set =
                        found != frame_textures.end() ? found->second : VK_NULL_HANDLE;
                    // A missing texture is remembered as a null set, so repeated strips do not
                    // search the map again.
                    recent_sets_.put(texture, last_texture_set);
                }
                last_texture = texture;
                have_texture = true;
            }
            // A textured strip whose texture is missing keeps the white set and goes without the
            // textured flag.
            if (last_texture_set) {
                state.set = last_texture_set;
                // Bits 6-7 of tsp become the two lowest flag bits: 0x80 gives 2.
                flags = std::int32_t(strip.tsp >> 6 & 3) | draw_flag::textured;
                if (strip.tsp & (1u << 19)) flags |= draw_flag::ignore_texture_alpha;
            }
        }
        if (state.set) inherited_set = state.set;
        // The shaders always read the texture binding: without any set there is nothing to draw.
        if (!inherited_set) continue;
        state.set = inherited_set;
        if ((strip.pcw & pcw::offset_colour) && (strip.pcw & pcw::textured))
            flags |= draw_flag::offset;
        if (entry.punch_through) flags |= draw_flag::punch_through;
        if (strip.tsp & (1u << 20)) flags |= draw_flag::base_alpha;

        state.scissor = full;
        // Mode 2 draws inside the box, which the scissor can do. Mode 3 draws outside it, which no
        // single scissor rectangle can express, so the box travels in the push constants with a
        // flag and the scissor stays full.
        if (!no_tile_clip && (strip.clip_mode == 2 || strip.clip_mode == 3)) {
            const ClipRect r = clip_rectangle(strip, params, width, height);
            if (strip.clip_mode == 2) {
                state.scissor = {{r.x, r.y}, {r.width, r.height}};
            } else {
                flags |= draw_flag::clip_outside;
                state.clip = {float(r.x), float(r.y), float(r.x) + float(r.width),
                              float(r.y) + float(r.height)};
            }
        }
        const std::int32_t fog = no_fog ? 2 : std::int32_t(strip.tsp >> 22 & 3);
        state.flags = flags | fog << draw_flag::fog_shift;

        // Vertices past the end of the array (an edited list) are not drawn.
        if (strip.first >= vertex_count) continue;
        // The check above keeps this subtraction from wrapping below zero.
        const std::uint32_t count =
            std::uint32_t(std::min<std::size_t>(strip.count, vertex_count - strip.first));
        // The box is in target pixels, like the size given to `batches_.start`. A NaN in x0
        // survives the arithmetic and still marks the strip as unplaceable.
        const PixelBox box{(entry.x0 - params.view_x) * sx, (entry.y0 - params.view_y) * sy,
                           (entry.x1 - params.view_x) * sx, (entry.y1 - params.view_y) * sy};
        batches_.add(state, strip.first, count, box);
    }

    // Batches of two strips or more draw from the index buffer.
    HostBuffer* indices = nullptr;
    if (batches_.index_count() > 0) {
        indices = next_ring_buffer(index_ring, index_ring_index, index_ring_serial_,
                                   batches_.index_count() * sizeof(std::uint32_t),
                                   VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
        if (indices) vkCmdBindIndexBuffer(cmd, indices->buffer, 0, VK_INDEX_TYPE_UINT32);
    }

    // Taken as already set in the command buffer: a first batch with a full scissor records no
    // scissor command.
    VkRect2D scissor = full;
    auto set_scissor = [&](const VkRect2D& rect) {
        if (same_rect(rect, scissor)) return;
        scissor = rect;
        vkCmdSetScissor(cmd, 0, 1, &scissor);
    };
    VkPipeline bound = VK_NULL_HANDLE;
    VkDescriptorSet bound_set = VK_NULL_HANDLE;
    PushConstants pushed;
    bool push_valid = false;
    bool modvols_drawn = false;
    std::uint32_t next_index = 0;
    auto* index_memory = indices ? static_cast<std::uint32_t*>(indices->mapped) : nullptr;
    for (std::uint32_t b = 0; b < batches_.batches.size(); ++b) {
        // The volumes go between solid and translucent batches, over the whole target. They are
        // drawn with state of their own, so the remembered pipeline and push constants no longer
        // count and are set again for the next batch.
        if (b == translucent_batch) {
            set_scissor(full);
            draw_modifier_volumes(cmd, list, params, vertices->buffer);
            modvols_drawn = true;
            bound = VK_NULL_HANDLE;
            push_valid = false;
        }
        const StripBatches::Batch& batch = batches_.batches[b];
        const StripState& state = batch.state;
        if (state.pipeline != bound) {
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, state.pipeline);
            bound = state.pipeline;
        }
        if (state.set != bound_set) {
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_layout, 0, 1,
                                    &state.set, 0, nullptr);
            bound_set = state.set;
        }
        set_scissor(state.scissor);
        // Only flags and clip box differ between batches; the other push constants were filled in
        // once above.
        push.flags = state.flags;
        std::copy(state.clip.begin(), state.clip.end(), push.clip);
        if (!push_valid || std::memcmp(&push, &pushed, sizeof push) != 0) {
            vkCmdPushConstants(cmd, pipeline_layout,
                               VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                               sizeof(PushConstants), &push);
            pushed = push;
            push_valid = true;
        }
        if (batch.strips == 1) {
            const StripBatches::Member& strip = batches_.members[batch.head];
            vkCmdDraw(cmd, strip.count, 1, strip.first, 0);
            ++strip_draws;
        } else if (index_memory) {
            // next_index counts indices, not bytes, and serves both as write position and as first
            // index of the draw. Batches of 9 and 12 indices start at 0 and 9. The memory is
            // host-coherent, so no flush is needed before submission.
            batches_.write_indices(batch, index_memory + next_index);
            vkCmdDrawIndexed(cmd, batch.indices, 1, next_index, 0, 0);
            next_index += batch.indices;
            ++strip_draws;
        } else {
            // Without an index buffer each strip of the batch is drawn on its own.
            for (std::uint32_t m = batch.head; m != StripBatches::none;
                 m = batches_.members[m].next) {
                vkCmdDraw(cmd, batches_.members[m].count, 1, batches_.members[m].first, 0);
                ++strip_draws;
            }
        }
    }
    // Leaves the full scissor behind, both for the volumes below and as the state the next `draw`
    // in this command buffer expects.
    set_scissor(full);
    // Reached without volumes when no translucent batch was made, either because the list has none
    // or because all its strips were skipped.
    if (!modvols_drawn) draw_modifier_volumes(cmd, list, params, vertices->buffer);
}

}  // namespace korvid::render::vk
