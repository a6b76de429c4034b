/*
 * Reads bit fields and decodes Huffman symbols for CHD data. A Huffman object must first import a
 * tree, which fills the code lengths from the bitstream and has build turn them into a lookup
 * table; decode then finds each symbol with a single table access. Reading past the end yields
 * zero bits instead of an error, so callers have to test overflowed on the BitReader they share
 * with the decoder.
 */
#include "console/disc/chd_huffman.h"

#include <algorithm>

namespace korvid::gdrom::chd {

uint32_t BitReader::peek(int bits) {
    if (bits == 0) return 0;
    uint32_t v = 0;
    uint64_t p = pos_;
    for (int i = 0; i < bits;) {
        uint64_t byte = p >> 3;
        int bit = int(p & 7);
        // Takes what is left of the current byte or what is still wanted, whichever is less. Four
        // bits from position 6 come as two from byte 0 and two from byte 1.
        int take = 8 - bit < bits - i ? 8 - bit : bits - i;
        uint32_t b = byte < size_ ? data_[byte] : 0;
        v = v << take | ((b >> (8 - bit - take)) & ((1u << take) - 1));
        i += take;
        p += uint64_t(take);
    }
    return v;
}

Huffman::Huffman(int num_codes, int max_bits)
    : num_codes_(num_codes),
      max_bits_(max_bits),
      lengths_(size_t(num_codes), 0),
      lookup_(size_t(1) << max_bits, -1) {}

bool Huffman::import_tree_rle(BitReader& bits) {
    clear();
    const int width = max_bits_ >= 16 ? 5 : max_bits_ >= 8 ? 4 : 3;
    for (int cur = 0; cur < num_codes_;) {
        int len = int(bits.read(width));
        // The value 1 is an escape: 1 1 stands for a single length of 1, and 1 followed by another
        // length and a count n repeats that length n + 3 times. So 1 0 2 gives five symbols
        // without a code.
        if (len != 1) {
            lengths_[size_t(cur++)] = uint8_t(len);
            continue;
        }
        len = int(bits.read(width));
        if (len == 1) {
            lengths_[size_t(cur++)] = 1;
            continue;
        }
        int repeat = int(bits.read(width)) + 3;
        // A run must end within the symbol table; without this test it would write past lengths_.
        if (cur + repeat > num_codes_) return false;
        while (repeat--) lengths_[size_t(cur++)] = uint8_t(len);
    }
    return build();
}

bool Huffman::import_tree_huffman(BitReader& bits) {
    clear();
    // Small symbol 0's length, then a count of small symbols after it without a code, then
    // 3-bit lengths up to the first 7, which means "no code" and ends the list.
    Huffman small(24, 6);
    small.lengths_[0] = uint8_t(bits.read(3));
    const int first_listed = int(bits.read(3)) + 1;
    bool ended = false;
    for (int i = first_listed; i < 24 && !ended; ++i) {
        const uint32_t len = bits.read(3);
        ended = len == 7;
        small.lengths_[size_t(i)] = ended ? 0 : uint8_t(len);
    }
    if (!small.build()) return false;
    // Small symbol v > 0 is the length v - 1; 0 repeats the previous length 2-8 times, or
    // 9-264 times with an 8-bit extension.
    uint8_t last = 0;
    for (int cur = 0; cur < num_codes_;) {
        const int v = small.decode(bits);
        // The overflow test stops a stream that has run out, whose zero bits could otherwise go on
        // decoding as valid symbols.
        if (v < 0 || bits.overflowed()) return false;
        if (v != 0) {
            last = uint8_t(v - 1);
            lengths_[size_t(cur++)] = last;
            continue;
        }
        int repeat = int(bits.read(3)) + 2;
        if (repeat == 9) repeat += int(bits.read(8));
        if (cur + repeat > num_codes_) return false;
        while (repeat--) lengths_[size_t(cur++)] = last;
    }
    return !bits.overflowed() && build();
}

void Huffman::clear() {
    std::fill(lengths_.begin(), lengths_.end(), uint8_t(0));
    // An incomplete code leaves slots unassigned, so entries of an earlier tree must not survive.
    std::fill(lookup_.begin(), lookup_.end(), int16_t(-1));
}

bool Huffman::build() {
    // Canonical codes in the order chdman assigns them: the longest codes get the lowest values.
    uint32_t histogram[33] = {};
    for (uint8_t len : lengths_) {
        if (len > max_bits_) return false;
        histogram[len]++;
    }
    uint32_t start = 0;
    for (int len = 32; len > 0; --len) {
        // Codes of one length pair up into prefixes one bit shorter, so their end must be even
        // except at length 1. Lengths 1, 2, 2 give codes 1, 00 and 01.
        uint32_t next = (start + histogram[len]) >> 1;
        if (len != 1 && next * 2 != start + histogram[len]) return false;
        histogram[len] = start;
        start = next;
    }
    for (int sym = 0; sym < num_codes_; ++sym) {
        int len = lengths_[size_t(sym)];
        if (len == 0) continue;
        uint32_t code = histogram[len]++;
        // Too many codes for a length show up here: a third code of length 1 would be 2, which
        // does not fit in one bit.
        if (code >= (1u << len)) return false;
        int shift = max_bits_ - len;
        for (uint32_t i = 0; i < (1u << shift); ++i) {
            // A short code fills each slot that begins with it. The packed value fits int16_t only
            // for symbols below 1024 and lengths up to 31.
            lookup_[(size_t(code) << shift) | i] = int16_t(sym << 5 | len);
        }
    }
    return true;
}

int Huffman::decode(BitReader& bits) {
    // Peeks the longest code's width but skips only the length found; an unassigned pattern
    // consumes nothing.
    int entry = lookup_[bits.peek(max_bits_)];
    if (entry < 0) return -1;
    bits.skip(entry & 31);
    return entry >> 5;
}

}  // namespace korvid::gdrom::chd
