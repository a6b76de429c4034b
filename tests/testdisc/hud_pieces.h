#pragma once

// The test disc's HUD pieces as the host tests read them from the disc's own table.

#include <cstdint>

#include "tests/testdisc/guest/scene_layout.h"

namespace testdisc {

struct HudPiece {
    float x0, y0, x1, y1;  // in the 640 x 480 screen
    uint32_t colour;       // ARGB
};

inline constexpr HudPiece kHudPieces[] = {
#define HUD_PIECE(x0, y0, x1, y1, colour) {x0, y0, x1, y1, colour},
    HUD_PIECES(HUD_PIECE)
#undef HUD_PIECE
};
static_assert(sizeof kHudPieces / sizeof kHudPieces[0] == HUD_PIECE_COUNT);

}  // namespace testdisc
