#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decodes a complete zlib stream (RFC 1950) into `out`; `expected` is the exact size the caller
// needs (0 = unknown, no cap). The Adler-32 trailer is always the last four input bytes.
bool zlib_decompress(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t expected,
                     std::string* error);

// Compresses `data` into a complete zlib stream holding one fixed-Huffman DEFLATE block.
std::vector<uint8_t> zlib_compress(const uint8_t* data, size_t size);
