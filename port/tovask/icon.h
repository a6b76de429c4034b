#pragma once

#include <cstddef>

namespace tovask {

// The window icon, a 256x256 RGBA PNG file drawn at build time.
extern const unsigned char icon_png[];
extern const std::size_t icon_png_size;

}  // namespace tovask
