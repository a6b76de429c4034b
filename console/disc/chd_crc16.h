#pragma once

#include <cstddef>
#include <cstdint>

namespace korvid::gdrom::chd {

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF), which CHD maps and hunks carry;
// crc continues an earlier result over more data.
uint16_t crc16(const uint8_t* data, size_t size, uint16_t crc = 0xFFFF);

}  // namespace korvid::gdrom::chd
