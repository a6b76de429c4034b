#pragma once

#include <string>

// A line diff of two texts: "  " for common lines, "- " for expected only, "+ " for actual only.
std::string diff_lines(const std::string& expected, const std::string& actual);
