#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "framework/hud/hud_types.h"

namespace lanterix::hud {

// Appends the overrides of a "hud_overrides.ini" file, one per line
// ("rect=x0,y0,x1,y1 anchor=NAME [tcw=W,...] [full=1]", "#" starts a comment). A file that cannot
// be opened adds nothing and is no error. The first bad line ends the reading with false and
// "<path>:<line>: expected ..." in `error`; the entries before it stay appended.
bool parse_overrides(std::vector<HudOverride>& list, const std::filesystem::path& path,
                     std::string* error);

// Replaces the file with the list, through a temporary file beside it; false with the file and
// the reason in `error` when that fails, the old file then untouched.
bool write_overrides(const std::vector<HudOverride>& list, const std::filesystem::path& path,
                     std::string* error);

}  // namespace lanterix::hud
