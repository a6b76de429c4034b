#include "png/inflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "png/deflate_tables.h"

namespace {

// Room kept past the write position so that a whole match can be copied in 16-byte chunks.
constexpr size_t kSlack = 320;
// A Huffman-coded match costs at least 2 bits (1-bit length and distance codes) for 258 bytes.
constexpr size_t kMaxExpansion = 1032;

constexpr std::array<uint8_t, 256> make_reversed_bytes() {
    std::array<uint8_t, 256> r{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = 0;
        for (unsigned i = 0; i < 8; ++i) v |= ((b >> i) & 1) << (7 - i);
        r[b] = uint8_t(v);
    }
    return r;
}

// Each byte with its bits in the opposite order: codes are read least significant bit first.
constexpr std::array<uint8_t, 256> kReversedBytes = make_reversed_bytes();

constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Literal/length (288) then distance (30) code lengths; the largest alphabet sizes of a block.
constexpr unsigned kMaxLitLen = 286;
constexpr unsigned kMaxDist = 30;
// The largest alphabet a table is built for: the fixed literal/length code's 288 symbols.
constexpr unsigned kMaxSymbols = 288;

uint64_t load_le64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        uint64_t r = 0;
        for (int i = 0; i < 8; ++i) r |= uint64_t((v >> (8 * i)) & 0xFF) << (56 - 8 * i);
        v = r;
    }
    return v;
}

// Tops the bit buffer up to at least 56 bits; bytes past the end of the input read as zero.
inline void refill(const uint8_t* data, uint64_t size, uint64_t& pos, uint64_t& bits,
                   uint32_t& count) {
    if (count > 56) return;
    if (pos < size && size - pos >= 8) {
        bits |= load_le64(data + pos) << count;
        pos += (63 - count) >> 3;
        count |= 56;
        return;
    }
    while (count <= 56) {
        uint64_t byte = pos < size ? data[pos] : 0;
        bits |= byte << count;
        count += 8;
        ++pos;
    }
}

inline void refill(BitReader& in) {
    refill(in.data, in.size, in.pos, in.bits, in.count);
}

// Reads up to 32 bits, least significant first.
uint32_t read_bits(BitReader& in, uint32_t n) {
    refill(in);
    uint32_t v = uint32_t(in.bits & ((uint64_t(1) << n) - 1));
    in.bits >>= n;
    in.count -= n;
    return v;
}

bool overrun(const BitReader& in) {
    return in.pos * 8 - in.count > in.size * 8;
}

// The caller's vector, sized a little beyond its logical length so the decoder can write through
// a raw pointer; the destructor cuts it back to the bytes actually decoded. Storage is reserved
// once, but only the part about to be written is sized (and so touched), a chunk at a time.
class OutBuffer {
public:
    OutBuffer(std::vector<uint8_t>& vec, size_t reserve_bytes) : vec_(vec), len_(vec.size()) {
        vec_.reserve(len_ + reserve_bytes + kSlack);
        reserve_more(0);
    }
    ~OutBuffer() { vec_.resize(len_); }
    OutBuffer(const OutBuffer&) = delete;
    OutBuffer& operator=(const OutBuffer&) = delete;

    uint8_t* data() { return vec_.data(); }
    size_t capacity() const { return vec_.size(); }
    size_t& length() { return len_; }

    // Makes room for `need` more bytes plus the copy slack.
    void reserve_more(size_t need) {
        const size_t required = len_ + need + kSlack;
        if (required <= vec_.size()) return;
        vec_.resize(std::max(required, std::min(vec_.capacity(), len_ + kChunk)));
    }

private:
    static constexpr size_t kChunk = 256 * 1024;
    std::vector<uint8_t>& vec_;
    size_t len_;
};

void copy_match(uint8_t* dst, size_t dist, size_t len) {
    const uint8_t* src = dst - dist;
    if (dist >= 16) {
        for (size_t i = 0; i < len; i += 16) std::memcpy(dst + i, src + i, 16);
    } else if (dist >= 8) {
        for (size_t i = 0; i < len; i += 8) std::memcpy(dst + i, src + i, 8);
    } else if (dist == 1) {
        std::memset(dst, src[0], len);
    } else {
        // A multiple of the period at least 8 bytes long lets the pattern be copied in chunks
        // once its first repetition is in place.
        static constexpr uint8_t kPeriod[8] = {0, 0, 8, 9, 8, 10, 12, 14};
        size_t period = kPeriod[dist];
        size_t head = std::min(len, period - dist);
        for (size_t i = 0; i < head; ++i) dst[i] = src[i];
        for (size_t i = head; i < len; i += 8) std::memcpy(dst + i, dst + i - period, 8);
    }
}

