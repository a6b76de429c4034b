#pragma once

// SDL input in the interface library's terms.

#include <cstdint>

#include "ui/core/input.h"

namespace lanterix::frontend {

// The key identifier of an SDL key code; KI_UNKNOWN for keys the library has no name for.
ui::KeyIdentifier convert_sdl_key(int32_t keycode);
// Ctrl, Shift, Alt, Caps Lock and Num Lock from SDL's current modifier state.
int sdl_key_modifiers();
// Left 0, right 1, middle 2, any other 3.
int convert_sdl_mouse_button(int button);

}  // namespace lanterix::frontend
