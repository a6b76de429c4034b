#pragma once

#include <cstdint>

namespace korvid::render {
class DisplayList;
}

namespace lanterix {

// Switches bilinear textured quads that map exactly one texel to one pixel of the 640x480
// screen, on whole-pixel and whole-texel bounds, to point sampling, so that such 2D stays sharp
// at any internal resolution. Returns how many strips it switched.
std::uint64_t Sharp2dPass(korvid::render::DisplayList& list);

}  // namespace lanterix
