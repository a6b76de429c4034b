/*
 * Lays the overlay image over the game frame in place, clipped at the frame's right and bottom
 * edges.
 */
#include "ui/render/soft_renderer.h"

#include <algorithm>

#include "ui/render/premultiplied.h"

namespace lanterix::frontend {

void composite_overlay(uint32_t* frame, uint32_t frame_width, uint32_t frame_height,
                       const uint32_t* overlay, uint32_t overlay_width, uint32_t overlay_height,
                       uint32_t x, uint32_t y) {
    if (!frame || !overlay || x >= frame_width || y >= frame_height || overlay_width == 0 ||
        overlay_height == 0)
        return;
    // The check above keeps x below the frame width, so this cannot wrap: x 1200 in a 1280 frame
    // leaves 80 columns.
    uint32_t columns = std::min(frame_width - x, overlay_width);
    uint32_t rows = std::min(overlay_height, frame_height - y);
    for (uint32_t row = 0; row < rows; ++row) {
        uint32_t* out = frame + size_t(y + row) * frame_width + x;
        const uint32_t* in = overlay + size_t(row) * overlay_width;
        for (uint32_t col = 0; col < columns; ++col) {
            uint32_t s = in[col];
            uint32_t a = s >> 24;
            if (a == 255) {
                out[col] = s;
                continue;
            }
            // The alpha is forced to 255 so the frame stays opaque whatever the blend returns.
            out[col] = blend_over(out[col], s) | 0xff000000u;
        }
    }
}

}  // namespace lanterix::frontend
