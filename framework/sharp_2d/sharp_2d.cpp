/*
 * Walks every strip of the display list and clears the texture filter bits of those that
 * one_texel_per_pixel accepts. That test goes from the strip's flags to the shape of its four
 * vertices and then to the texture coordinates scaled to texels, rejecting at the first mismatch.
 * Vertices are only read; the strip's tsp word is all that changes.
 */
#include "framework/sharp_2d/sharp_2d.h"

#include <algorithm>
#include <cmath>

#include "render/display_list/display_list.h"

namespace lanterix {

namespace {

using korvid::render::DisplayList;
using korvid::render::Strip;
using korvid::render::TaVertex;

// Tolerance for both pixels and texels: 10.01 counts as whole, 10.02 does not.
constexpr float kEpsilon = 1.0f / 64.0f;

// TSP: filter mode in bits 14-13 (0 point sampling, 1 bilinear), U and V size in bits 5-3 and
// 2-0 as 8 << n texels.
constexpr std::uint32_t kTspFilter = 0x6000;
constexpr std::uint32_t kTspBilinear = 0x2000;
// TCW: mip-mapped (bit 31) and stride-select (bit 25) textures are never one texel per pixel.
constexpr std::uint32_t kTcwMipMapped = 1u << 31;
constexpr std::uint32_t kTcwStride = 1u << 25;

bool near(float a, float b) { return std::fabs(a - b) <= kEpsilon; }
bool near_whole(float a) { return near(a, std::round(a)); }

bool one_texel_per_pixel(const DisplayList& list, const Strip& s) {
    if (!(s.pcw & korvid::render::pcw::textured)) return false;
    if ((s.tsp & kTspFilter) != kTspBilinear) return false;
    if (s.tcw & (kTcwMipMapped | kTcwStride)) return false;
    if (s.tsp1 != 0xFFFFFFFFu) return false;
    // Must come before the vertices are touched, as the code below reads four of them from s.first
    // on.
    if (s.count != 4 || std::size_t{s.first} + 4 > list.vertices.size()) return false;
    const TaVertex* v = &list.vertices[s.first];
    // Written as a negated equality so that a NaN depth is rejected as well.
    if (!(v[0].z == v[1].z && v[0].z == v[2].z && v[0].z == v[3].z)) return false;

    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, v[i].x);
        x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y);
        y1 = std::max(y1, v[i].y);
    }
    for (int i = 0; i < 4; ++i) {
        // Each corner must lie on the sides of the bounding box, which rules out rotated and
        // slanted quads.
        if (!near(v[i].x, x0) && !near(v[i].x, x1)) return false;
        if (!near(v[i].y, y0) && !near(v[i].y, y1)) return false;
    }
    const float width = x1 - x0;
    const float height = y1 - y0;
    // Also keeps opposite sides much farther apart than kEpsilon, so each vertex below belongs to
    // one column and one row. NaN fails too.
    if (!(width >= 1.0f && height >= 1.0f)) return false;
    if (!near_whole(x0) || !near_whole(x1) || !near_whole(y0) || !near_whole(y1)) return false;

    // Each side of the rectangle has one texel coordinate along it.
    const float texels_u = float(8u << ((s.tsp >> 3) & 7));
    const float texels_v = float(8u << (s.tsp & 7));
    const float* side_u[2] = {nullptr, nullptr};  // left, right
    const float* side_v[2] = {nullptr, nullptr};  // top, bottom
    float u[4], t[4];
    for (int i = 0; i < 4; ++i) {
        // With a size field of 3 the texture is 8 << 3 = 64 texels wide, so u = 0.5 becomes texel
        // 32.
        u[i] = v[i].u * texels_u;
        t[i] = v[i].v * texels_v;
        const int column = near(v[i].x, x0) ? 0 : 1;
        const int row = near(v[i].y, y0) ? 0 : 1;
        // Both vertices of a side must agree, so a texture turned by 90 degrees, whose u changes
        // along y, is rejected.
        if (side_u[column] && !near(*side_u[column], u[i])) return false;
        if (side_v[row] && !near(*side_v[row], t[i])) return false;
        side_u[column] = &u[i];
        side_v[row] = &t[i];
    }
    if (!side_u[0] || !side_u[1] || !side_v[0] || !side_v[1]) return false;
    // The absolute value admits mirrored pieces: 32 pixels wide with u running from texel 40 to 8
    // passes.
    if (!near(std::fabs(*side_u[1] - *side_u[0]), width)) return false;
    if (!near(std::fabs(*side_v[1] - *side_v[0]), height)) return false;
    // One side each is enough, since the other lies a whole number of texels away, within the
    // tolerance.
    return near_whole(*side_u[0]) && near_whole(*side_v[0]);
}

}  // namespace

std::uint64_t Sharp2dPass(DisplayList& list) {
    std::uint64_t switched = 0;
    for (auto& strips : list.lists) {
        for (Strip& strip : strips) {
            if (!one_texel_per_pixel(list, strip)) continue;
            // Leaves mode 0, point sampling, so a second pass over the same list would not count
            // this strip again.
            strip.tsp &= ~kTspFilter;
            ++switched;
        }
    }
    return switched;
}

}  // namespace lanterix
