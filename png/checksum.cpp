#include "png/checksum.h"

#include <array>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KORVID_PNG_SSE2 1
#endif

namespace {

// Largest run for which the second Adler sum cannot overflow 32 bits before it is reduced.
constexpr size_t kAdlerRun = 5552;
constexpr uint32_t kAdlerModulus = 65521;

// tables[0] is the byte-at-a-time CRC table; tables[k][x] is the CRC of byte x followed by k
// zero bytes, so that eight bytes are folded into the CRC with eight independent lookups.
constexpr std::array<std::array<uint32_t, 256>, 8> make_crc_tables() {
    std::array<std::array<uint32_t, 256>, 8> tables{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (size_t k = 1; k < 8; ++k) {
        for (uint32_t n = 0; n < 256; ++n) {
            const uint32_t previous = tables[k - 1][n];
            tables[k][n] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr std::array<std::array<uint32_t, 256>, 8> kCrcTables = make_crc_tables();

#ifdef KORVID_PNG_SSE2
// Adds 16-byte blocks of one run to the sums: s1 gains the bytes, s2 gains 16 x s1 per block
// plus each byte weighted by its distance from the block's end.
size_t adler_blocks(const uint8_t* data, size_t run, uint32_t& a, uint32_t& b) {
    const size_t blocks = run / 16;
    if (blocks == 0) return 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights_lo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weights_hi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i s1 = zero, previous = zero, s2 = zero;
    for (size_t k = 0; k < blocks; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
        previous = _mm_add_epi32(previous, s1);
        s1 = _mm_add_epi32(s1, _mm_sad_epu8(v, zero));
        s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights_lo));
        s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights_hi));
    }
    auto sum = [](__m128i v) {
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
        return uint64_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
    };
    const uint64_t bytes = blocks * 16;
    const uint64_t b64 = b + bytes * a + 16 * sum(previous) + sum(s2);
    a = uint32_t((a + sum(s1)) % kAdlerModulus);
    b = uint32_t(b64 % kAdlerModulus);
    return bytes;
}
#endif

}  // namespace

uint32_t zlib_adler32(const uint8_t* data, size_t size, uint32_t adler) {
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    while (size > 0) {
        size_t run = size < kAdlerRun ? size : kAdlerRun;
        size -= run;
#ifdef KORVID_PNG_SSE2
        const size_t done = adler_blocks(data, run, a, b);
        data += done;
        run -= done;
#endif
        while (run >= 16) {
            for (int i = 0; i < 16; ++i) {
                a += data[i];
                b += a;
            }
            data += 16;
            run -= 16;
        }
        while (run-- > 0) {
            a += *data++;
            b += a;
        }
        a %= kAdlerModulus;
        b %= kAdlerModulus;
    }
    return (b << 16) | a;
}

uint32_t png_crc32(const uint8_t* data, size_t size, uint32_t crc) {
    const auto& t = kCrcTables;
    uint32_t c = ~crc;
    for (; size >= 8; size -= 8, data += 8) {
        const uint32_t low = c ^ (uint32_t(data[0]) | uint32_t(data[1]) << 8 |
                                  uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
        c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
            t[4][low >> 24] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    }
    for (; size > 0; --size, ++data) c = t[0][(c ^ *data) & 0xFF] ^ (c >> 8);
    return ~c;
}
