#pragma once

// The window host's side of the bindings file: reading it at start and on request, and saving
// the bindings the in-game screen edited, with the lines the player sees.

#include <string>

#include "window/input/bindings.h"

namespace korvid::input {

// The defaults overlaid with the file. A missing or unreadable file (or no path) gives the
// defaults and prints nothing; a read file prints its warnings on standard error as the path,
// a colon and the warning lines, then "bindings: PATH".
Bindings load_bindings_file(const std::string& path);

// "bindings saved to PATH", or one line on standard error naming the file and the reason (the
// old file is kept); without a path the bindings stay for this run only, and it says so.
void save_edited_bindings(const std::string& path, const Bindings& bindings);

}  // namespace korvid::input
