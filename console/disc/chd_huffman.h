#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The bit reader and canonical Huffman decoder of compressed CHD maps and of the "huff" codec.
namespace korvid::gdrom::chd {

// Reads MSB first; reads past the end return zero bits.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t peek(int bits);
    void skip(int bits) { pos_ += uint64_t(bits); }
    uint32_t read(int bits) {
        uint32_t v = peek(bits);
        skip(bits);
        return v;
    }
    bool overflowed() const { return pos_ > uint64_t(size_) * 8; }

private:
    const uint8_t* data_;
    size_t size_;
    uint64_t pos_ = 0;  // in bits
};

// A decoder of codes up to max_bits long over num_codes symbols.
class Huffman {
public:
    Huffman(int num_codes, int max_bits);
    // Reads the code lengths as a CHD map stores them (4-bit lengths with runs).
    bool import_tree_rle(BitReader& bits);
    // Reads the code lengths as the "huff" codec stores them: coded with a small Huffman code
    // of 24 symbols, whose own lengths come first.
    bool import_tree_huffman(BitReader& bits);
    // Decodes one symbol, or -1 for a bit pattern no code has.
    int decode(BitReader& bits);

private:
    void clear();
    bool build();

    int num_codes_;
    int max_bits_;
    std::vector<uint8_t> lengths_;
    std::vector<int16_t> lookup_;  // symbol << 5 | length, -1 where no code reaches
};

}  // namespace korvid::gdrom::chd
