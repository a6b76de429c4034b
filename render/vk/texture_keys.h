#pragma once

// The keys the texture cache files its textures and samplers under, and the hashes behind them.

#include <vulkan/vulkan.h>

#include <cstdint>

#include "render/texture/texture.h"

namespace korvid::render::vk {

inline constexpr std::uint32_t palette_banks = 64;  // of 16 entries each

// The key of a request before its palette part:
//   bits 0-5 TSP bits 0-5 (U and V size), bit 6 the out-of-range flag, bits 7-17 TSP bits 8-18
//   (mipmap D adjust, super-sampling, filter, clamp, flip), bits 18-22 stride / 32 for stride
//   textures, bits 32-63 the TCW.
std::uint64_t texture_base_key(std::uint32_t tcw, std::uint32_t tsp, bool out_of_range,
                               std::uint32_t stride);

// FNV-1a over the 16 converted entries of one palette bank, each as a whole 32-bit value.
std::uint64_t bank_hash(const std::uint32_t* entries);

// The part XORed into a palette texture's key: its banks' hashes folded together, low seven
// bits clear so that the size and out-of-range bits stay readable.
std::uint64_t palette_key_part(const std::uint64_t* bank_hashes, std::uint32_t palette_base,
                               std::uint32_t palette_size);

// Bytes of video memory a texture's content hash covers (and the range a write must touch to
// retire it): its size plus the few bytes by which a mip chain's top level overhangs it.
std::uint64_t texture_extent(const TextureInfo& info);

// FNV-1a over the texture's bytes in video memory (8-byte little-endian words, then single
// bytes), cut at the end of video memory; 0 without memory or for an address beyond it.
std::uint64_t content_hash(const TextureInfo& info, const std::uint8_t* vram,
                           std::uint64_t vram_size);

// Bits 0-5 TSP bits 13-18 (filter, clamp, flip), bit 6 the out-of-range flag, bits 7-10 TSP
// bits 8-11 (mipmap D adjust).
std::uint32_t sampler_key(std::uint32_t tsp, bool out_of_range);

// The sampler a key stands for: linear filtering for filter modes 1-3 (linear between levels
// for 2 and 3), the D adjust as a level-of-detail bias, and clamping unless the coordinates
// leave the texture (then the TSP's clamp and flip bits decide).
VkSamplerCreateInfo sampler_create_info(std::uint32_t key);

}  // namespace korvid::render::vk
