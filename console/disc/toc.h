#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/disc/disc.h"

namespace korvid::gdrom {

inline constexpr int toc_words = 102;

// The drive's table of contents of one area (0 single density, 1 high density).
void build_gd_toc(const Disc& disc, uint32_t area, uint32_t (&toc)[toc_words]);

// Reads the boot file (the one IP.BIN names when name is empty) whole from the filesystem.
bool find_boot_file(Disc& disc, std::string name, std::vector<uint8_t>& out,
                    std::string* used_name = nullptr);

}  // namespace korvid::gdrom
