#pragma once

#include <cstdint>
#include <vector>

#include "render/display_list/display_list.h"

namespace korvid::render {

struct InterpolationParams {
    float blend = 0.5f;         // fraction of the way from the previous position to the current
    std::uint32_t look_ahead = 8;  // strips the pairing may skip on either side
    float max_jump = 64.0f;     // largest per-axis movement of any vertex of a blended strip
    float cut_threshold = 40.0f;  // median movement above which a render is a camera cut
};

// One strip of the current list matched with one of the previous list.
struct StripPair {
    std::uint32_t list = 0;
    std::uint32_t previous = 0;
    std::uint32_t current = 0;
};

struct InterpolationStats {
    std::uint32_t previous_strips = 0;
    std::uint32_t current_strips = 0;
    std::uint32_t pairs = 0;
    std::uint32_t current_vertices = 0;
    std::uint32_t paired_vertices = 0;
    std::uint32_t strips_blended = 0;
    std::uint32_t strips_not_blended = 0;
    float median_shift = 0;
    bool camera_cut = false;
};

// Builds the picture halfway between two renders: strips of the two lists are paired by their
// global parameter words, and paired strips that moved plausibly are moved back towards their
// previous position. It holds only scratch storage between calls.
class FrameInterpolator {
public:
    // Pairs the strips list by list into `pairs` (emptied first) and fills the first five
    // fields of `stats`.
    void pair_strips(const DisplayList& previous, const DisplayList& current,
                     std::uint32_t look_ahead, std::vector<StripPair>& pairs,
                     InterpolationStats& stats);

    // Fills `blended` with the current list moved towards the previous one; false for a camera
    // cut (then `blended` is a plain copy of the current list and is not meant to be drawn).
    bool interpolate(const DisplayList& previous, const DisplayList& current,
                     const InterpolationParams& params, std::vector<StripPair>& pairs,
                     DisplayList& blended, InterpolationStats& stats);

private:
    std::vector<float> movements_;
};

}  // namespace korvid::render
