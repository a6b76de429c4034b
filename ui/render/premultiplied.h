#pragma once

// Premultiplied "over" on packed pixels, red in the lowest byte: every channel becomes
// min(255, (d x (255 - A) + 127) / 255 + s). With A = 255 that is s and with s = 0 it is d, so
// the rule's two shortcuts need no test of their own.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lanterix::frontend {

// One pixel, two channels at once in 16-bit lanes.
inline uint32_t blend_over(uint32_t d, uint32_t s) {
    uint32_t inv = 255 - (s >> 24);
    auto lanes = [inv](uint32_t dl, uint32_t sl) {
        uint32_t t = dl * inv + 0x007f007fu;
        // (t + 1 + t / 256) / 256 is t / 255 rounded down for every t below 65535.
        uint32_t q = ((t + 0x00010001u + ((t >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
        uint32_t sum = q + sl;
        uint32_t over = (sum & 0x01000100u) >> 8;
        return (sum | (over * 0xffu)) & 0x00ff00ffu;
    };
    uint32_t rb = lanes(d & 0x00ff00ffu, s & 0x00ff00ffu);
    uint32_t ga = lanes((d >> 8) & 0x00ff00ffu, (s >> 8) & 0x00ff00ffu);
    return rb | ga << 8;
}

// The blocks below work on the sixteen bytes of four pixels in fixed-length loops of 16-bit
// lanes, which the compiler turns into vector code.

// (a x b + 127) / 255: with m = a x b + 128, (m + m / 256) / 256 is that for every two bytes,
// and no step leaves 16 bits (m + m / 256 stays below 65408).
inline uint16_t scale_255(uint8_t a, uint8_t b) {
    uint16_t m = uint16_t(a * b + 128);
    return uint16_t(uint16_t(m + (m >> 8)) >> 8);
}

// min(255, sum) for a sum of two bytes, as a saturating subtraction.
inline uint8_t clamp_255(uint16_t sum) {
    uint16_t over = sum > 255 ? uint16_t(sum - 255) : 0;
    return uint8_t(sum - over);
}

// "Over" for four pixels: `inv` holds 255 - A of each source pixel in all four of its bytes.
inline void over_block(uint8_t d[16], const uint8_t s[16], const uint8_t inv[16]) {
    for (int i = 0; i < 16; ++i) d[i] = clamp_255(uint16_t(scale_255(d[i], inv[i]) + s[i]));
}

// Four texels modulated by one colour (its bytes repeated four times), every channel becoming
// (t x c + 127) / 255, and blended over four pixels.
inline void texel_block(uint8_t d[16], const uint8_t t[16], const uint8_t colour[16]) {
    uint8_t s[16], inv[16];
    for (int i = 0; i < 16; ++i) s[i] = uint8_t(scale_255(t[i], colour[i]));
    uint32_t alpha[4];
    std::memcpy(alpha, s, sizeof(alpha));
    for (uint32_t& a : alpha) a = (255 - (a >> 24)) * 0x01010101u;
    std::memcpy(inv, alpha, sizeof(inv));
    over_block(d, s, inv);
}

// A colour's bytes repeated over four pixels.
inline void repeat_colour(uint8_t out[16], uint32_t colour) {
    const uint32_t pixels[4] = {colour, colour, colour, colour};
    std::memcpy(out, pixels, sizeof(pixels));
}

// The first `count` of four pixels as sixteen bytes, the rest zero, and back.
inline void load_partial(uint8_t out[16], const uint32_t* pixels, size_t count) {
    std::memset(out, 0, 16);
    for (size_t i = 0; i < count; ++i) std::memcpy(out + i * 4, pixels + i, 4);
}
inline void store_partial(uint32_t* pixels, const uint8_t in[16], size_t count) {
    for (size_t i = 0; i < count; ++i) std::memcpy(pixels + i, in + i * 4, 4);
}

// One colour over a span of pixels. Shades mostly lie over large areas of one colour, so a
// block of four pixels equal to the block before reuses its result.
inline void blend_span(uint32_t* pixels, size_t count, uint32_t colour) {
    uint8_t source[16], inv[16], out[16];
    repeat_colour(source, colour);
    std::memset(inv, int(255 - (colour >> 24)), sizeof(inv));
    // The cache starts with a block that cannot match the first one.
    uint64_t last_low = 0, last_high = 0;
    if (count >= 4) {
        std::memcpy(&last_low, pixels, 8);
        last_low = ~last_low;
    }
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t low, high;
        std::memcpy(&low, pixels + i, 8);
        std::memcpy(&high, pixels + i + 2, 8);
        if (low != last_low || high != last_high) {
            last_low = low;
            last_high = high;
            std::memcpy(out, pixels + i, sizeof(out));
            over_block(out, source, inv);
        }
        std::memcpy(pixels + i, out, sizeof(out));
    }
    if (i < count) {
        uint8_t tail[16];
        load_partial(tail, pixels + i, count - i);
        over_block(tail, source, inv);
        store_partial(pixels + i, tail, count - i);
    }
}

// texels[i] modulated by one colour and blended over pixels[i], for i below count.
inline void blend_texels(uint32_t* pixels, const uint32_t* texels, size_t count, uint32_t colour) {
    uint8_t repeated[16], d[16], t[16];
    repeat_colour(repeated, colour);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        std::memcpy(d, pixels + i, sizeof(d));
        std::memcpy(t, texels + i, sizeof(t));
        texel_block(d, t, repeated);
        std::memcpy(pixels + i, d, sizeof(d));
    }
    if (i < count) {
        load_partial(d, pixels + i, count - i);
        load_partial(t, texels + i, count - i);
        texel_block(d, t, repeated);
        store_partial(pixels + i, d, count - i);
    }
}

}  // namespace lanterix::frontend
