/*
 * Unpacks the two texture words into a TextureInfo and answers questions about sizes, names and
 * level positions. decode_texture_words settles the layout and width; stride_u_scale repeats its
 * stride conditions on the raw words, so the two must change together. mip_level_offset supplies
 * the position that decode_texture adds to the address.
 */
#include <cstdio>

#include "render/texture/texture.h"

namespace korvid::render {

namespace {

// Texture control word fields.
constexpr std::uint32_t tcw_mipmapped = 1u << 31;
constexpr std::uint32_t tcw_vq = 1u << 30;
constexpr std::uint32_t tcw_linear = 1u << 26;
constexpr std::uint32_t tcw_stride = 1u << 25;

std::uint32_t tcw_format(std::uint32_t tcw) { return (tcw >> 27) & 7; }
std::uint32_t tsp_u_size(std::uint32_t tsp) { return 8u << ((tsp >> 3) & 7); }
std::uint32_t tsp_v_size(std::uint32_t tsp) { return 8u << (tsp & 7); }
bool is_palette(std::uint32_t format) { return format == texture_pal4 || format == texture_pal8; }

}  // namespace

bool decode_texture_words(std::uint32_t tcw, std::uint32_t tsp, std::uint32_t stride,
                          TextureInfo& info) {
    info = TextureInfo{};
    info.address = (tcw & 0x1FFFFF) * 8;
    info.format = tcw_format(tcw);
    info.vq = (tcw & tcw_vq) != 0;
    info.mipmapped = (tcw & tcw_mipmapped) != 0;
    info.stride_select = (tcw & tcw_stride) != 0;
    // Palette formats use bits 25 and 26 as part of their palette number, so those bits cannot
    // mean linear or stride there. For the same reason stride_select may be set on a palette
    // texture, and its users must check the format too.
    info.twiddled = is_palette(info.format) || info.vq || !(tcw & (tcw_linear | tcw_stride));
    info.width = tsp_u_size(tsp);
    info.height = tsp_v_size(tsp);
    if (info.mipmapped && info.height != info.width) info.height = info.width;
    // A stride texture is linear here, so its width need not be a power of two. A zero stride
    // keeps the U size.
    if (info.stride_select && stride != 0 && info.format <= texture_bump && !info.vq) {
        info.width = stride;
    }
    // Bases step by 16 up to 1008 here and by 256 up to 768 for pal8, so both stay inside 1024
    // entries.
    if (info.format == texture_pal4) info.palette_base = ((tcw >> 21) & 0x3F) * 16;
    if (info.format == texture_pal8) info.palette_base = ((tcw >> 25) & 3) * 256;
    return info.format != texture_reserved && info.width <= max_texture_size;
}

std::uint32_t TextureInfo::vram_size() const {
    std::uint64_t n = std::uint64_t(width) * height;
    // The smaller levels add about a third of the largest one's area.
    if (mipmapped) n += n / 3 + 1;
    if (vq) {
        n = n / 4 + vq_codebook_bytes;
    } else if (format <= texture_bump) {
        n *= 2;
    } else if (format == texture_pal4) {
        n /= 2;
    } else if (format == texture_reserved) {
        n = 0;
    }
    return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n);
}

const char* pixel_format_name(std::uint32_t format) {
    static const char* const names[8] = {"1555", "565",  "4444", "yuv422",
                                         "bump", "pal4", "pal8", "reserved"};
    return names[format & 7];
}

std::string describe_texture(const TextureInfo& info) {
    char text[160];
    std::snprintf(text, sizeof text, "%ux%u %s%s%s%s at 0x%06x", info.width, info.height,
                  pixel_format_name(info.format), info.twiddled ? " twiddled" : " linear",
                  info.vq ? " vq" : "", info.mipmapped ? " mipmapped" : "", info.address);
    return text;
}

float stride_u_scale(std::uint32_t tcw, std::uint32_t tsp, std::uint32_t stride) {
    if (tcw_format(tcw) > texture_bump || !(tcw & tcw_stride) || (tcw & tcw_vq) || stride == 0) {
        return 1.0f;
    }
    // With a U size of 1024 and a stride of 640 the factor is 1.6, so U = 0.625, texel 640,
    // becomes 1.0, the right edge.
    return static_cast<float>(tsp_u_size(tsp)) / static_cast<float>(stride);
}

std::uint32_t mip_level_offset(const TextureInfo& info) {
    if (!info.mipmapped) return 0;
    // The levels lie smallest first: the sum of the areas of the levels below this one.
    std::uint32_t below = 0;
    for (std::uint64_t w = 1; w < info.width; w *= 2) below += static_cast<std::uint32_t>(w * w);
    // At width 8 the areas below sum to 21, giving 6: the levels of 1, 2 and 4 take 1, 1 and 4
    // index bytes with 16-bit texels.
    if (info.vq) return below / 4 + 1;
    const unsigned shift = info.format == texture_pal4 ? 2 : info.format == texture_pal8 ? 3 : 4;
    // Three texels of padding precede the smallest level. At width 8, (21 + 3) texels of 16 bits
    // are 48 bytes.
    return ((below + 3) << shift) >> 3;
}

}  // namespace korvid::render
