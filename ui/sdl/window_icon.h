#pragma once

#include "window/sdl/sdl.h"

namespace lanterix::frontend {

// Gives the window the port's registered icon. Without a window or an icon nothing happens;
// an icon that cannot be used prints "lanterix: window icon: <reason>" and the window keeps
// its previous icon.
void set_window_icon(korvid::sdl::Window* window);

}  // namespace lanterix::frontend