bool decode_block(BitReader& in, const HuffmanTable& litlen, const HuffmanTable& dist,
                  OutBuffer& out, size_t expected, std::string* error) {
    const uint8_t* data = in.data;
    const uint64_t size = in.size;
    uint64_t pos = in.pos;
    uint64_t bits = in.bits;
    uint32_t count = in.count;
    const uint16_t* lit_entries = litlen.entries.data();
    const uint64_t lit_mask = (uint64_t(1) << litlen.bits) - 1;
    const uint16_t* dist_entries = dist.entries.data();
    const uint64_t dist_mask = (uint64_t(1) << dist.bits) - 1;
    const size_t cap = expected > 0 ? expected : std::numeric_limits<size_t>::max();

    uint8_t* base = out.data();
    uint8_t* dst = base + out.length();
    auto guard_for = [&] { return base + std::min(out.capacity() - kSlack, cap); };
    uint8_t* guard = guard_for();
    const char* failure = nullptr;

    for (;;) {
        if (dst > guard) [[unlikely]] {
            out.length() = size_t(dst - base);
            if (out.length() > cap) {
                failure = "inflate: more data than the image needs";
                break;
            }
            out.reserve_more(kSlack);
            base = out.data();
            dst = base + out.length();
            guard = guard_for();
        }
        refill(data, size, pos, bits, count);
        uint32_t entry = lit_entries[bits & lit_mask];
        // Literals, up to three from one refill (56 bits hold three codes of 15), while the
        // bits loaded are all real input: such codes can neither overrun nor need a check.
        if (entry - 1 < 256 * 16 - 1 && pos <= size) {
            bits >>= entry & 15;
            count -= entry & 15;
            *dst++ = uint8_t(entry >> 4);
            entry = lit_entries[bits & lit_mask];
            if (entry - 1 < 256 * 16 - 1) {
                bits >>= entry & 15;
                count -= entry & 15;
                *dst++ = uint8_t(entry >> 4);
                entry = lit_entries[bits & lit_mask];
                if (entry - 1 < 256 * 16 - 1) {
                    bits >>= entry & 15;
                    count -= entry & 15;
                    *dst++ = uint8_t(entry >> 4);
                }
            }
            continue;
        }
        uint32_t n = entry & 15;
        if (n == 0) {
            failure = "inflate: bad literal/length code or truncated data";
            break;
        }
        bits >>= n;
        count -= n;
        if (pos > size) [[unlikely]] {
            if (pos * 8 - count > size * 8) {
                failure = "inflate: bad literal/length code or truncated data";
                break;
            }
        }
        uint32_t sym = entry >> 4;
        if (sym < 256) {
            *dst++ = uint8_t(sym);
            continue;
        }
        if (sym == 256) {
            if (size_t(dst - base) > cap) failure = "inflate: more data than the image needs";
            break;
        }
        if (sym >= 286) {
            failure = "inflate: invalid length symbol";
            break;
        }
        sym -= 257;
        uint32_t extra = kLengthExtra[sym];
        size_t length = kLengthBase[sym] + size_t(bits & ((uint64_t(1) << extra) - 1));
        bits >>= extra;
        count -= extra;

        entry = dist_entries[bits & dist_mask];
        n = entry & 15;
        uint32_t dsym = entry >> 4;
        if (n == 0 || dsym >= 30) {
            failure = "inflate: bad distance code";
            break;
        }
        bits >>= n;
        count -= n;
        extra = kDistExtra[dsym];
        size_t distance = kDistBase[dsym] + size_t(bits & ((uint64_t(1) << extra) - 1));
        bits >>= extra;
        count -= extra;
        if (distance > size_t(dst - base)) {
            failure = "inflate: distance reaches before the start of the data";
            break;
        }
        copy_match(dst, distance, length);
        dst += length;
    }

    out.length() = size_t(dst - base);
    in.pos = pos;
    in.bits = bits;
    in.count = count;
    if (failure) {
        set_error(error, failure);
        return false;
    }
    return true;
}

