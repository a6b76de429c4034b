#pragma once

// Premultiplied "over" on packed pixels, red in the lowest byte: every channel becomes
// min(255, (d x (255 - A) + 127) / 255 + s). Two channels are worked at once in 16-bit lanes.

#include <cstdint>

namespace lanterix::frontend {

inline uint32_t blend_over(uint32_t d, uint32_t s) {
    uint32_t inv = 255 - (s >> 24);
    auto lanes = [inv](uint32_t dl, uint32_t sl) {
        uint32_t t = dl * inv + 0x007f007fu;
        // (t + 1 + t / 256) / 256 is t / 255 rounded down for every t below 65536.
        uint32_t q = ((t + 0x00010001u + ((t >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
        uint32_t sum = q + sl;
        uint32_t over = (sum & 0x01000100u) >> 8;
        return (sum | (over * 0xffu)) & 0x00ff00ffu;
    };
    uint32_t rb = lanes(d & 0x00ff00ffu, s & 0x00ff00ffu);
    uint32_t ga = lanes((d >> 8) & 0x00ff00ffu, (s >> 8) & 0x00ff00ffu);
    return rb | ga << 8;
}

}  // namespace lanterix::frontend
