/*
 * Makes an in-between picture from two display lists by moving the newer list's vertices back
 * towards where they were in the older one. Strips are first paired by their parameter words, then
 * the median movement of the pairs decides whether the scene was cut, and only without a cut are
 * vertex positions blended, strip by strip. Strips without a partner, or with an implausible
 * movement, stay at their current position. The blended list starts as a copy of the current one,
 * so indices into either are interchangeable.
 */
#include "render/interpolation/frame_interpolator.h"

#include <algorithm>
#include <cmath>

namespace korvid::render {

namespace {

// The start index is left out on purpose of the comparison's result: a strip may sit elsewhere in
// the other vertex array and still match. Equal counts let the blending walk both strips with one
// index.
bool strips_match(const Strip& a, const Strip& b) {
    return a.count == b.count && a.pcw == b.pcw && a.isp == b.isp && a.tsp == b.tsp &&
           a.tcw == b.tcw && a.tsp1 == b.tsp1 && a.tcw1 == b.tcw1;
}

// The sum is taken in 64 bits so that a large start index cannot wrap round and pass.
bool in_vertex_array(const DisplayList& list, const Strip& strip) {
    return std::uint64_t(strip.first) + strip.count <= list.vertices.size();
}

bool finite(const TaVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void FrameInterpolator::pair_strips(const DisplayList& previous, const DisplayList& current,
                                    std::uint32_t look_ahead, std::vector<StripPair>& pairs,
                                    InterpolationStats& stats) {
    pairs.clear();
    for (std::uint32_t type = 0; type < list_type_count; ++type) {
        const std::vector<Strip>& prev = previous.lists[type];
        const std::vector<Strip>& cur = current.lists[type];
        // These counters are added to, not set, so a caller using this method directly must pass
        // zeroed stats; interpolate resets them first.
        stats.previous_strips += static_cast<std::uint32_t>(prev.size());
        stats.current_strips += static_cast<std::uint32_t>(cur.size());
        for (const Strip& s : cur) stats.current_vertices += s.count;
        if (prev.empty()) continue;

        // One pass with a bounded look-ahead on either side to resynchronise after strips
        // that appear in only one of the two renders.
        std::size_t p = 0, c = 0;
        // Both positions only move forward, so no strip is used twice and pairs keep the drawing
        // order within a list.
        while (c < cur.size() && p < prev.size()) {
            if (strips_match(prev[p], cur[c])) {
                pairs.push_back({type, static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(c)});
                ++stats.pairs;
                stats.paired_vertices += cur[c].count;
                ++p;
                ++c;
                continue;
            }
            bool found = false;
            const std::size_t reach = std::max(prev.size() - p, cur.size() - c);
            // The nearest match wins, and at equal distance skipping previous strips is tried
            // first. With previous A B C and current B C, distance 1 finds B, p moves to 1, and
            // the next pass records the pair.
            for (std::size_t l = 1; l <= look_ahead && l < reach && !found; ++l) {
                if (p + l < prev.size() && strips_match(prev[p + l], cur[c])) {
                    p += l;
                    found = true;
                } else if (c + l < cur.size() && strips_match(prev[p], cur[c + l])) {
                    c += l;
                    found = true;
                }
            }
            // Neither strip has a partner within reach, so one is dropped on each side; this also
            // guarantees that the loop ends.
            if (!found) {
                ++p;
                ++c;
            }
        }
    }
}

bool FrameInterpolator::interpolate(const DisplayList& previous, const DisplayList& current,
                                    const InterpolationParams& params,
                                    std::vector<StripPair>& pairs, DisplayList& blended,
                                    InterpolationStats& stats) {
    blended = current;
    stats = InterpolationStats{};
    pair_strips(previous, current, params.look_ahead, pairs, stats);

    // How far each paired strip's first vertex moved, for strips that start on screen.
    movements_.clear();
    for (const StripPair& pair : pairs) {
        const Strip& cur = current.lists[pair.list][pair.current];
        const Strip& prev = previous.lists[pair.list][pair.previous];
        if (cur.count == 0 || cur.first >= current.vertices.size() ||
            prev.first >= previous.vertices.size()) {
            continue;
        }
        const TaVertex& now = current.vertices[cur.first];
        // Written as a negated range test so that NaN coordinates, which fail every comparison,
        // are skipped as well.
        if (!(now.x >= 0.0f && now.x <= 640.0f && now.y >= 0.0f && now.y <= 480.0f)) continue;
        const TaVertex& before = previous.vertices[prev.first];
        const float moved = std::hypot(now.x - before.x, now.y - before.y);
        if (!std::isnan(moved)) movements_.push_back(moved);  // NaN has no place in the order
    }
    if (!movements_.empty()) {
        // For an even count this is the upper of the two middle values: with four movements, index
        // 2.
        const auto middle = movements_.begin() + static_cast<std::ptrdiff_t>(movements_.size() / 2);
        std::nth_element(movements_.begin(), middle, movements_.end());
        stats.median_shift = *middle;
    }
    if (stats.median_shift > params.cut_threshold) {
        stats.camera_cut = true;
        return false;
    }

    for (const StripPair& pair : pairs) {
        const Strip& strip = blended.lists[pair.list][pair.current];
        const Strip& prev = previous.lists[pair.list][pair.previous];
        const std::uint32_t n = strip.count;
        // Empty strips count as blended, so without a cut the two strip counters add up to the
        // number of pairs.
        if (n == 0) {
            ++stats.strips_blended;
            continue;
        }
        // Range checks come before any vertex is read, and the loop stops at the first bad vertex.
        // A strip is blended whole or not at all, since moving part of it would distort its shape.
        bool plausible = in_vertex_array(blended, strip) && in_vertex_array(previous, prev);
        for (std::uint32_t j = 0; plausible && j < n; ++j) {
            const TaVertex& a = previous.vertices[prev.first + j];
            const TaVertex& b = blended.vertices[strip.first + j];
            plausible = finite(a) && finite(b) && std::fabs(b.x - a.x) <= params.max_jump &&
                        std::fabs(b.y - a.y) <= params.max_jump;
        }
        if (!plausible) {
            ++stats.strips_not_blended;
            continue;
        }
        for (std::uint32_t j = 0; j < n; ++j) {
            const TaVertex& a = previous.vertices[prev.first + j];
            TaVertex& b = blended.vertices[strip.first + j];
            // At blend 0.5 a vertex that went from 100 to 110 lands on 105. Depth is blended too,
            // but max_jump does not limit it.
            b.x = (b.x - a.x) * params.blend + a.x;
            b.y = (b.y - a.y) * params.blend + a.y;
            b.z = (b.z - a.z) * params.blend + a.z;
        }
        ++stats.strips_blended;
    }
    return true;
}

}  // namespace korvid::render
