/*
 * Compresses a buffer into a zlib stream made of a single DEFLATE block with the fixed Huffman
 * codes. zlib_compress walks the input once, finds earlier copies of the coming bytes through hash
 * chains, and sends either a literal or a length and distance pair to a BitWriter. The code tables
 * are built at compile time. The order of output is strict: the two header bytes, the block, a
 * flush to a byte boundary, then the Adler-32 of the uncompressed data.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "png/checksum.h"
#include "png/deflate_tables.h"
#include "png/zlib_stream.h"

namespace {

constexpr size_t kWindowMask = 0x7FFF;
// One less than the number of chain slots, so the slot of a candidate this close has not been
// reused by a newer position.
constexpr int64_t kMaxDistance = 32767;
constexpr size_t kMaxMatch = 258;
constexpr size_t kMinMatch = 3;
// At most 32 candidates are compared for one position.
constexpr int kMaxChainSteps = 31;
constexpr int64_t kNoPosition = -1;


constexpr uint32_t reverse_bits(uint32_t code, uint32_t length) {
    uint32_t r = 0;
    for (uint32_t b = 0; b < length; ++b) r |= ((code >> b) & 1) << (length - 1 - b);
    return r;
}

// A Huffman code already reversed for the least-significant-first bit stream.
struct Code {
    uint16_t bits;
    uint8_t length;
};

constexpr std::array<Code, 288> make_fixed_litlen() {
    std::array<Code, 288> codes{};
    for (uint32_t s = 0; s < 288; ++s) {
        uint32_t code, length;
        if (s < 144) {
            code = 0x30 + s, length = 8;
        } else if (s < 256) {
            code = 0x190 + (s - 144), length = 9;
        } else if (s < 280) {
            code = s - 256, length = 7;
        } else {
            code = 0xC0 + (s - 280), length = 8;
        }
        // Huffman codes go out from their highest bit while BitWriter sends the lowest first,
        // hence the reversal. Symbol 65 has code 0x30 + 65 = 0x71, stored as 0x8E with length 8.
        codes[s] = {uint16_t(reverse_bits(code, length)), uint8_t(length)};
    }
    return codes;
}

constexpr std::array<uint8_t, kMaxMatch + 1> make_length_symbols() {
    std::array<uint8_t, kMaxMatch + 1> symbols{};
    for (uint32_t len = kMinMatch; len <= kMaxMatch; ++len) {
        uint8_t s = 0;
        while (s + 1 < 29 && kLengthBase[s + 1] <= len) ++s;
        // The last base not above the length wins, so 257 gets index 27 with base 227, and 258
        // gets index 28 of its own.
        symbols[len] = s;
    }
    return symbols;
}

constexpr std::array<Code, 288> kFixedLitLen = make_fixed_litlen();
constexpr std::array<uint8_t, kMaxMatch + 1> kLengthSymbol = make_length_symbols();

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

    // Appends `length` bits, least significant first, then every complete byte.
    void put(uint32_t value, uint32_t length) {
        // Fewer than 8 bits are pending on entry, so 32 more fit easily. The value must have no
        // bits set above `length`, or they would corrupt the field that follows.
        acc_ |= uint64_t(value) << pending_;
        pending_ += length;
        while (pending_ >= 8) {
            out_.push_back(uint8_t(acc_));
            acc_ >>= 8;
            pending_ -= 8;
        }
    }

    void flush() {
        if (pending_ > 0) out_.push_back(uint8_t(acc_));
        acc_ = 0;
        pending_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    uint32_t pending_ = 0;
};

uint32_t hash3(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    // The top 15 bits of the product index the 32768 heads. Different triples can share a hash, so
    // a candidate still has to be compared byte by byte.
    return (v * 0x9E3779B1u) >> 17;
}

size_t match_length(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            // The first byte in memory is the lowest here, so the lowest differing bit locates the
            // mismatch: bit 26 means that three bytes agree. Other hosts fall through to the byte
            // loop.
            if constexpr (std::endian::native == std::endian::little)
                return n + size_t(std::countr_zero(x ^ y) / 8);
            break;
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

void put_literal(BitWriter& bits, uint8_t byte) {
    const Code& c = kFixedLitLen[byte];
    bits.put(c.bits, c.length);
}

// Length 20 and distance 100 give length index 12, symbol 269, with 1 in two extra bits, then
// distance code 13 with 3 in five extra bits.
void put_match(BitWriter& bits, size_t length, size_t distance) {
    uint32_t ls = kLengthSymbol[length];
    const Code& c = kFixedLitLen[257 + ls];
    bits.put(c.bits, c.length);
    if (kLengthExtra[ls]) bits.put(uint32_t(length - kLengthBase[ls]), kLengthExtra[ls]);
    uint32_t ds = uint32_t(std::upper_bound(kDistBase, kDistBase + 30, distance) - kDistBase - 1);
    bits.put(reverse_bits(ds, 5), 5);
    if (kDistExtra[ds]) bits.put(uint32_t(distance - kDistBase[ds]), kDistExtra[ds]);
}

}  // namespace

std::vector<uint8_t> zlib_compress(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size / 2 + 64);
    // Method 8 with a 32 KB window and the fastest-level flag; 0x7801 is a multiple of 31.
    out.push_back(0x78);
    out.push_back(0x01);
    BitWriter bits(out);
    bits.put(0b011, 3);  // BFINAL 1, BTYPE 1 (fixed Huffman codes)

    std::vector<int64_t> head(kWindowMask + 1, kNoPosition);
    std::vector<int64_t> chain(kWindowMask + 1, kNoPosition);
    auto insert = [&](size_t p) {
        uint32_t h = hash3(data + p);
        chain[p & kWindowMask] = head[h];
        head[h] = int64_t(p);
    };

    size_t pos = 0;
    while (pos < size) {
        if (size - pos < kMinMatch) {
            put_literal(bits, data[pos]);
            ++pos;
            continue;
        }
        const size_t limit = std::min(size - pos, kMaxMatch);
        size_t best = 0, best_distance = 0;
        int64_t candidate = head[hash3(data + pos)];
        int steps = 0;
        while (candidate != kNoPosition) {
            if (int64_t(pos) - candidate > kMaxDistance) break;
            const uint8_t* c = data + candidate;
            // A candidate that differs at offset `best` cannot be longer than the current match,
            // so the full comparison is skipped. On equal lengths the nearer candidate stays, as
            // chains run from newest to oldest.
            if (best == 0 || c[best] == data[pos + best]) {
                size_t n = match_length(c, data + pos, limit);
                if (n > best) {
                    best = n;
                    best_distance = pos - size_t(candidate);
                    if (best == limit) break;
                }
            }
            int64_t next = chain[size_t(candidate) & kWindowMask];
            if (next == kNoPosition || next >= candidate || steps == kMaxChainSteps) break;
            candidate = next;
            ++steps;
        }
        if (best >= kMinMatch) {
            put_match(bits, best, best_distance);
            // Positions inside the match are indexed too, so later data can refer to them; the
            // last two bytes of the input are left out because hash3 reads three.
            for (size_t p = pos; p < pos + best; ++p)
                if (size - p >= kMinMatch) insert(p);
            pos += best;
        } else {
            put_literal(bits, data[pos]);
            insert(pos);
            ++pos;
        }
    }
    // Empty input reaches this point directly and yields 8 bytes: the header, two bytes of block
    // and the checksum.
    bits.put(0, 7);  // end-of-block symbol 256
    bits.flush();
    uint32_t adler = zlib_adler32(data, size);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(adler >> shift));
    return out;
}
