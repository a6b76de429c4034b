#pragma once

// The SPIR-V of the renderer's shaders, compiled from shaders/*.vert and *.frag at build time.

#include <cstdint>
#include <span>

namespace korvid::render::vk::shaders {

std::span<const std::uint32_t> geometry_vertex();
std::span<const std::uint32_t> geometry_fragment();
std::span<const std::uint32_t> modvol_vertex();
std::span<const std::uint32_t> modvol_fragment();

}  // namespace korvid::render::vk::shaders