bool copy_stored_block(BitReader& in, OutBuffer& out, size_t expected, std::string* error) {
    uint32_t drop = in.count % 8;
    in.bits >>= drop;
    in.count -= drop;
    uint32_t len = read_bits(in, 16);
    uint32_t nlen = read_bits(in, 16);
    if ((len ^ nlen) != 0xFFFF) {
        set_error(error, "inflate: stored block length check failed");
        return false;
    }
    out.reserve_more(len);
    uint8_t* dst = out.data() + out.length();
    size_t left = len;
    while (left > 0 && in.count >= 8) {
        *dst++ = uint8_t(in.bits);
        in.bits >>= 8;
        in.count -= 8;
        --left;
    }
    if (left > 0) {
        // The buffer is empty now; whatever it held beyond its count is re-read from the input.
        in.bits = 0;
        size_t avail = in.pos < in.size ? size_t(std::min<uint64_t>(left, in.size - in.pos)) : 0;
        if (avail > 0) std::memcpy(dst, in.data + in.pos, avail);
        std::memset(dst + avail, 0, left - avail);
        dst += left;
        in.pos += left;
    }
    out.length() += len;
    if (overrun(in)) {
        set_error(error, "inflate: truncated stored block");
        return false;
    }
    if (expected > 0 && out.length() > expected) {
        set_error(error, "inflate: more data than the image needs");
        return false;
    }
    return true;
}

bool read_dynamic_tables(BitReader& in, HuffmanTable& litlen, HuffmanTable& dist,
                         std::string* error) {
    uint32_t hlit = read_bits(in, 5);
    uint32_t hdist = read_bits(in, 5);
    uint32_t hclen = read_bits(in, 4);
    if (hlit > 29 || hdist > 29) {
        set_error(error, "inflate: too many codes in a dynamic block");
        return false;
    }
    uint8_t code_lengths[19] = {};
    for (uint32_t i = 0; i < hclen + 4; ++i) code_lengths[kCodeLengthOrder[i]] = read_bits(in, 3);
    HuffmanTable lengths_table;
    if (!build_huffman_table(lengths_table, code_lengths, 19)) {
        set_error(error, "inflate: bad code-length code");
        return false;
    }

    uint8_t lengths[kMaxLitLen + kMaxDist] = {};
    const unsigned lit_count = hlit + 257;
    const unsigned total = lit_count + hdist + 1;
    const uint64_t mask = (uint64_t(1) << lengths_table.bits) - 1;
    unsigned i = 0;
    while (i < total) {
        refill(in);
        uint32_t entry = lengths_table.entries[in.bits & mask];
        uint32_t n = entry & 15;
        if (n == 0) {
            set_error(error, "inflate: bad code length");
            return false;
        }
        in.bits >>= n;
        in.count -= n;
        if (overrun(in)) {
            set_error(error, "inflate: bad code length");
            return false;
        }
        uint32_t sym = entry >> 4;
        if (sym < 16) {
            lengths[i++] = uint8_t(sym);
            continue;
        }
        uint8_t value = 0;
        unsigned repeat;
        if (sym == 16) {
            if (i == 0) {
                set_error(error, "inflate: repeat with no previous length");
                return false;
            }
            value = lengths[i - 1];
            repeat = 3 + read_bits(in, 2);
        } else if (sym == 17) {
            repeat = 3 + read_bits(in, 3);
        } else {
            repeat = 11 + read_bits(in, 7);
        }
        if (i + repeat > total) {
            set_error(error, "inflate: code lengths overrun");
            return false;
        }
        std::memset(lengths + i, value, repeat);
        i += repeat;
    }
    if (lengths[256] == 0) {
        set_error(error, "inflate: no end-of-block code");
        return false;
    }
    if (!build_huffman_table(litlen, lengths, lit_count) ||
        !build_huffman_table(dist, lengths + lit_count, hdist + 1)) {
        set_error(error, "inflate: over-subscribed Huffman code");
        return false;
    }
    return true;
}

void build_fixed_tables(HuffmanTable& litlen, HuffmanTable& dist) {
    uint8_t lengths[288];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    build_huffman_table(litlen, lengths, 288);
    std::fill(lengths, lengths + 30, 5);
    build_huffman_table(dist, lengths, 30);
}

}  // namespace

