#pragma once

// The image loader the SDL render interface uses in place of an image library: PNG only,
// decoded by the program's own PNG reader.

#include "window/sdl/sdl.h"

namespace lanterix::frontend {

// Reads the whole stream (closing it when asked) and decodes it into an RGBA surface. Null
// with SDL's error text set on failure: "IMG_LoadTyped_IO: no stream",
// "IMG_LoadTyped_IO: only PNG is supported (got <type>)" or "PNG: <decoder message>". A null
// type counts as PNG.
korvid::sdl::Surface* IMG_LoadTyped_IO(korvid::sdl::Stream* stream, bool close_stream,
                                       const char* type);

}  // namespace lanterix::frontend
