#pragma once

// Expected texel colours straight from the console's data model, and the words that describe
// textures and polygons in rendering tests.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/render/vk/vk_test.h"
#include "tests/support/render/texture_writer.h"

namespace korvid::render::vk::test {

using korvid::test::twiddled_index;

inline int widen5(int c) { return (c << 3) | (c >> 2); }
inline int widen6(int c) { return (c << 2) | (c >> 4); }

inline Rgba rgba_1555(std::uint32_t t) {
    return {widen5(t >> 10 & 31), widen5(t >> 5 & 31), widen5(t & 31), (t & 0x8000) ? 255 : 0};
}
inline Rgba rgba_565(std::uint32_t t) {
    return {widen5(t >> 11 & 31), widen6(t >> 5 & 63), widen5(t & 31), 255};
}
inline Rgba rgba_4444(std::uint32_t t) {
    return {int(t >> 8 & 15) * 17, int(t >> 4 & 15) * 17, int(t & 15) * 17, int(t >> 12 & 15) * 17};
}
inline Rgba rgba_8888(std::uint32_t t) {
    return {int(t >> 16 & 0xFF), int(t >> 8 & 0xFF), int(t & 0xFF), int(t >> 24)};
}
// A palette entry in palette format 0-3.
inline Rgba rgba_palette(std::uint32_t entry, std::uint32_t format) {
    switch (format) {
        case 0: return rgba_1555(entry & 0xFFFF);
        case 1: return rgba_565(entry & 0xFFFF);
        case 2: return rgba_4444(entry & 0xFFFF);
        default: return rgba_8888(entry);
    }
}
// One pixel of a YUV422 pair (U, Y0, V, Y1).
inline Rgba rgba_yuv(int y, int u, int v) {
    u -= 128;
    v -= 128;
    auto clamp = [](int c) { return std::clamp(c, 0, 255); };
    return {clamp(y + 11 * v / 8), clamp(y - (11 * u + 22 * v) / 32), clamp(y + 110 * u / 64), 255};
}

// Texture control word: address in bytes (a multiple of 8), format and layout bits.
struct Tcw {
    std::uint32_t address = 0;
    std::uint32_t format = 0;
    bool linear = false;
    bool stride = false;
    bool vq = false;
    bool mipmapped = false;
    std::uint32_t palette_selector = 0;  // bits 26-21

    std::uint32_t word() const {
        return (mipmapped ? 1u << 31 : 0) | (vq ? 1u << 30 : 0) | (format & 7) << 27 |
               (linear ? 1u << 26 : 0) | (stride ? 1u << 25 : 0) | (palette_selector & 0x3F) << 21 |
               (address / 8 & 0x1FFFFF);
    }
};

// log2(size) - 3 for the TSP's U and V size fields.
inline std::uint32_t size_code(std::uint32_t size) {
    std::uint32_t code = 0;
    while ((8u << code) < size) ++code;
    return code;
}

// A TSP word for a w x h texture with decal shading and point sampling, plus `extra` bits.
inline std::uint32_t tsp_for(std::uint32_t w, std::uint32_t h, std::uint32_t extra = 0) {
    return size_code(w) << 3 | size_code(h) | extra;
}

inline constexpr std::uint32_t tsp_use_alpha = 1u << 20;
inline constexpr std::uint32_t tsp_ignore_texture_alpha = 1u << 19;
inline std::uint32_t tsp_blend(std::uint32_t src, std::uint32_t dst) { return src << 29 | dst << 26; }
inline std::uint32_t tsp_fog(std::uint32_t mode) { return mode << 22; }
inline std::uint32_t tsp_shading(std::uint32_t instruction) { return instruction << 6; }
inline std::uint32_t tsp_filter(std::uint32_t mode) { return mode << 13; }

// ISP word: depth compare mode, culling mode and the depth-write-disable bit.
inline std::uint32_t isp_word(std::uint32_t compare, std::uint32_t culling = 0,
                              bool no_depth_write = false) {
    return compare << 29 | culling << 27 | (no_depth_write ? 1u << 26 : 0);
}

// A textured quad over (x0, y0)-(x1, y1) showing (u0, v0)-(u1, v1) at depth z.
inline void textured_quad(TaBuilder& ta, TaBuilder::Polygon polygon, float x0, float y0, float x1,
                          float y1, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1,
                          float z = 1, std::uint32_t colour = 0xFFFFFFFF,
                          std::uint32_t offset = 0) {
    polygon.textured = true;
    ta.polygon(polygon);
    ta.strip({{.x = x0, .y = y0, .z = z, .u = u0, .v = v0, .base = colour, .offset = offset},
              {.x = x1, .y = y0, .z = z, .u = u1, .v = v0, .base = colour, .offset = offset},
              {.x = x0, .y = y1, .z = z, .u = u0, .v = v1, .base = colour, .offset = offset},
              {.x = x1, .y = y1, .z = z, .u = u1, .v = v1, .base = colour, .offset = offset}});
}

// A flat-coloured quad.
inline void flat_quad(TaBuilder& ta, TaBuilder::Polygon polygon, float x0, float y0, float x1,
                      float y1, float z, std::uint32_t colour) {
    polygon.textured = false;
    ta.polygon(polygon);
    ta.strip({{.x = x0, .y = y0, .z = z, .base = colour},
              {.x = x1, .y = y0, .z = z, .base = colour},
              {.x = x0, .y = y1, .z = z, .base = colour},
              {.x = x1, .y = y1, .z = z, .base = colour}});
}

}  // namespace korvid::render::vk::test
