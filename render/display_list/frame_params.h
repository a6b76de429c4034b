#pragma once

#include <cstdint>

#include "render/display_list/fog.h"

namespace korvid::render {

// Register values that travel beside one render's display list to the renderer.
struct FrameParams {
    // The part of the console's 640x480 screen that maps onto the target.
    float view_x = 0;
    float view_y = 0;
    float view_width = 640;
    float view_height = 480;
    float alpha_ref = 1.0f / 255.0f;  // PT_ALPHA_REF bits 7-0 / 255
    float shadow_scale = 0.5f;        // FPU_SHAD_SCALE bits 7-0 / 256
    // FPU_PARAM_CFG bit 21 set or ISP_FEED_CFG bit 0 clear: the console sorts translucent
    // polygons itself.
    bool sort_translucent = true;
    FogParams fog;
    std::uint32_t stride = 0;  // stride textures' width in texels, TEXT_CONTROL bits 4-0 x 32
};

}  // namespace korvid::render
