#pragma once

#include <cstdint>

namespace lanterix {

// How a port's 2D HUD can be told from the rest of a render.
struct HudDescription {
    bool enabled = false;
    // Flat 2D pieces sharing one depth with at least this many others are HUD.
    std::uint32_t min_same_depth = 2;
    // Flat 2D pieces at this depth (1/w) or nearer are HUD even alone.
    float near_depth = 1000.0f;
    // Pieces wider than this (in the 640-wide space) are never found automatically.
    float max_width = 600.0f;
    // Flat polygons count as well as sprites.
    bool polygons = false;
    // A depth whose pieces cover more than this share of the screen holds a backdrop, not HUD.
    float max_area = 0.6f;
};

}  // namespace lanterix
