#pragma once

// Writes textures into a video-memory image the way the console lays them out, for tests of
// the decoder and of the renderer. Twiddled positions come from a bit-by-bit interleave of the
// coordinates, independent of the decoder's tables.

#include <cstdint>
#include <vector>

namespace korvid::test {

// Index of texel (x, y) in a twiddled width x height texture (powers of two): from bit 0 up,
// one bit of y then one of x while both have bits, then the longer side's remaining bits.
inline std::uint32_t twiddled_index(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                    std::uint32_t height) {
    unsigned x_bits = 0, y_bits = 0;
    while ((1u << x_bits) < width) ++x_bits;
    while ((1u << y_bits) < height) ++y_bits;
    std::uint32_t index = 0;
    unsigned position = 0;
    for (unsigned bit = 0; bit < x_bits || bit < y_bits; ++bit) {
        if (bit < y_bits) index |= ((y >> bit) & 1u) << position++;
        if (bit < x_bits) index |= ((x >> bit) & 1u) << position++;
    }
    return index;
}

// Texel number of (x, y) in memory order.
inline std::uint32_t texel_position(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                    std::uint32_t height, bool twiddled) {
    return twiddled ? twiddled_index(x, y, width, height) : y * width + x;
}

inline void put16(std::vector<std::uint8_t>& vram, std::uint64_t offset, std::uint16_t value) {
    vram.at(offset) = static_cast<std::uint8_t>(value);
    vram.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

inline void put32(std::vector<std::uint8_t>& vram, std::uint64_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) vram.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// width x height 16-bit texels given row by row.
inline void write_texels16(std::vector<std::uint8_t>& vram, std::uint32_t address,
                           std::uint32_t width, std::uint32_t height, bool twiddled,
                           const std::vector<std::uint16_t>& texels) {
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            put16(vram, address + 2ull * texel_position(x, y, width, height, twiddled),
                  texels.at(std::size_t(y) * width + x));
        }
    }
}

// 8-bit palette indices given row by row.
inline void write_pal8(std::vector<std::uint8_t>& vram, std::uint32_t address, std::uint32_t width,
                       std::uint32_t height, bool twiddled,
                       const std::vector<std::uint8_t>& indices) {
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            vram.at(address + texel_position(x, y, width, height, twiddled)) =
                indices.at(std::size_t(y) * width + x);
        }
    }
}

// 4-bit palette indices given row by row: even texel numbers in the low nibble.
inline void write_pal4(std::vector<std::uint8_t>& vram, std::uint32_t address, std::uint32_t width,
                       std::uint32_t height, bool twiddled,
                       const std::vector<std::uint8_t>& indices) {
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t n = texel_position(x, y, width, height, twiddled);
            std::uint8_t& byte = vram.at(address + n / 2);
            const std::uint8_t value = indices.at(std::size_t(y) * width + x) & 15;
            byte = (n & 1) ? static_cast<std::uint8_t>((byte & 0x0F) | value << 4)
                           : static_cast<std::uint8_t>((byte & 0xF0) | value);
        }
    }
}

// Texel colours in the 16-bit formats.
inline std::uint16_t texel_565(unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}
inline std::uint16_t texel_1555(unsigned a, unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint16_t>((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 |
                                      (b >> 3));
}
inline std::uint16_t texel_4444(unsigned a, unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
}

}  // namespace korvid::test
