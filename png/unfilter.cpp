/*
 * Restores filtered PNG rows in place by adding back, modulo 256, a prediction made from
 * neighbouring bytes. The entry point rejects unknown filters, then picks a loop by pixel size:
 * templates for one to three bytes, whole words for four, a general loop for the rest. Loops run
 * left to right because the left neighbour must already be restored; the row above must be
 * restored too, so an image is processed top to bottom.
 */
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "png/filter.h"
#include "png/png.h"

namespace {

// The first pixel has no left neighbours. With left and upper left at 0 the Paeth prediction
// equals the byte above, so the first loop adds that directly and nothing before the row is read.
template <unsigned Bpp>
void unfilter_paeth_scalar(uint8_t* row, const uint8_t* prev, size_t length) {
    for (size_t i = 0; i < Bpp && i < length; ++i) row[i] = uint8_t(row[i] + prev[i]);
    for (size_t i = Bpp; i < length; ++i)
        row[i] = uint8_t(row[i] + paeth_predictor(row[i - Bpp], prev[i], prev[i - Bpp]));
}

template <unsigned Bpp>
void unfilter_bytes(unsigned filter, uint8_t* row, const uint8_t* prev, size_t length) {
    switch (filter) {
        case kFilterSub:
            for (size_t i = Bpp; i < length; ++i) row[i] = uint8_t(row[i] + row[i - Bpp]);
            break;
        case kFilterUp:
            for (size_t i = 0; i < length; ++i) row[i] = uint8_t(row[i] + prev[i]);
            break;
        case kFilterAverage:
            for (size_t i = 0; i < Bpp && i < length; ++i) row[i] = uint8_t(row[i] + prev[i] / 2);
            // The sum is formed as unsigned to keep its ninth bit: 200 and 100 average to 150,
            // where a sum cut to a byte would give 22.
            for (size_t i = Bpp; i < length; ++i)
                row[i] = uint8_t(row[i] + (unsigned(row[i - Bpp]) + prev[i]) / 2);
            break;
        case kFilterPaeth:
            unfilter_paeth_scalar<Bpp>(row, prev, length);
            break;
        default:
            break;
    }
}

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Four byte lanes added without carries between them.
uint32_t add_bytes(uint32_t x, uint32_t y) {
    // Bit 7 stays out of the addition so no lane overflows, then is merged by XOR: 0xFF + 0x02
    // gives 0x81 from the low bits, and flipping bit 7 leaves 0x01.
    return ((x & 0x7F7F7F7Fu) + (y & 0x7F7F7F7Fu)) ^ ((x ^ y) & 0x80808080u);
}

// Four byte lanes of (x + y) / 2 on the 9-bit sums.
uint32_t average_bytes(uint32_t x, uint32_t y) {
    // The mask drops each lane's lowest bit, which the shift would otherwise push into the lane
    // below. For 200 and 101 this is 64 + 86 = 150.
    return (x & y) + (((x ^ y) & 0xFEFEFEFEu) >> 1);
}

// Four-byte pixels are unfiltered a whole pixel at a time: textures and screenshots are RGBA.
void unfilter_pixels4(unsigned filter, uint8_t* row, const uint8_t* prev, size_t length) {
    // The word loops would skip a partial last pixel, so such a row takes the byte path.
    if (length % 4 != 0) return unfilter_bytes<4>(filter, row, prev, length);
    const size_t pixels = length / 4;
    switch (filter) {
        case kFilterSub: {
            uint32_t left = 0;
            for (size_t p = 0; p < pixels; ++p) {
                left = add_bytes(load32(row + 4 * p), left);
                store32(row + 4 * p, left);
            }
            break;
        }
        case kFilterUp:
            for (size_t i = 0; i < length; ++i) row[i] = uint8_t(row[i] + prev[i]);
            break;
        case kFilterAverage: {
            uint32_t left = 0;
            for (size_t p = 0; p < pixels; ++p) {
                left = add_bytes(load32(row + 4 * p), average_bytes(left, load32(prev + 4 * p)));
                store32(row + 4 * p, left);
            }
            break;
        }
        case kFilterPaeth: {
#if defined(__SSE2__) || defined(_M_X64)
            const __m128i zero = _mm_setzero_si128();
            // Lanes are widened to 16 bits because the differences below span -255 to 255 and
            // their sum twice that.
            auto widen = [&](uint32_t v) {
                return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), zero);
            };
            auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
            __m128i a = zero, c = zero;
            for (size_t p = 0; p < pixels; ++p) {
                const __m128i b = widen(load32(prev + 4 * p));
                // With p = a + b - c, the distances from p to a, b and c reduce to |b - c|, |a -
                // c| and |(b - c) + (a - c)|.
                const __m128i bc = _mm_sub_epi16(b, c);
                const __m128i ac = _mm_sub_epi16(a, c);
                const __m128i pa = abs16(bc);
                const __m128i pb = abs16(ac);
                const __m128i pc = abs16(_mm_add_epi16(bc, ac));
                // Strict comparisons keep the PNG tie order a, b, c. For a = 50, b = 60, c = 55
                // the distances are 5, 5 and 0, so both masks are set and c wins.
                const __m128i not_a =
                    _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
                const __m128i not_b = _mm_cmpgt_epi16(pb, pc);
                const __m128i b_or_c =
                    _mm_or_si128(_mm_andnot_si128(not_b, b), _mm_and_si128(not_b, c));
                const __m128i pred =
                    _mm_or_si128(_mm_andnot_si128(not_a, a), _mm_and_si128(not_a, b_or_c));
                const __m128i sum = _mm_add_epi8(_mm_packus_epi16(pred, zero),
                                                 _mm_cvtsi32_si128(int(load32(row + 4 * p))));
                store32(row + 4 * p, uint32_t(_mm_cvtsi128_si32(sum)));
                // The next left neighbour is the restored pixel, not the filtered one read from
                // the row.
                a = _mm_unpacklo_epi8(sum, zero);
                c = b;
            }
#else
            unfilter_paeth_scalar<4>(row, prev, length);
#endif
            break;
        }
        default:
            break;
    }
}

}  // namespace

bool png_unfilter_row(unsigned filter, uint8_t* row, const uint8_t* previous, size_t length,
                      unsigned bytes_per_pixel) {
    if (filter > kFilterPaeth) return false;
    switch (bytes_per_pixel) {
        case 1:
            unfilter_bytes<1>(filter, row, previous, length);
            break;
        case 2:
            unfilter_bytes<2>(filter, row, previous, length);
            break;
        case 3:
            unfilter_bytes<3>(filter, row, previous, length);
            break;
        case 4:
            unfilter_pixels4(filter, row, previous, length);
            break;
        default: {
            const size_t bpp = bytes_per_pixel;
            // This path reads the previous row for every filter, even 0, so it must hold `length`
            // bytes.
            for (size_t i = 0; i < length; ++i) {
                unsigned left = i >= bpp ? row[i - bpp] : 0;
                unsigned upper_left = i >= bpp ? previous[i - bpp] : 0;
                unsigned up = previous[i];
                unsigned add = 0;
                if (filter == kFilterSub) add = left;
                if (filter == kFilterUp) add = up;
                if (filter == kFilterAverage) add = (left + up) / 2;
                if (filter == kFilterPaeth) add = paeth_predictor(left, up, upper_left);
                row[i] = uint8_t(row[i] + add);
            }
            break;
        }
    }
    return true;
}
