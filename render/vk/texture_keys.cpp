/*
 * Packs texture and sampler requests into integer keys and hashes palette banks and texture bytes
 * by XOR and multiply. A texture's full key is its base key with the palette part XORed in, while
 * a sampler key is unpacked again to build the sampler, so its packing and unpacking must change
 * together. Nothing here keeps state.
 */
#include "render/vk/texture_keys.h"

#include <algorithm>

namespace korvid::render::vk {

namespace {

constexpr std::uint64_t fnv_basis = 0xCBF29CE484222325ull;
constexpr std::uint64_t fnv_prime = 0x100000001B3ull;

// Clamp wins over flip. Within the texture's area repeating would only let linear filtering blend
// in the opposite edge, so the edge is clamped there.
VkSamplerAddressMode address_mode(bool out_of_range, bool clamp, bool flip) {
    if (!out_of_range || clamp) return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    return flip ? VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT : VK_SAMPLER_ADDRESS_MODE_REPEAT;
}

}  // namespace

std::uint64_t texture_base_key(std::uint32_t tcw, std::uint32_t tsp, bool out_of_range,
                               std::uint32_t stride) {
    std::uint64_t key = tsp & 0x3F;
    key |= std::uint64_t(out_of_range) << 6;
    key |= std::uint64_t(tsp >> 8 & 0x7FF) << 7;
    // The stride counts only when TCW bit 25 is set; otherwise differing strides share one key. A
    // stride of 640 is stored as 20.
    if (tcw & (1u << 25)) key |= std::uint64_t(stride / 32 & 0x1F) << 18;
    key |= std::uint64_t(tcw) << 32;
    return key;
}

std::uint64_t bank_hash(const std::uint32_t* entries) {
    std::uint64_t h = fnv_basis;
    for (int i = 0; i < 16; ++i) h = (h ^ entries[i]) * fnv_prime;
    return h;
}

std::uint64_t palette_key_part(const std::uint64_t* bank_hashes, std::uint32_t palette_base,
                               std::uint32_t palette_size) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    // Cut at the last bank so the loop stays inside bank_hashes: base 1008 with 256 entries would
    // end at bank 79, but only bank 63 is folded in.
    const std::uint32_t end = std::min<std::uint32_t>((palette_base + palette_size) / 16, palette_banks);
    for (std::uint32_t b = palette_base / 16; b < end; ++b) h = (h ^ bank_hashes[b]) * fnv_prime;
    return h & ~std::uint64_t(0x7F);
}

std::uint64_t texture_extent(const TextureInfo& info) {
    std::uint64_t extent = info.vram_size();
    if (info.mipmapped) extent += info.vq ? 2 : 6;
    return extent;
}

std::uint64_t content_hash(const TextureInfo& info, const std::uint8_t* vram,
                           std::uint64_t vram_size) {
    if (!vram || info.address >= vram_size) return 0;
    // The check above keeps this subtraction from wrapping.
    const std::uint64_t length = std::min(texture_extent(info), vram_size - info.address);
    const std::uint8_t* p = vram + info.address;
    std::uint64_t h = fnv_basis;
    std::uint64_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word = 0;
        // Built byte by byte, so the hash is the same on any host byte order and the address need
        // not be aligned. Twenty bytes make two words and four single bytes.
        for (int b = 7; b >= 0; --b) word = word << 8 | p[i + b];
        h = (h ^ word) * fnv_prime;
    }
    for (; i < length; ++i) h = (h ^ p[i]) * fnv_prime;
    return h;
}

std::uint32_t sampler_key(std::uint32_t tsp, bool out_of_range) {
    return (tsp >> 13 & 0x3F) | std::uint32_t(out_of_range) << 6 | (tsp >> 8 & 0xF) << 7;
}

VkSamplerCreateInfo sampler_create_info(std::uint32_t key) {
    // Key bits 0-5 are TSP bits 13-18: filter mode, clamp V, clamp U, flip V, flip U.
    const std::uint32_t filter = key & 3;
    const bool clamp_v = key >> 2 & 1, clamp_u = key >> 3 & 1;
    const bool flip_v = key >> 4 & 1, flip_u = key >> 5 & 1;
    const bool out_of_range = key >> 6 & 1;
    const std::uint32_t d_adjust = key >> 7 & 0xF;

    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = filter ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = info.magFilter;
    info.mipmapMode = filter >= 2 ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = address_mode(out_of_range, clamp_u, flip_u);
    info.addressModeV = address_mode(out_of_range, clamp_v, flip_v);
    info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    // A negative bias picks a more detailed level: with -1, a computed level 2 samples level 1.
    // Values other than 1 to 3 add no bias.
    info.mipLodBias = d_adjust == 1 ? -4.0f : d_adjust == 2 ? -2.0f : d_adjust == 3 ? -1.0f : 0.0f;
    info.minLod = 0.0f;
    // Far above any real chain, so the image's own level count is the limit.
    info.maxLod = 1000.0f;
    return info;
}

}  // namespace korvid::render::vk
