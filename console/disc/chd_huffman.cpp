#include "console/disc/chd_huffman.h"

namespace korvid::gdrom::chd {

uint32_t BitReader::peek(int bits) {
    if (bits == 0) return 0;
    uint32_t v = 0;
    uint64_t p = pos_;
    for (int i = 0; i < bits;) {
        uint64_t byte = p >> 3;
        int bit = int(p & 7);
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
    const int width = max_bits_ >= 16 ? 5 : max_bits_ >= 8 ? 4 : 3;
    for (int cur = 0; cur < num_codes_;) {
        int len = int(bits.read(width));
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
        if (cur + repeat > num_codes_) return false;
        while (repeat--) lengths_[size_t(cur++)] = uint8_t(len);
    }
    return build();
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
        uint32_t next = (start + histogram[len]) >> 1;
        if (len != 1 && next * 2 != start + histogram[len]) return false;
        histogram[len] = start;
        start = next;
    }
    for (int sym = 0; sym < num_codes_; ++sym) {
        int len = lengths_[size_t(sym)];
        if (len == 0) continue;
        uint32_t code = histogram[len]++;
        if (code >= (1u << len)) return false;
        int shift = max_bits_ - len;
        for (uint32_t i = 0; i < (1u << shift); ++i) {
            lookup_[(size_t(code) << shift) | i] = int16_t(sym << 5 | len);
        }
    }
    return true;
}

int Huffman::decode(BitReader& bits) {
    int entry = lookup_[bits.peek(max_bits_)];
    if (entry < 0) return -1;
    bits.skip(entry & 31);
    return entry >> 5;
}

}  // namespace korvid::gdrom::chd
