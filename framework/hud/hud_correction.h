#pragma once

#include <cstdint>
#include <vector>

#include "framework/hud/hud_description.h"
#include "framework/hud/hud_types.h"

namespace korvid::render {
class DisplayList;
}

namespace lanterix::hud {

// Squeezes the 2D HUD of one render horizontally by (4:3) / aspect about the left edge, the
// centre or the right edge of the 640-wide space, so that in a widened picture it keeps its
// shape and moves to the screen's edges. Flat sprites (and, when the description says so, flat
// polygons) at a depth shared with enough others, or near enough, are HUD; neighbouring ones are
// grouped into elements, which are anchored by where their centre lies unless an override says
// otherwise. `overrides` is the port's list followed by the player's; the latest match wins.
//
// x coordinates change only when `correct` is set; `counter` grows by one per corrected
// primitive. With `snapshot`, the outlines found are described for the HUD editor. `edges` false
// keeps every element in the middle (anchored at x = 320).
void HudCorrection(korvid::render::DisplayList& list, const HudDescription& description,
                   float aspect, bool edges, bool correct,
                   const std::vector<HudOverride>& overrides, Snapshot* snapshot,
                   std::uint64_t& counter);

}  // namespace lanterix::hud
