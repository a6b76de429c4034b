#pragma once

#include <cstdint>

namespace korvid::host {

// Aiming input as the host sees it at one query; the query clears the mouse motion.
struct AimInput {
    float dx = 0.0f;  // mouse motion accumulated since the previous query
    float dy = 0.0f;
    float stick_x = 0.0f;  // first gamepad's right stick, dead zone removed, -1..1
    float stick_y = 0.0f;
    int32_t sensitivity = 50;  // mouse sensitivity, 1..100
    bool active = false;       // mouse aim was live at the last poll
};

}  // namespace korvid::host
