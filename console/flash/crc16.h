#pragma once

#include <cstddef>
#include <cstdint>

namespace korvid::flash {

// CRC-16/GENIBUS: polynomial 0x1021, initial 0xFFFF, most significant bit first, inverted.
std::uint16_t crc16_genibus(const std::uint8_t* data, std::size_t size);

}  // namespace korvid::flash
