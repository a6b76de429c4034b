/*
 * Computes a 16-bit check value bit by bit without a table; empty input gives 0, the inverse of
 * the initial value.
 */
#include "console/flash/crc16.h"

namespace korvid::flash {

std::uint16_t crc16_genibus(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        // Each byte enters at the top, so its highest bit is handled first.
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return static_cast<std::uint16_t>(~crc);
}

}  // namespace korvid::flash
