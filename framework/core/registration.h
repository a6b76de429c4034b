#pragma once

#include <cstddef>
#include <string>

#include "framework/core/game_descriptor.h"
#include "framework/icon/embedded_icon.h"

namespace lanterix {

// What the port registers from its static initialisers, in any order relative to the framework.
// The descriptor must outlive the program; a second registration replaces the first.
void register_game(const GameDescriptor& descriptor);
void set_port_version(const char* version);
// The window icon goes through set_embedded_icon (framework/icon).

// The registered descriptor, or null.
const GameDescriptor* registered_game();
// "lanterix 0.1.0", then, with a titled descriptor, two spaces, a middle dot, two spaces and the
// title, and the port's version after a space when it has one.
std::string version_text();
// The registered id, or "lanterix" without one.
std::string game_id();

// Forgets the descriptor, the version and the icon (for tests that register their own).
void clear_registrations();

}  // namespace lanterix
