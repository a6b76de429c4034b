#include "ui/render/soft_renderer.h"

#include <algorithm>

namespace lanterix::frontend {

void composite_overlay(uint32_t* frame, uint32_t frame_width, uint32_t frame_height,
                       const uint32_t* overlay, uint32_t overlay_width, uint32_t overlay_height,
                       uint32_t x, uint32_t y) {
    if (!frame || !overlay || x >= frame_width || y >= frame_height || overlay_width == 0 ||
        overlay_height == 0)
        return;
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
            uint32_t d = out[col];
            uint32_t result = 0xff000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                uint32_t c = ((d >> shift) & 0xff) * (255 - a);
                uint32_t v = (c + 127) / 255 + ((s >> shift) & 0xff);
                result |= std::min(v, 255u) << shift;
            }
            out[col] = result;
        }
    }
}

}  // namespace lanterix::frontend
