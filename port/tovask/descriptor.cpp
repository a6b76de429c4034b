/*
 * Ties the game's callbacks and fixed settings into one constant record, which descriptor() hands
 * out by reference so that registration.cpp can register it before main runs.
 */
#include "framework/core/game_descriptor.h"
#include "port/tovask/port_module.h"
#include "port/tovask/title_bindings.h"

namespace tovask {

namespace {

constexpr lanterix::HudDescription kHud{
    .enabled = true,
    .min_same_depth = 2,
    .near_depth = 1000.0f,
    .max_width = 600.0f,
    .polygons = false,
    .max_area = 0.6f,
};

// max_aspect is 32:9, the same limit that apply_aspect_to clamps to, so change the two together.
const lanterix::GameDescriptor kDescriptor{
    .id = "tovask",
    .title = "Tovask",
    .players = 4,
    .mods = false,
    .independent_aim = true,
    .apply_aspect = apply_aspect,
    .render_aspect = true,
    .max_aspect = 3.5555556f,
    .hud = kHud,
    .bindings_preset = title_bindings,
    .on_frame = on_frame,
    .on_start = on_start,
};

}  // namespace

const lanterix::GameDescriptor& descriptor() {
    return kDescriptor;
}

}  // namespace tovask
