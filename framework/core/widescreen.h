#pragma once

#include <cstdint>

namespace lanterix {

class SettingsStore;
struct GameDescriptor;

inline constexpr float aspect_4_3 = 1.3333334f;
inline constexpr float aspect_16_9 = 1.7777778f;
// An aspect counts as widened above 4:3 plus 0.01.
inline constexpr float aspect_widened = 1.3433334f;

// The picture aspect in force: 4:3 until the start-up arguments set it, then what the frame-by-
// frame negotiation commits. Game thread after start-up.
float& committed_aspect();
// A fixed aspect from --aspect W:H, 0 when none; set only at start-up.
float& aspect_override();

// Whether the player wants the widened picture: never without a port that applies the aspect;
// otherwise unless the setting "aspect" is "4:3" or "original" (an older file's "widescreen"
// key decides when "aspect" is absent or empty).
bool aspect_expanded(const SettingsStore& settings, const GameDescriptor* descriptor);

// The aspect the picture should have: 4:3 when not widened, else the override, the window's
// aspect or 16:9 (the first that is above 0), at least 4:3 and at most the port's widest.
float target_aspect(bool expanded, float window_aspect, float override_aspect,
                    float max_aspect);

// A new target is committed once it has held for 15 consecutive frames after the frame that
// first saw it; differences under 0.005 from the committed value never count.
struct AspectNegotiation {
    float candidate = 0.0f;
    std::uint32_t stable = 0;

    // One frame; true when `committed` changed.
    bool step(float target, float& committed);
};

}  // namespace lanterix
