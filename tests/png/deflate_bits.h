#pragma once

// Hand-made DEFLATE streams for the inflate tests and a token reader for the deflate tests.

#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

// Writes a DEFLATE bit stream: plain fields least significant bit first, Huffman codes most
// significant bit first.
class BitSink {
public:
    void bits(uint32_t value, unsigned n) {
        for (unsigned i = 0; i < n; ++i) put((value >> i) & 1);
    }
    void code(uint32_t code, unsigned length) {
        for (unsigned i = length; i-- > 0;) put((code >> i) & 1);
    }
    void align() {
        while (used_ != 0) put(0);
    }
    void bytes(const std::vector<uint8_t>& data) {
        align();
        out_.insert(out_.end(), data.begin(), data.end());
    }
    std::vector<uint8_t> take() {
        align();
        return out_;
    }

    // Fixed-Huffman literal/length symbol.
    void fixed(unsigned sym) {
        if (sym < 144)
            code(0x30 + sym, 8);
        else if (sym < 256)
            code(0x190 + sym - 144, 9);
        else if (sym < 280)
            code(sym - 256, 7);
        else
            code(0xC0 + sym - 280, 8);
    }

private:
    void put(unsigned bit) {
        if (used_ == 0) out_.push_back(0);
        out_.back() |= uint8_t(bit << used_);
        used_ = (used_ + 1) % 8;
    }
    std::vector<uint8_t> out_;
    unsigned used_ = 0;
};

// Canonical codes of a set of code lengths (RFC 1951 section 3.2.2).
inline std::vector<uint32_t> canonical_codes(const std::vector<uint8_t>& lengths) {
    unsigned counts[16] = {};
    for (uint8_t l : lengths) counts[l]++;
    counts[0] = 0;
    unsigned next[16] = {};
    for (int l = 1; l < 16; ++l) next[l] = (next[l - 1] + counts[l - 1]) << 1;
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// A dynamic block whose header sends the given lengths with a flat 4-bit code-length code.
struct DynamicBlock {
    std::vector<uint8_t> litlen, dist;
    std::vector<uint32_t> litlen_codes, dist_codes;

    void header(BitSink& s, bool final_block) {
        s.bits(final_block ? 1 : 0, 1);
        s.bits(2, 2);
        s.bits(unsigned(litlen.size() - 257), 5);
        s.bits(unsigned(dist.size() - 1), 5);
        s.bits(15, 4);  // all 19 code-length code lengths follow
        static const unsigned order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
        for (unsigned sym : order) s.bits(sym < 16 ? 4 : 0, 3);
        for (uint8_t l : litlen) s.code(l, 4);
        for (uint8_t l : dist) s.code(l, 4);
        litlen_codes = canonical_codes(litlen);
        dist_codes = canonical_codes(dist);
    }
    void lit(BitSink& s, unsigned sym) { s.code(litlen_codes[sym], litlen[sym]); }
    void distance(BitSink& s, unsigned sym) { s.code(dist_codes[sym], dist[sym]); }
};

// One token of a fixed-Huffman block: a literal (distance 0) or a match.
struct Token {
    unsigned length;  // literal byte value when distance is 0
    unsigned distance;
    bool operator==(const Token&) const = default;
};

// Reads the tokens of a zlib stream made of a single fixed-Huffman block.
inline bool read_fixed_tokens(const std::vector<uint8_t>& z, std::vector<Token>& tokens) {
    static const unsigned lbase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const unsigned lextra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const unsigned dbase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const unsigned dextra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    size_t bit = 16;
    const size_t end = (z.size() - 4) * 8;
    auto get = [&](unsigned n) {
        unsigned v = 0;
        for (unsigned i = 0; i < n; ++i, ++bit) v |= ((z[bit / 8] >> (bit % 8)) & 1u) << i;
        return v;
    };
    auto huff = [&](unsigned n) {
        unsigned v = 0;
        for (unsigned i = 0; i < n; ++i, ++bit) v = (v << 1) | ((z[bit / 8] >> (bit % 8)) & 1u);
        return v;
    };
    if (z.size() < 7 || get(3) != 3) return false;
    while (bit + 7 <= end) {
        unsigned c = huff(7);
        unsigned sym;
        if (c < 24) {
            sym = 256 + c;
        } else {
            c = (c << 1) | huff(1);
            if (c >= 0x30 && c < 0xC0)
                sym = c - 0x30;
            else if (c >= 0xC0 && c < 0xC8)
                sym = 280 + c - 0xC0;
            else
                sym = 144 + (((c << 1) | huff(1)) - 0x190);
        }
        if (sym == 256) return true;
        if (sym < 256) {
            tokens.push_back({sym, 0});
            continue;
        }
        unsigned ls = sym - 257;
        unsigned length = lbase[ls] + get(lextra[ls]);
        unsigned ds = huff(5);
        unsigned distance = dbase[ds] + get(dextra[ds]);
        tokens.push_back({length, distance});
    }
    return false;
}

}  // namespace pngtest
