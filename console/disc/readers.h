#pragma once

#include <memory>
#include <string>

#include "console/disc/disc.h"

// The image readers behind open_disc; each fills error on failure.
namespace korvid::gdrom::detail {

std::unique_ptr<Disc> open_gdi(const std::string& path, std::string& error);
std::unique_ptr<Disc> open_cue(const std::string& path, std::string& error);
std::unique_ptr<Disc> open_chd(const std::string& path, std::string& error);

}  // namespace korvid::gdrom::detail
