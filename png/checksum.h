#pragma once

#include <cstddef>
#include <cstdint>

// Adler-32 of RFC 1950, continuing from `adler` (1 for a fresh checksum).
uint32_t zlib_adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

// CRC-32 of the PNG chunk format (reflected polynomial 0xEDB88320), continuing from a previous
// result (0 for a fresh checksum).
uint32_t png_crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
