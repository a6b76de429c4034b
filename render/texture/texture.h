#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvid::render {

// Pixel formats, texture control word bits 29-27.
inline constexpr std::uint32_t texture_1555 = 0;
inline constexpr std::uint32_t texture_565 = 1;
inline constexpr std::uint32_t texture_4444 = 2;
inline constexpr std::uint32_t texture_yuv422 = 3;
inline constexpr std::uint32_t texture_bump = 4;
inline constexpr std::uint32_t texture_pal4 = 5;
inline constexpr std::uint32_t texture_pal8 = 6;
inline constexpr std::uint32_t texture_reserved = 7;

// Palette entry formats, PAL_RAM_CTRL bits 1-0.
inline constexpr std::uint32_t palette_1555 = 0;
inline constexpr std::uint32_t palette_565 = 1;
inline constexpr std::uint32_t palette_4444 = 2;
inline constexpr std::uint32_t palette_8888 = 3;

inline constexpr std::uint32_t palette_size = 1024;
inline constexpr std::uint32_t vq_codebook_bytes = 2048;  // 256 entries of 8 bytes
inline constexpr std::uint32_t max_texture_size = 1024;

// A texture as its texture control word (TCW) and TSP word describe it.
struct TextureInfo {
    std::uint32_t address = 0;  // byte offset in video memory
    std::uint32_t width = 8;
    std::uint32_t height = 8;
    std::uint32_t format = texture_1555;
    bool twiddled = true;
    bool vq = false;
    bool mipmapped = false;
    bool stride_select = false;
    std::uint32_t palette_base = 0;  // first entry of the texture's palette

    // Video-memory bytes the texture occupies, mip levels and VQ codebook included.
    std::uint32_t vram_size() const;
};

// Fills `info` from the texture words; `stride` is FrameParams::stride. False for the reserved
// format and for widths above 1024.
bool decode_texture_words(std::uint32_t tcw, std::uint32_t tsp, std::uint32_t stride,
                          TextureInfo& info);

// The format's name as reports print it: "1555", "565", ... "reserved".
const char* pixel_format_name(std::uint32_t format);

// "16x8 4444 twiddled at 0x000800", with " vq" and " mipmapped" where they apply.
std::string describe_texture(const TextureInfo& info);

// The factor a stride texture's U coordinates are scaled by: its power-of-two U size over the
// stride; 1 for every other texture.
float stride_u_scale(std::uint32_t tcw, std::uint32_t tsp, std::uint32_t stride);

// Byte offset from `address` (past the codebook for VQ) at which the level of info.width
// begins in a mipmapped texture; 0 without mipmaps.
std::uint32_t mip_level_offset(const TextureInfo& info);

// Palette RAM (1024 words) in the palette format (PAL_RAM_CTRL bits 1-0) to 1024 RGBA words.
void convert_palette(const std::uint32_t* palette_ram, std::uint32_t palette_format,
                     std::uint32_t* rgba);

// Decodes one level of width x height RGBA pixels (red in bits 7-0). `palette` is the converted
// 1024-entry palette, needed by palette formats only. A texture whose data does not fit in
// video memory gives false and an all-zero image of its full size.
bool decode_texture(const TextureInfo& info, const std::uint8_t* vram, std::uint64_t vram_size,
                    const std::uint32_t* palette, std::vector<std::uint32_t>& pixels);

// 16-bit texels in row order to RGBA for the 16-bit formats; other formats give transparent
// black.
void convert_texels(std::uint32_t format, const std::uint16_t* texels, std::uint32_t width,
                    std::uint32_t height, std::uint32_t* rgba);

}  // namespace korvid::render
