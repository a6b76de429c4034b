#pragma once

// The host hooks that translated code calls around chosen guest functions of the game.

#include "guest/runtime/context.h"
#include "guest/runtime/memory.h"

namespace tovask {

// After the pad-reading function at 0x0C0242E2: adds digital directions for the analogue stick
// to its result.
void stick_to_digital(korvid::sh4::GuestContext& ctx, korvid::Memory& mem);

// Before the player update at 0x0C5A2460 (in an overlay): turns the player and the camera by
// the mouse and the right stick. Always false, so the guest function runs.
bool twin_stick_aim(korvid::sh4::GuestContext& ctx, korvid::Memory& mem);

// Before the camera update at 0x0C599BCA (in an overlay): tilts the camera by the pitch the aim
// hook gathered. Always false.
bool apply_camera_pitch(korvid::sh4::GuestContext& ctx, korvid::Memory& mem);

}  // namespace tovask
