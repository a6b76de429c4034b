#pragma once

// The SPIR-V of the renderer's shaders, compiled from shaders/*.vert and *.frag at build time.

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvid::render::vk::shaders {

std::span<const std::uint32_t> geometry_vertex();
std::span<const std::uint32_t> geometry_fragment();
std::span<const std::uint32_t> modvol_vertex();
std::span<const std::uint32_t> modvol_fragment();

}  // namespace korvid::render::vk::shaders

namespace korvid::render::vk {

// A shader module of `bytes` bytes of SPIR-V; null when the device refuses it.
VkShaderModule create_shader_module(VkDevice device, const std::uint32_t* words,
                                    std::size_t bytes);

}  // namespace korvid::render::vk
