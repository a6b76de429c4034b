#pragma once

// The fixed-function state of one console polygon, packed into the 14 bits that select its
// graphics pipeline:
//   bits 0-2  depth compare (the console's numbering is VkCompareOp's)
//   bit 3     depth write
//   bits 4-5  culling mode of the ISP word (2 culls front faces, 3 back faces, 0 and 1 nothing)
//   bits 6-8  source blend instruction, bits 9-11 destination blend instruction
//   bit 12    blending on (the translucent list)
//   bit 13    affected by modifier volumes: the polygon's stencil write is 0x80 instead of 0

#include <vulkan/vulkan.h>

#include <cstdint>

namespace korvid::render::vk {

using PipelineKey = std::uint32_t;

inline constexpr PipelineKey pipeline_key_mask = 0x3FFF;

struct PipelineKeyFields {
    std::uint32_t compare = 0;
    bool depth_write = false;
    std::uint32_t culling = 0;
    std::uint32_t src_blend = 0;
    std::uint32_t dst_blend = 0;
    bool blend = false;
    bool modifier_volume = false;
};

constexpr PipelineKey make_pipeline_key(const PipelineKeyFields& f) {
    return (f.compare & 7) | std::uint32_t(f.depth_write) << 3 | (f.culling & 3) << 4 |
           (f.src_blend & 7) << 6 | (f.dst_blend & 7) << 9 | std::uint32_t(f.blend) << 12 |
           std::uint32_t(f.modifier_volume) << 13;
}

constexpr PipelineKeyFields pipeline_key_fields(PipelineKey key) {
    return {key & 7,         (key >> 3 & 1) != 0, key >> 4 & 3,        key >> 6 & 7,
            key >> 9 & 7,    (key >> 12 & 1) != 0, (key >> 13 & 1) != 0};
}

// Which list a strip is drawn from, as far as its state is concerned.
enum class StripKind { opaque, punch_through, translucent };

// The key of a strip from its ISP, TSP and parameter control words.
constexpr PipelineKey strip_pipeline_key(std::uint32_t isp, std::uint32_t tsp, std::uint32_t pcw,
                                         StripKind kind, bool sort_translucent,
                                         bool modvols_enabled) {
    PipelineKeyFields f;
    f.culling = isp >> 27 & 3;
    switch (kind) {
        case StripKind::punch_through:
            f.compare = VK_COMPARE_OP_GREATER_OR_EQUAL;
            f.depth_write = true;
            break;
        case StripKind::translucent:
            // When the console sorts translucent polygons itself it ignores their compare mode.
            f.compare = sort_translucent ? std::uint32_t(VK_COMPARE_OP_GREATER_OR_EQUAL) : isp >> 29;
            f.depth_write = false;
            break;
        case StripKind::opaque:
            f.compare = isp >> 29;
            f.depth_write = (isp >> 26 & 1) == 0;
            break;
    }
    f.blend = kind == StripKind::translucent;
    f.src_blend = tsp >> 29 & 7;
    f.dst_blend = tsp >> 26 & 7;
    f.modifier_volume = modvols_enabled && kind != StripKind::translucent && (pcw >> 7 & 1) != 0;
    return make_pipeline_key(f);
}

// The blend factor of a console blend instruction (the same for colour and alpha).
constexpr VkBlendFactor blend_factor(std::uint32_t instruction, bool source) {
    switch (instruction & 7) {
        case 0: return VK_BLEND_FACTOR_ZERO;
        case 1: return VK_BLEND_FACTOR_ONE;
        case 2: return source ? VK_BLEND_FACTOR_DST_COLOR : VK_BLEND_FACTOR_SRC_COLOR;
        case 3:
            return source ? VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR
                          : VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
        case 4: return VK_BLEND_FACTOR_SRC_ALPHA;
        case 5: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        case 6: return VK_BLEND_FACTOR_DST_ALPHA;
        default: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    }
}

// Culling mode 2 culls front faces, 3 back faces; 0 and 1 (small polygons) cull nothing.
constexpr VkCullModeFlags cull_mode(std::uint32_t culling) {
    switch (culling & 3) {
        case 2: return VK_CULL_MODE_FRONT_BIT;
        case 3: return VK_CULL_MODE_BACK_BIT;
        default: return VK_CULL_MODE_NONE;
    }
}

}  // namespace korvid::render::vk
