#pragma once

// Draws one display list with its frame parameters into an offscreen target's render pass.
// The console's polygon state selects one of a small set of graphics pipelines (made on first
// use or in advance from the pipeline cache file); everything else per strip travels in push
// constants and one texture descriptor set.

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/display_list/display_list.h"
#include "render/display_list/frame_params.h"
#include "render/vk/memory.h"
#include "render/vk/pipeline_key.h"
#include "render/vk/recent_keys.h"
#include "render/vk/strip_batches.h"
#include "render/vk/texture_cache.h"

namespace korvid::render::vk {

class VkContext;

// The 80-byte push-constant block shared by the geometry and modifier-volume shaders.
struct PushConstants {
    float scale[2] = {};
    float offset[2] = {};
    std::int32_t flags = 0;
    float alpha_ref = 0;  // modifier volumes: 1 - shadow scale
    float unused[2] = {};
    float fog_vertex[4] = {};
    float fog_table[4] = {};
    float clip[4] = {};
};
static_assert(sizeof(PushConstants) == 80);

// The block with the view's scale and offset (everything else zero).
PushConstants view_push_constants(const FrameParams& params);

// Draw flags in PushConstants::flags.
namespace draw_flag {
inline constexpr std::int32_t shading_mask = 3;  // TSP bits 7-6
inline constexpr std::int32_t textured = 1 << 2;
inline constexpr std::int32_t ignore_texture_alpha = 1 << 3;
inline constexpr std::int32_t offset = 1 << 4;
inline constexpr std::int32_t punch_through = 1 << 5;
inline constexpr std::int32_t base_alpha = 1 << 6;
inline constexpr std::int32_t fog_shift = 7;  // bits 7-8: 0 table, 1 vertex, 2 none, 3 table 2
inline constexpr std::int32_t clip_outside = 1 << 9;
}  // namespace draw_flag

// One converted vertex: position, u, v, base and offset colours as floats, fog factor.
struct GpuVertex {
    float x, y, z;
    float u, v;
    float base[4];
    float offset[4];
    float fog;
};
static_assert(sizeof(GpuVertex) == 56);

// A strip to draw with the values its draw order needs.
struct DrawEntry {
    const Strip* strip = nullptr;
    float min_z = 1e30f;
    bool translucent = false;
    bool punch_through = false;
    // The box around the strip's vertices (x and y), for batching strips that cannot meet.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
};

// The texture-cache key of a textured strip: TSP bits 5-0 and 18-8, and the TCW.
std::uint64_t strip_texture_key(std::uint32_t tcw, std::uint32_t tsp);

// The tile clip of a strip on a target: the rectangle in target pixels (x, y, width, height).
struct ClipRect {
    std::int32_t x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
};
ClipRect clip_rectangle(const Strip& strip, const FrameParams& params, std::uint32_t width,
                        std::uint32_t height);

class PvrRenderer {
public:
    PvrRenderer() = default;
    PvrRenderer(const PvrRenderer&) = delete;
    PvrRenderer& operator=(const PvrRenderer&) = delete;
    ~PvrRenderer() { release(); }

    bool init(VkContext& context, VkRenderPass render_pass);
    void release();

    // The pipeline of a key, made on first use; null (with `error`) when it cannot be made.
    VkPipeline pipeline(PipelineKey key);
    void set_memory(const std::uint8_t* vram, std::uint64_t vram_size,
                    const std::uint32_t* palette_ram, std::uint32_t palette_format);
    // Texture uploads for every textured strip, recorded before the render pass.
    void prepare_textures(VkCommandBuffer cmd, const DisplayList& list, std::uint32_t stride);
    // Records the render inside the begun render pass (viewport and scissor cover the target).
    void draw(VkCommandBuffer cmd, const DisplayList& list, const FrameParams& params,
              std::uint32_t width, std::uint32_t height);
    // The recording with this serial (what `prepare_textures` and `draw` went into) will not
    // be submitted: textures made in it are dropped.
    void abandon_recording(std::uint64_t serial);

