#include "console/disc/cd_ecc.h"

#include <array>
#include <cstring>

namespace korvid::gdrom::chd {

namespace {

struct GfTables {
    std::array<uint8_t, 256> mul2{};  // x * 2 in GF(2^8) mod x^8+x^4+x^3+x^2+1
    std::array<uint8_t, 256> div3{};  // x / 3
    GfTables() {
        for (int i = 0; i < 256; ++i) mul2[i] = uint8_t((i << 1) ^ ((i & 0x80) ? 0x11D : 0));
        for (int i = 0; i < 256; ++i) div3[uint8_t(i ^ mul2[i])] = uint8_t(i);
    }
};

const GfTables& gf() {
    static const GfTables tables;
    return tables;
}

constexpr uint8_t sync_pattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr int p_offset = 0x81C;  // P parity, 172 bytes
constexpr int q_offset = 0x8C8;  // Q parity, 104 bytes

// One parity vector pair over the 2236-byte block from the header on.
void parity(const uint8_t* block, int major_count, int minor_count, int major_mult, int minor_inc,
            uint8_t* out) {
    const GfTables& t = gf();
    const int size = major_count * minor_count;
    for (int major = 0; major < major_count; ++major) {
        int index = (major >> 1) * major_mult + (major & 1);
        uint8_t a = 0, b = 0;
        for (int minor = 0; minor < minor_count; ++minor) {
            uint8_t x = block[index];
            index += minor_inc;
            if (index >= size) index -= size;
            a ^= x;
            b ^= x;
            a = t.mul2[a];
        }
        a = t.div3[uint8_t(t.mul2[a] ^ b)];
        out[major] = a;
        out[major + major_count] = uint8_t(a ^ b);
    }
}

}  // namespace

void regenerate_sector_ecc(uint8_t* sector) {
    std::memcpy(sector, sync_pattern, sizeof(sync_pattern));
    // Mode 2 parity is computed as if the header were zero; the stored header stays.
    uint8_t header[4];
    const bool mode2 = sector[15] == 2;
    if (mode2) {
        std::memcpy(header, sector + 12, 4);
        std::memset(sector + 12, 0, 4);
    }
    parity(sector + 12, 86, 24, 2, 86, sector + p_offset);
    parity(sector + 12, 52, 43, 86, 88, sector + q_offset);
    if (mode2) std::memcpy(sector + 12, header, 4);
}

}  // namespace korvid::gdrom::chd
