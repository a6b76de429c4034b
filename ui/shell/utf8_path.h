#pragma once

// File-system paths as UTF-8 text and back, the form settings, markup and logs hold them in.

#include <filesystem>
#include <string>
#include <string_view>

namespace lanterix::frontend {

std::string utf8_of(const std::filesystem::path& path);
std::filesystem::path path_of_utf8(std::string_view text);

}  // namespace lanterix::frontend
