#pragma once

#include <atomic>
#include <cstdint>

namespace korvid::host {

// How the game presenter fits the picture into the window: 0 letterbox (bars where the shapes
// differ), 1 crop (fills the window), any other value stretch. Read at every present, and by the
// overlay's layout on its own thread; written by the framework before the run and when settings
// are applied in game.
std::atomic<std::uint8_t>& present_fit_mode();

// The aspect at which the presenter shows the picture; not above 0 means the picture's own
// width / height.
std::atomic<float>& present_display_aspect();

}  // namespace korvid::host