    void collect_strips(const DisplayList& list, std::uint32_t list_index, bool translucent,
                        bool punch_through, std::vector<DrawEntry>& out) const;
    void draw_modifier_volumes(VkCommandBuffer cmd, const DisplayList& list,
                               const FrameParams& params, VkBuffer geometry);
    VkPipeline modifier_volume_pipeline(std::uint32_t pass, std::uint32_t culling);

    void load_pipeline_cache(const std::string& path);
    void save_pipeline_cache();

    std::uint32_t pipelines_prepared = 0;
    std::uint32_t pipelines_made = 0;
    std::unordered_map<std::uint32_t, VkPipeline> modvol_pipelines;
    VkShaderModule modvol_vertex_module = VK_NULL_HANDLE;
    VkShaderModule modvol_fragment_module = VK_NULL_HANDLE;
    bool modvols_enabled = false;
    std::array<HostBuffer, 4> modvol_ring;
    std::uint32_t modvol_ring_index = 0;
    std::vector<float> modvol_vertices;
    std::vector<ModVolTriangle> modvol_triangles;
    VkPipelineCache pipeline_cache = VK_NULL_HANDLE;
    std::string cache_path;
    VkContext* context = nullptr;
    VkRenderPass render_pass = VK_NULL_HANDLE;
    VkShaderModule vertex_module = VK_NULL_HANDLE;
    VkShaderModule fragment_module = VK_NULL_HANDLE;
    VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
    std::unordered_map<PipelineKey, VkPipeline> pipelines;
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    TextureCache textures;
    std::unordered_map<std::uint64_t, VkDescriptorSet> frame_textures;
    VkDescriptorSet white_set = VK_NULL_HANDLE;
    std::array<HostBuffer, 4> vertex_ring;
    std::uint32_t vertex_ring_index = 0;
    std::vector<GpuVertex> gpu_vertices;
    // Batches of strips drawn with one state become one indexed draw, the strips separated by
    // the restart index; this ring holds those indices.
    std::array<HostBuffer, 4> index_ring;
    std::uint32_t index_ring_index = 0;
    // Draw commands recorded for the strips of the last render (modifier volumes not counted).
    std::uint32_t strip_draws = 0;
    std::string error;

private:
    // The next buffer of a ring, free of pending submissions and at least `bytes` large; null
    // when none can be had.
    HostBuffer* next_ring_buffer(std::array<HostBuffer, 4>& ring, std::uint32_t& index,
                                 std::array<std::uint64_t, 4>& serials, std::uint64_t bytes,
                                 VkBufferUsageFlags usage);
    // Copies vertices into the next buffer of a ring and binds it as vertex buffer 0; null when
    // no buffer can be had.
    HostBuffer* upload_vertices(VkCommandBuffer cmd, std::array<HostBuffer, 4>& ring,
                                std::uint32_t& index, std::array<std::uint64_t, 4>& serials,
                                const void* data, std::uint64_t bytes);
    void convert_vertices(const DisplayList& list, const FrameParams& params);

    std::array<std::uint64_t, 4> vertex_ring_serial_{};
    std::array<std::uint64_t, 4> modvol_ring_serial_{};
    std::array<std::uint64_t, 4> index_ring_serial_{};
    std::vector<DrawEntry> entries_;
    StripBatches batches_;
    struct TextureRequest {
        std::uint32_t tcw = 0;
        std::uint32_t tsp = 0;
        bool out_of_range = false;
    };
    std::unordered_map<std::uint64_t, TextureRequest> requests_;
    RecentKeys<TextureRequest*> recent_requests_;
    RecentKeys<VkDescriptorSet> recent_sets_;
    std::vector<std::uint64_t> request_order_;
};

}  // namespace korvid::render::vk
