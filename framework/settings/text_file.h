#pragma once

#include <filesystem>
#include <string>

namespace lanterix {

// How lines end in the text files the framework writes; editors on Windows expect carriage
// returns.
#ifdef _WIN32
inline constexpr const char* line_end = "\r\n";
#else
inline constexpr const char* line_end = "\n";
#endif

// Creates the file's missing folders (a failure there shows when the file is written), then
// replaces the file with `text` through a temporary file beside it. False, with the file and the
// reason in `error` when one is given and the old file untouched, if any step fails.
bool write_text_file(const std::filesystem::path& path, const std::string& text,
                     std::string* error);

}  // namespace lanterix
