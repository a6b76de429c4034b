/*
 * Encodes 32-bit RGBA words as a PNG file in memory and can write the result to disk. For each
 * row, encode tries all five filters, keeps the one with the lowest filter_score and appends it
 * behind its type byte; the filtered rows are then compressed together into one IDAT chunk. The
 * SSE2 paths must give exactly the same bytes and scores as the scalar loops, which handle the
 * tails and other targets. Allocation failures are caught in png_encode_rgba, so callers get false
 * and an empty buffer.
 */
#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// The Microsoft compiler does not define __SSE2__ for x64, where SSE2 is always present, so its
// own platform macro is tested as well.
#define KORVID_PNG_SSE2 1
#endif

#include "console/host/checked_file.h"
#include "png/checksum.h"
#include "png/filter.h"
#include "png/png.h"
#include "png/zlib_stream.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kBytesPerPixel = 4;

#ifdef KORVID_PNG_SSE2
// The Paeth filter eight bytes at a time from byte 4 on; returns the first byte not done.
size_t paeth_filter_sse2(const uint8_t* cur, const uint8_t* prev, uint8_t* out, size_t length) {
    const __m128i zero = _mm_setzero_si128();
    auto load8 = [&](const uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    size_t i = kBytesPerPixel;
    for (; i + 8 <= length; i += 8) {
        const __m128i a = load8(cur + i - kBytesPerPixel);
        const __m128i b = load8(prev + i);
        const __m128i c = load8(prev + i - kBytesPerPixel);
        const __m128i bc = _mm_sub_epi16(b, c);
        const __m128i ac = _mm_sub_epi16(a, c);
        // The predictor's estimate is a + b - c, so its distance from a is |b - c|, from b is |a -
        // c|, and from c is |(b - c) + (a - c)|. Sixteen-bit lanes are needed because these reach
        // 510.
        const __m128i pa = abs16(bc);
        const __m128i pb = abs16(ac);
        const __m128i pc = abs16(_mm_add_epi16(bc, ac));
        // Strict comparisons keep the tie order of paeth_predictor: a wins when it is no farther
        // than both others, then b when it is no farther than c.
        const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i not_b = _mm_cmpgt_epi16(pb, pc);
        const __m128i b_or_c = _mm_or_si128(_mm_andnot_si128(not_b, b), _mm_and_si128(not_b, c));
        const __m128i pred = _mm_or_si128(_mm_andnot_si128(not_a, a), _mm_and_si128(not_a, b_or_c));
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cur + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_sub_epi8(x, _mm_packus_epi16(pred, zero)));
    }
    return i;
}
#endif

// Filters `cur` with the given type into `out`; the previous row is `prev`.
void filter_row(unsigned type, const uint8_t* cur, const uint8_t* prev, uint8_t* out,
                size_t length) {
    // An empty row may come with null pointers, which memcpy must not be given even for zero
    // bytes.
    if (length == 0) return;
    const size_t bpp = kBytesPerPixel;
    const size_t head = std::min(bpp, length);
    switch (type) {
        case kFilterNone:
            std::memcpy(out, cur, length);
            break;
        case kFilterSub:
            std::memcpy(out, cur, head);
            for (size_t i = bpp; i < length; ++i) out[i] = uint8_t(cur[i] - cur[i - bpp]);
            break;
        case kFilterUp:
            for (size_t i = 0; i < length; ++i) out[i] = uint8_t(cur[i] - prev[i]);
            break;
        case kFilterAverage:
            for (size_t i = 0; i < head; ++i) out[i] = uint8_t(cur[i] - prev[i] / 2);
            for (size_t i = bpp; i < length; ++i)
                out[i] = uint8_t(cur[i] - (unsigned(cur[i - bpp]) + prev[i]) / 2);
            break;
        default: {
            // The first pixel has no left neighbours. With left and upper left taken as 0, the
            // Paeth predictor always yields the byte above, so a plain subtraction is enough.
            for (size_t i = 0; i < head; ++i) out[i] = uint8_t(cur[i] - prev[i]);
            size_t i = bpp;
#ifdef KORVID_PNG_SSE2
            i = paeth_filter_sse2(cur, prev, out, length);
#endif
            for (; i < length; ++i)
                out[i] = uint8_t(cur[i] - paeth_predictor(cur[i - bpp], prev[i], prev[i - bpp]));
            break;
        }
    }
}

