#include "ui/render/split_rect.h"

#include <algorithm>
#include <cmath>

namespace lanterix::frontend {

namespace {

// The corner of the rectangle a triangle leaves out (bit 0 right, bit 1 bottom), or -1 when its
// vertices are not three distinct corners.
int missing_corner(unsigned corners) {
    for (unsigned corner = 0; corner < 4; ++corner) {
        if (corners == (0xfu & ~(1u << corner))) return int(corner);
    }
    return -1;
}

}  // namespace

PairShape classify_pair(const ui::Vertex* const corners[6], ui::Vector2f translation,
                        const PixelBox& clip, SplitRect& rect) {
    float xs[6], ys[6];
    for (int i = 0; i < 6; ++i) {
        xs[i] = corners[i]->x + translation.x;
        ys[i] = corners[i]->y + translation.y;
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return PairShape::other;
    }
    const float left = *std::min_element(xs, xs + 6), right = *std::max_element(xs, xs + 6);
    const float top = *std::min_element(ys, ys + 6), bottom = *std::max_element(ys, ys + 6);
    if (!(left < double(clip.x1) && right > double(clip.x0) && top < double(clip.y1) &&
          bottom > double(clip.y0)))
        return PairShape::outside_clip;
    auto whole = [](float c) { return std::fabs(c) <= 0x1p22f && c == std::floor(c); };
    if (!whole(left) || !whole(right) || !whole(top) || !whole(bottom)) return PairShape::other;
    if (!(left < right && top < bottom)) return PairShape::other;

    // Each triangle is three corners and the two leave out opposite corners, so they share
    // the diagonal between the other two; all six vertices have one colour.
    const ui::Vertex& first = *corners[0];
    unsigned covered[2] = {0, 0};
    rect = {left, top, right, bottom, 0, true, {first.u, first.u}, {first.v, first.v}};
    bool u_seen[2] = {false, false}, v_seen[2] = {false, false};
    for (int i = 0; i < 6; ++i) {
        const ui::Vertex& c = *corners[i];
        if (c.r != first.r || c.g != first.g || c.b != first.b || c.a != first.a)
            return PairShape::other;
        const int column = xs[i] == right ? 1 : 0, line = ys[i] == bottom ? 1 : 0;
        if ((!column && xs[i] != left) || (!line && ys[i] != top)) return PairShape::other;
        if ((u_seen[column] && c.u != rect.u[column]) || (v_seen[line] && c.v != rect.v[line]))
            rect.mapped = false;
        rect.u[column] = c.u;
        rect.v[line] = c.v;
        u_seen[column] = v_seen[line] = true;
        covered[i / 3] |= 1u << (column | line << 1);
    }
    const int missing0 = missing_corner(covered[0]), missing1 = missing_corner(covered[1]);
    if (missing0 < 0 || missing1 < 0 || (missing0 ^ missing1) != 3) return PairShape::other;
    rect.colour = uint32_t(first.r) | uint32_t(first.g) << 8 | uint32_t(first.b) << 16 |
                  uint32_t(first.a) << 24;
    return PairShape::split_rect;
}

}  // namespace lanterix::frontend
