#pragma once

#include <string>
#include <string_view>

namespace korvid::host {

// Outside data (file lines, names, keys) fit to quote in a message: control bytes and DEL become
// "\x" and two hex digits; everything else, UTF-8 included, stays as it is.
std::string printable_text(std::string_view text);

}  // namespace korvid::host
