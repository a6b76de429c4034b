#pragma once

// Where the overlay's context lies for one target: the window itself, or the game frame read
// back to the CPU and shown scaled in the window as the game presenter shows it.

#include <cstdint>

namespace lanterix::frontend {

// One target the host asks the overlay to draw for.
struct DrawMode {
    uint32_t width = 0;        // the target image
    uint32_t height = 0;
    uint32_t view_width = 0;   // the window area that shows it
    uint32_t view_height = 0;
    bool composite = false;    // the target is the game frame, not the window
    bool operator==(const DrawMode&) const = default;
};

struct OverlayLayout {
    uint32_t target_width = 0, target_height = 0;
    // The context's place inside the target, and its size (the published image's size).
    uint32_t context_x = 0, context_y = 0;
    uint32_t context_width = 0, context_height = 0;
    // Where the target is shown in the window, in window pixels.
    float picture_x = 0, picture_y = 0, picture_width = 0, picture_height = 0;
};

// `fit` and `display_aspect` are what the game presenter reads: 0 letterbox, 1 crop, other
// values stretch; an aspect above 0 replaces the frame's own.
OverlayLayout layout_overlay(const DrawMode& mode, uint8_t fit, float display_aspect);

// A window position (window coordinates; `density` pixels per coordinate) in context pixels;
// false when the layout shows nothing.
bool map_to_context(const OverlayLayout& layout, float density, float x, float y, float& out_x,
                    float& out_y);

}  // namespace lanterix::frontend
