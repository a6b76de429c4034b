#pragma once

#include <string>
#include <vector>

namespace lanterix::frontend {

// The pieces between separators, empty pieces dropped, nothing trimmed; null gives none.
std::vector<std::string> split(const char* text, char separator);

}  // namespace lanterix::frontend
