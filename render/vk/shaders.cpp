/*
 * Embeds four SPIR-V modules as constant word arrays and hands each out as a span. The arrays last
 * as long as the program, so callers may keep the spans.
 */
#include "render/vk/shaders.h"

namespace korvid::render::vk::shaders {

namespace {

// The include supplies the initialiser list, which also sets the array's length.
const std::uint32_t geometry_vert[] = {
#include "render/vk/shaders/geometry.vert.inc"
};
const std::uint32_t geometry_frag[] = {
#include "render/vk/shaders/geometry.frag.inc"
};
const std::uint32_t modvol_vert[] = {
#include "render/vk/shaders/modvol.vert.inc"
};
const std::uint32_t modvol_frag[] = {
#include "render/vk/shaders/modvol.frag.inc"
};

}  // namespace

std::span<const std::uint32_t> geometry_vertex() { return geometry_vert; }
std::span<const std::uint32_t> geometry_fragment() { return geometry_frag; }
std::span<const std::uint32_t> modvol_vertex() { return modvol_vert; }
std::span<const std::uint32_t> modvol_fragment() { return modvol_frag; }

}  // namespace korvid::render::vk::shaders
