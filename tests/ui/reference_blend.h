#pragma once

// The CPU renderer's pixel rules written plainly, for tests to compare the renderer with:
// pixels are premultiplied R, G, B, A bytes with red in the lowest byte.

#include <algorithm>
#include <cstdint>

namespace lanterix::frontend::test {

inline uint32_t channel(uint32_t pixel, int c) {
    return (pixel >> (8 * c)) & 0xff;
}

// min(255, (d x (255 - A) + 127) / 255 + s) for each channel, A = 255 giving s and s = 0 (the
// whole pixel) giving d.
inline uint32_t over(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 255) return s;
    if (s == 0) return d;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= std::min(255u, (channel(d, c) * (255 - a) + 127) / 255 + channel(s, c)) << (8 * c);
    return out;
}

// A texel modulated by a colour: (t x c + 127) / 255 for each channel, alpha included.
inline uint32_t modulated(uint32_t t, uint32_t colour) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) out |= (channel(t, c) * channel(colour, c) + 127) / 255 << (8 * c);
    return out;
}

}  // namespace lanterix::frontend::test
