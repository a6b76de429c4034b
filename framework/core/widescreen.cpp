/*
 * Decides how wide the picture is and when a new width takes effect. aspect_expanded reads the
 * player's choice, target_aspect turns it into a wanted ratio, and AspectNegotiation::step commits
 * a ratio once it has held steady.
 */
#include "framework/core/widescreen.h"

#include <algorithm>
#include <cmath>

#include "framework/core/game_descriptor.h"
#include "framework/settings/settings_store.h"

namespace lanterix {

namespace {

constexpr float kCommitThreshold = 0.005f;
constexpr float kStableTolerance = 0.002f;
constexpr std::uint32_t kStableFrames = 15;

}  // namespace

float& committed_aspect() {
    static float aspect = aspect_4_3;
    return aspect;
}

float& aspect_override() {
    static float aspect = 0.0f;
    return aspect;
}

bool aspect_expanded(const SettingsStore& settings, const GameDescriptor* descriptor) {
    if (!descriptor || !descriptor->apply_aspect) return false;
    // Absent means the default, "expanded"; empty is no choice either.
    const std::string aspect = settings.get("aspect");
    if (aspect.empty()) {
        if (settings.get("widescreen").empty()) return true;
        return settings.get_bool("widescreen", true);
    }
    return aspect != "4:3" && aspect != "original";
}

float target_aspect(bool expanded, float window_aspect, float override_aspect,
                    float max_aspect) {
    if (!expanded) return aspect_4_3;
    float t = aspect_16_9;
    if (override_aspect > 0.0f) {
        t = override_aspect;
    } else if (window_aspect > 0.0f) {
        t = window_aspect;
    }
    // The port's limit comes first and outranks the 4:3 floor. With a limit of 1.778, a window of
    // 2.333 gives 1.778 and one of 1.25 gives 1.333.
    if (max_aspect < t) return max_aspect;
    return std::max(t, aspect_4_3);
}

bool AspectNegotiation::step(float target, float& committed) {
    if (std::fabs(target - committed) < kCommitThreshold) {
        stable = 0;
        return false;
    }
    // The candidate stays at the value first seen, so a slow drift adds up and restarts the count
    // once it passes 0.002.
    if (std::fabs(target - candidate) > kStableTolerance) {
        candidate = target;
        stable = 0;
        return false;
    }
    if (++stable < kStableFrames) return false;
    stable = 0;
    committed = target;
    return true;
}

}  // namespace lanterix
