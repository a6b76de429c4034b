#pragma once

#include <string>
#include <string_view>

namespace korvid::host {

// Outside text (a file's line, a name) as a message may quote it: control characters, DEL and
// bytes that are no UTF-8 character become "\xNN", so a damaged file cannot drive the terminal;
// printable ASCII and well-formed UTF-8 characters beyond the C1 controls stay as they are.
std::string printable(std::string_view text);

}  // namespace korvid::host
