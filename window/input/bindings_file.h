#pragma once

// The bindings file, "bindings.txt": a few settings, then a [keyboard] and a [gamepad] section
// with one line per control ("a = key:Z") and an optional second slot ("a.2 = mouse:left").

#include <string>
#include <string_view>

#include "window/input/bindings.h"

namespace korvid::input {

// The whole file text; lines end in a single line feed.
std::string write_bindings(const Bindings& bindings);

// Reads any text into complete bindings, starting from the defaults. Every line that cannot be
// used appends "line N: ...\n" to `warnings` (when given) and changes nothing; the rest still
// counts. What a warning quotes of the line shows unprintable bytes escaped ("\x1b").
Bindings parse_bindings(std::string_view text, std::string* warnings);

// Writes the file through a temporary file beside it, renamed over it only once every byte is
// on the disk, so a failed save keeps the old bindings. False with the reason in `error`.
bool save_bindings(const std::string& path, const Bindings& bindings, std::string& error);

}  // namespace korvid::input
