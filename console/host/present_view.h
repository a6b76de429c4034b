#pragma once

#include <cstdint>

// How the game picture is shown in the window, read by the game presenter at every draw and
// set by the framework: 0 fit, 1 fill, any other value stretch.
extern std::uint8_t present_fit_mode;
// The aspect at which the game picture is shown; not above 0: the picture's own width / height.
extern float present_display_aspect;
