/*
 * Computes a SHA-1 digest in one call over a buffer in memory. sha1_hex passes the full 64-byte
 * blocks to compress, then builds the padded tail and passes that on as well. compress adds each
 * block's result into the five state words, so blocks must go in order, and those words become the
 * text.
 */
#include "app/sha1.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// n must be from 1 to 31, since n = 0 would shift right by 32, which is undefined. The callers
// pass 1, 5 and 30.
uint32_t rotl(uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}

void compress(uint32_t state[5], const uint8_t block[64]) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        // Joining the bytes by shifts, highest first, gives the same words on any host byte order.
        w[i] = (uint32_t(block[i * 4]) << 24) | (uint32_t(block[i * 4 + 1]) << 16) |
               (uint32_t(block[i * 4 + 2]) << 8) | uint32_t(block[i * 4 + 3]);
    }
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

std::string sha1_hex(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    // Whole blocks straight from the input; the padded tail is built block by block.
    const size_t whole = size / 64;
    for (size_t i = 0; i < whole; ++i) compress(state, bytes + i * 64);
    // Leaves room for the 0x80 byte and the 8-byte length: size 55 gives 64, but size 56 gives
    // 128.
    const size_t padded = ((size + 8) & ~size_t(63)) + 64;
    const uint64_t bits = uint64_t(size) * 8;
    for (size_t offset = whole * 64; offset < padded; offset += 64) {
        uint8_t block[64];
        for (size_t j = 0; j < 64; ++j) {
            const size_t at = offset + j;
            if (at < size) {
                block[j] = bytes[at];
            } else if (at == size) {
                block[j] = 0x80;
            } else if (at >= padded - 8) {
                // The bit count goes highest byte first: the shift is 56 at padded - 8 and 0 at
                // padded - 1.
                block[j] = uint8_t(bits >> (8 * (padded - 1 - at)));
            } else {
                block[j] = 0;
            }
        }
        compress(state, block);
    }
    char text[41];
    // Each call's terminator is overwritten by the next call's first digit; the last one lands in
    // text[40].
    for (int i = 0; i < 5; ++i) std::snprintf(text + i * 8, 9, "%08x", state[i]);
    return std::string(text, 40);
}
