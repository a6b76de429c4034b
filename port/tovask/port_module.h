#pragma once

// The game's side of the framework: the descriptor's callbacks and the state they share with
// the translated-code hooks (game thread only).

#include <cstdint>

#include "guest/runtime/memory.h"

namespace korvid {
class System;
}
namespace lanterix {
class SettingsStore;
struct GameDescriptor;
}

namespace tovask {

struct CameraState {
    bool camera_enabled = true;  // the setting "twin_stick_camera"
    std::int32_t aim_hold = 0;   // frames the twin-stick camera stays active
    float pitch_offset = 0.0f;   // gathered camera pitch, within -35..35
    bool stick_sent = false;     // the host was told whether the mouse drives the stick
    bool stick_last = true;      // what it was told
};

struct AspectState {
    bool written = false;  // the last call found the game's projection values
    float last = 0.0f;     // the value it wrote there
};

// The record the port registers with the framework.
const lanterix::GameDescriptor& descriptor();

CameraState& camera_state();
AspectState& aspect_state();

// Widens the game's 3D projection to the picture aspect.
void apply_aspect(korvid::System& system, float aspect);
void apply_aspect_to(korvid::Memory& mem, float aspect);

void on_frame(korvid::System& system, lanterix::SettingsStore& settings);
void on_start(korvid::System& system, lanterix::SettingsStore& settings);

// True while the game is in a state where the twin-stick camera may act.
bool in_play(korvid::Memory& mem);
// Tells the host whether mouse motion drives the analogue stick (not while aiming); only
// changes reach it.
void set_mouse_stick(bool aiming);
// Turns the x and z of the point at `point` about the one at `centre` by `angle` radians.
void rotate_camera(korvid::Memory& mem, std::uint32_t point, std::uint32_t centre, float angle);

}  // namespace tovask
