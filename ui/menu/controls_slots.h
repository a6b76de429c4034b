#pragma once

// The fifteen rows of the Controls tab's profile editor and the icon-font pictures of bound
// inputs.

#include <array>
#include <string>

#include "window/input/bindings.h"

namespace lanterix::frontend {

struct ControlSlot {
    const char* label;
    korvid::input::PadControl control;
};

// In display order: the stick, the face buttons, the triggers, Start, the D-pad.
extern const std::array<ControlSlot, korvid::input::pad_control_count> control_slots;

// The row label of a control index; empty outside 0..14.
const char* control_slot_label(int control);

// The icon-font characters (UTF-8) that picture a binding; empty when it has no picture and is
// shown by its label instead.
std::string binding_glyph(const korvid::input::Binding& binding);

}  // namespace lanterix::frontend
