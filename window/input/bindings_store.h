#pragma once

// The window host's side of the bindings file: reading it at start and on request, and saving
// the bindings the in-game screen edited, with the lines the player sees.

#include <string>

#include "window/input/bindings.h"

namespace korvid::input {

// The defaults overlaid with the file. A missing file (or no path) gives the defaults and prints
// nothing; one that is there but cannot be read (a folder, no permission, over 1 MB) gives the
// defaults with one line on standard error naming it and the reason. A read file prints its
// warnings on standard error as the path, a colon and the warning lines, then "bindings: PATH".
// Never throws, so a reload in the middle of a game cannot end it.
Bindings load_bindings_file(const std::string& path);

// "bindings saved to PATH", or one line on standard error naming the file and the reason (the
// old file is kept); without a path the bindings stay for this run only, and it says so. Never
// throws.
void save_edited_bindings(const std::string& path, const Bindings& bindings);

}  // namespace korvid::input
