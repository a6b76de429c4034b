/*
 * Each setting is atomic only by itself: a reader may see a new mode with the old aspect.
 */
#include "console/host/presentation.h"

namespace korvid::host {

std::atomic<std::uint8_t>& present_fit_mode() {
    static std::atomic<std::uint8_t> mode{0};
    return mode;
}

std::atomic<float>& present_display_aspect() {
    static std::atomic<float> aspect{0.0f};
    return aspect;
}

}  // namespace korvid::host
