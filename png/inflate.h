#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Input cursor of one inflate call; bits are consumed least significant first, and bytes past
// the end of the input read as zero while still advancing `pos`.
struct BitReader {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uint64_t pos = 0;
    uint64_t bits = 0;
    uint32_t count = 0;
};

// Single-level canonical Huffman decode table: entries[next `bits` input bits] holds
// symbol * 16 + code length, or 0 for a bit pattern that begins no code.
struct HuffmanTable {
    std::vector<uint16_t> entries;
    uint32_t bits = 0;
};

// Assigns `message` to `*error` when an error string was given.
inline void set_error(std::string* error, const char* message) {
    if (error) *error = message;
}

// Builds the decode table of `count` symbols from their code lengths (0 = no code); false when
// the lengths are over-subscribed. Incomplete codes are accepted.
bool build_huffman_table(HuffmanTable& table, const uint8_t* lengths, unsigned count);

// Decodes one Huffman-coded block up to and including its end-of-block symbol, appending to
// `out`; `expected` caps the total size of `out` (0 = no cap).
bool inflate_block_fast(BitReader& input, const HuffmanTable& litlen, const HuffmanTable& dist,
                        std::vector<uint8_t>& out, size_t expected, std::string* error);

// Decodes raw DEFLATE blocks and appends them to `out`; `expected` caps its size (0 = no cap).
bool inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t expected,
             std::string* error);

// Most bytes a DEFLATE stream of `size` bytes can produce before it fails or ends.
size_t inflate_output_bound(size_t size);
