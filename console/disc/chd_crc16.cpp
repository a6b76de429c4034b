/*
 * Computes the checksum eight bytes per step from lookup tables that are built on first use.
 * Leftover bytes go through the plain one-byte update, and empty input returns the starting value
 * unchanged.
 */
#include "console/disc/chd_crc16.h"

#include <array>

namespace korvid::gdrom::chd {

namespace {

// tables[k][x]: the CRC update of byte x followed by k zero bytes, for eight bytes a step.
struct Crc16Tables {
    std::array<std::array<uint16_t, 256>, 8> t{};
    Crc16Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint16_t c = uint16_t(i << 8);
            for (int b = 0; b < 8; ++b) c = uint16_t((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
            t[0][i] = c;
        }
        for (size_t k = 1; k < 8; ++k) {
            for (uint32_t i = 0; i < 256; ++i) {
                uint16_t prev = t[k - 1][i];
                // Appends one more zero byte to the previous table's entry: t[0][1] is 0x1021, so
                // t[1][1] is 0x2100 ^ t[0][0x10] = 0x3331.
                t[k][i] = uint16_t((prev << 8) ^ t[0][prev >> 8]);
            }
        }
    }
};

const Crc16Tables& tables() {
    static const Crc16Tables instance;
    return instance;
}

}  // namespace

uint16_t crc16(const uint8_t* data, size_t size, uint16_t crc) {
    const auto& t = tables().t;
    for (; size >= 8; size -= 8, data += 8) {
        // The running CRC overlaps just the first two bytes. Byte 0 has seven bytes after it and
        // therefore uses t[7].
        crc =
            uint16_t(t[7][(crc >> 8) ^ data[0]] ^ t[6][(crc & 0xFF) ^ data[1]] ^ t[5][data[2]] ^
                     t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
    }
    for (; size > 0; --size, ++data) crc = uint16_t((crc << 8) ^ t[0][(crc >> 8) ^ *data]);
    return crc;
}

}  // namespace korvid::gdrom::chd