// Sum of the bytes' magnitudes read as signed 8-bit values.
uint64_t filter_score(const uint8_t* bytes, size_t length) {
    uint64_t score = 0;
    size_t i = 0;
#ifdef KORVID_PNG_SSE2
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (; i + 16 <= length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i negative = _mm_cmpgt_epi8(zero, v);
        // Where the mask is all ones, the xor and subtraction negate the byte. -128 becomes 0x80,
        // which the unsigned sum below counts as 128, just as the scalar loop does.
        const __m128i magnitude = _mm_sub_epi8(_mm_xor_si128(v, negative), negative);
        sums = _mm_add_epi64(sums, _mm_sad_epu8(magnitude, zero));
    }
    alignas(16) uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
    score = lanes[0] + lanes[1];
#endif
    for (; i < length; ++i) score += uint64_t(std::abs(int(int8_t(bytes[i]))));
    return score;
}

}  // namespace

void put_be32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void png_write_chunk(std::vector<uint8_t>& out, const char type[4],
                     const std::vector<uint8_t>& data) {
    put_be32(out, uint32_t(data.size()));
    // Taken after the length field, because a chunk's CRC covers its type and data but not its
    // length. `data` must not be the same vector as `out`, which grows while it is being copied.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, png_crc32(out.data() + start, out.size() - start));
}

namespace {

std::vector<uint8_t> encode(const uint32_t* rgba, uint32_t width, uint32_t height) {
    const size_t stride = size_t(width) * kBytesPerPixel;
    std::vector<uint8_t> filtered;
    filtered.reserve(size_t(height) * (stride + 1));
    std::vector<uint8_t> prev(stride, 0), cur(stride), candidate(stride), best(stride);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* words = rgba + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t w = words[x];
            // Shifts fix the byte order as R, G, B, A on every host; 0xFF030201 becomes 01 02 03
            // FF.
            cur[4 * x] = uint8_t(w);
            cur[4 * x + 1] = uint8_t(w >> 8);
            cur[4 * x + 2] = uint8_t(w >> 16);
            cur[4 * x + 3] = uint8_t(w >> 24);
        }
        unsigned best_type = kFilterNone;
        filter_row(kFilterNone, cur.data(), prev.data(), best.data(), stride);
        uint64_t best_score = filter_score(best.data(), stride);
        for (unsigned type = kFilterSub; type <= kFilterPaeth; ++type) {
            filter_row(type, cur.data(), prev.data(), candidate.data(), stride);
            const uint64_t score = filter_score(candidate.data(), stride);
            // A tie keeps the lower filter type. Swapping saves a copy, and the loser left in
            // candidate is overwritten by the next filter.
            if (score < best_score) {
                best_score = score;
                best_type = type;
                best.swap(candidate);
            }
        }
        filtered.push_back(uint8_t(best_type));
        filtered.insert(filtered.end(), best.begin(), best.end());
        // Filters need the unfiltered bytes of the row above, so the raw row is kept, not `best`.
        // The old buffer now in cur is refilled completely for the next row.
        prev.swap(cur);
    }

    std::vector<uint8_t> file(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    put_be32(header, width);
    put_be32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, method 0, no interlace
    png_write_chunk(file, "IHDR", header);
    std::vector<uint8_t> compressed = zlib_compress(filtered.data(), filtered.size());
    filtered = {};
    // The two remaining chunks each add 12 bytes of length, type and CRC around their data, which
    // makes 24.
    file.reserve(file.size() + compressed.size() + 24);
    png_write_chunk(file, "IDAT", compressed);
    png_write_chunk(file, "IEND", {});
    return file;
}

}  // namespace

// `out` is cleared first and again after a failed allocation, so a false return never leaves
// partial data in it. `error` may be null.
bool png_encode_rgba(const uint32_t* rgba, uint32_t width, uint32_t height,
                     std::vector<uint8_t>& out, std::string* error) {
    out.clear();
    if (width > png_max_dimension || height > png_max_dimension) {
        if (error) *error = "png: unsupported dimensions";
        return false;
    }
    try {
        out = encode(rgba, width, height);
    } catch (const std::bad_alloc&) {
        out.clear();
        if (error) *error = "png: out of memory";
        return false;
    }
    return true;
}

// Drops the reason for a failure; an empty vector is the only sign of one.
std::vector<uint8_t> png_encode_rgba(const uint32_t* rgba, uint32_t width, uint32_t height) {
    std::vector<uint8_t> file;
    png_encode_rgba(rgba, width, height, file, nullptr);
    return file;
}

bool png_write_rgba(const std::filesystem::path& path, const uint32_t* rgba, uint32_t width,
                    uint32_t height, std::string* error) {
    std::vector<uint8_t> bytes;
    // Encoding finishes before the path is touched, so an image that cannot be encoded leaves an
    // existing file alone.
    if (!png_encode_rgba(rgba, width, height, bytes, error)) return false;
    std::string reason;
    try {
        // Exceptions derived from std::exception are turned into the same false result as a
        // reported write error, with their text as the reason.
        if (korvid::host::write_file_checked(path, bytes.data(), bytes.size(), reason)) return true;
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (error) *error = "png: " + reason;
    return false;
}
