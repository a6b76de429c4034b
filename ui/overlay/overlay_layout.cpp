/*
 * Works out where the game's frame appears in the window and which part of it the overlay covers,
 * then uses the same layout to turn window positions into overlay pixels. A target that is the
 * window itself skips the fitting and is covered whole.
 */
#include "ui/overlay/overlay_layout.h"

#include <algorithm>

namespace lanterix::frontend {

OverlayLayout layout_overlay(const DrawMode& mode, uint8_t fit, float display_aspect) {
    OverlayLayout layout;
    layout.target_width = mode.width;
    layout.target_height = mode.height;
    if (!mode.composite) {
        layout.context_width = mode.width;
        layout.context_height = mode.height;
        layout.picture_width = float(mode.width);
        layout.picture_height = float(mode.height);
        return layout;
    }
    const float w = float(mode.width), h = float(mode.height);
    const float v = float(mode.view_width), vh = float(mode.view_height);
    const float a = display_aspect > 0 ? display_aspect : w / h;
    const float p = v / std::max(vh, 1.0f);
    float sx = 1, sy = 1;
    if (fit == 0) {
        if (p <= a) {
            sy = p / a;
        } else {
            sx = a / p;
        }
    } else if (fit == 1) {
        if (p <= a) {
            // A 1280x720 frame in a 1000x1000 view has p = 1 and a = 1.78, so the picture grows to
            // about 1778 wide and hangs out 389 on each side.
            sx = a / p;
        } else {
            sy = p / a;
        }
    }
    layout.picture_width = sx * v;
    layout.picture_height = sy * vh;
    layout.picture_x = (v - layout.picture_width) / 2;
    layout.picture_y = (vh - layout.picture_height) / 2;
    const auto fit_to = [](float extent, uint32_t limit) {
        const uint32_t n = uint32_t(std::max(0.0f, extent + 0.5f));
        return std::clamp<uint32_t>(n, 1, std::max<uint32_t>(limit, 1));
    };
    // The context covers just the visible part: in that crop 1280 / 1.78 gives 720 columns,
    // starting at 280. Letterbox quotients exceed the target and are clamped to it.
    layout.context_width = fit_to(w / sx, mode.width);
    layout.context_height = fit_to(h / sy, mode.height);
    layout.context_x = (mode.width - std::min(layout.context_width, mode.width)) / 2;
    layout.context_y = (mode.height - std::min(layout.context_height, mode.height)) / 2;
    return layout;
}

bool map_to_context(const OverlayLayout& layout, float density, float x, float y, float& out_x,
                    float& out_y) {
    if (!(layout.picture_width > 0) || !(layout.picture_height > 0) || layout.target_width == 0) {
        return false;
    }
    const float u = (density * x - layout.picture_x) / layout.picture_width;
    const float v = (density * y - layout.picture_y) / layout.picture_height;
    // In the same crop, window x 500 gives u = 0.5 and context x 640 - 280 = 360, the middle
    // column.
    out_x = u * float(layout.target_width) - float(layout.context_x);
    out_y = v * float(layout.target_height) - float(layout.context_y);
    return true;
}

}  // namespace lanterix::frontend