bool build_huffman_table(HuffmanTable& table, const uint8_t* lengths, unsigned count) {
    if (count > kMaxSymbols) return false;
    unsigned counts[16] = {};
    uint32_t bits = 0;
    for (unsigned s = 0; s < count; ++s) {
        counts[lengths[s]]++;
        if (lengths[s] > bits) bits = lengths[s];
    }
    int available = 1;
    for (int len = 1; len <= 15; ++len) {
        available = available * 2 - int(counts[len]);
        if (available < 0) return false;
    }
    unsigned next[16] = {};
    for (int len = 1; len < 15; ++len) next[len + 1] = (next[len] + counts[len]) * 2;

    // The symbols ordered by code length, then by value: the order their codes are handed out.
    unsigned first[17] = {};
    for (int len = 1; len <= 15; ++len) first[len + 1] = first[len] + counts[len];
    uint16_t sorted[kMaxSymbols];
    for (unsigned s = 0; s < count; ++s) {
        if (lengths[s]) sorted[first[lengths[s]]++] = uint16_t(s);
    }

    // The table grows one code length at a time: at length L it has 2^L entries, a code of
    // that length fills its own, and doubling the table repeats every shorter code in the
    // entries whose low bits are its code. Each entry is thus written once per doubling, in
    // whole copies, and bit patterns no code begins stay 0 from the two first entries.
    table.bits = bits;
    table.entries.resize(size_t(1) << bits);
    uint16_t* entries = table.entries.data();
    entries[0] = 0;
    if (bits == 0) return true;
    entries[1] = 0;
    size_t size = 2;
    unsigned at = 0;
    for (uint32_t len = 1; len <= bits; ++len) {
        if (len > 1) {
            std::memcpy(entries + size, entries, size * sizeof(uint16_t));
            size *= 2;
        }
        for (unsigned k = 0; k < counts[len]; ++k, ++at) {
            const unsigned code = next[len]++;
            const unsigned reversed =
                unsigned(kReversedBytes[code & 0xFF] << 8 | kReversedBytes[code >> 8]) >>
                (16 - len);
            entries[reversed] = uint16_t(sorted[at] * 16 + len);
        }
    }
    return true;
}

bool inflate_block_fast(BitReader& input, const HuffmanTable& litlen, const HuffmanTable& dist,
                        std::vector<uint8_t>& out, size_t expected, std::string* error) {
    OutBuffer buffer(out, 0);
    return decode_block(input, litlen, dist, buffer, expected, error);
}

size_t inflate_output_bound(size_t size) {
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    // One truncated stored block and one match decoded from the zero padding can follow.
    constexpr size_t kTail = 65535 + 258;
    if (size > (kMax - kTail) / kMaxExpansion) return kMax;
    return size * kMaxExpansion + kTail;
}

bool inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t expected,
             std::string* error) {
    BitReader in;
    in.data = data;
    in.size = size;
    // Storage is reserved from what the input can hold, never from the claimed size alone.
    size_t bound = inflate_output_bound(size);
    size_t initial;
    if (expected > 0)
        initial = std::min(expected > out.size() ? expected - out.size() : 0, bound);
    else
        initial = std::min(bound, size * 4 + 65536);
    OutBuffer buffer(out, initial);

    HuffmanTable fixed_litlen, fixed_dist, litlen, dist;
    bool fixed_built = false;
    for (;;) {
        uint32_t header = read_bits(in, 3);
        bool final_block = header & 1;
        uint32_t type = header >> 1;
        if (type == 3) {
            set_error(error, "inflate: reserved block type");
            return false;
        }
        if (type == 0) {
            if (!copy_stored_block(in, buffer, expected, error)) return false;
        } else if (type == 1) {
            if (!fixed_built) {
                build_fixed_tables(fixed_litlen, fixed_dist);
                fixed_built = true;
            }
            if (!decode_block(in, fixed_litlen, fixed_dist, buffer, expected, error)) return false;
        } else {
            if (!read_dynamic_tables(in, litlen, dist, error)) return false;
            if (!decode_block(in, litlen, dist, buffer, expected, error)) return false;
        }
        if (final_block) break;
    }
    if (overrun(in)) {
        set_error(error, "inflate: truncated data");
        return false;
    }
    return true;
}
