#pragma once

#include <string>
#include <string_view>

namespace lanterix::frontend {

// Outside text (a path, a name) for a log line: control bytes and DEL as \xNN, everything else
// (UTF-8 included) as it is.
std::string printable(std::string_view text);

}  // namespace lanterix::frontend
