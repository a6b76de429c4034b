#pragma once

// Two triangles that split an axis-aligned rectangle along a diagonal, as the interface library
// draws every box and glyph, recognised so that the rectangle can be drawn row by row with the
// pixels that rasterising the two triangles gives.

#include <algorithm>
#include <cstdint>

#include "ui/system/interfaces.h"

namespace lanterix::frontend {

// Pixels x0..x1 by y0..y1, the upper bounds exclusive.
struct PixelBox {
    int64_t x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// A rectangle with whole-pixel corners and one colour. `mapped` when u depends on the column
// only and v on the row only: u[0] and u[1] at the left and right edges, v[0] and v[1] at the
// top and bottom edges.
struct SplitRect {
    float left, top, right, bottom;
    uint32_t colour;
    bool mapped;
    float u[2], v[2];
};

// The rectangle's pixels inside `clip`.
inline PixelBox pixels_inside(const SplitRect& rect, const PixelBox& clip) {
    return {std::max(clip.x0, int64_t(rect.left)), std::max(clip.y0, int64_t(rect.top)),
            std::min(clip.x1, int64_t(rect.right)), std::min(clip.y1, int64_t(rect.bottom))};
}

enum class PairShape {
    outside_clip,  // neither triangle draws anything, whatever their shape
    split_rect,    // the two triangles are `SplitRect`
    other,
};

// What the triangles (0, 1, 2) and (3, 4, 5) of `corners`, moved by `translation`, are.
PairShape classify_pair(const ui::Vertex* const corners[6], ui::Vector2f translation,
                        const PixelBox& clip, SplitRect& rect);

}  // namespace lanterix::frontend
