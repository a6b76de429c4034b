#pragma once

// Paths as wide text (UTF-16 on Windows, UTF-32 elsewhere), converted without the C library's
// locale, which on POSIX refuses every byte above 0x7f.

#include <filesystem>
#include <string>
#include <string_view>

namespace lanterix::frontend {

// A malformed UTF-8 byte becomes U+FFFD.
std::wstring wide_of_utf8(std::string_view text);
std::string utf8_of_wide(std::wstring_view text);
std::filesystem::path path_of_wide(const std::wstring& text);

}  // namespace lanterix::frontend
