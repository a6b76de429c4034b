#include <algorithm>
#include <cstring>

#include "console/disc/chd_crc16.h"
#include "console/disc/chd_file.h"
#include "console/disc/chd_huffman.h"

namespace korvid::gdrom::chd {

namespace {

// Hunk types of a compressed map's type stream.
enum : uint8_t {
    type_codec0 = 0,      // 0-3: compressed with that codec slot
    type_raw = 4,         // stored uncompressed
    type_self = 5,        // copy of an earlier hunk, number stored
    type_parent = 6,      // copy from the parent
    type_short_run = 7,   // the last type again, 3-18 hunks
    type_long_run = 8,    // the last type again, 19-274 hunks
    type_self_same = 9,   // copy of the same hunk as the previous copy
    type_self_next = 10,  // copy of the hunk after the previous copy's
    type_parent_self = 11,
    type_parent_same = 12,
    type_parent_next = 13,
    type_zero = 15,  // never written: zeros (the internal form of an empty raw entry)
};

}  // namespace

Error File::read_raw_map() {
    const uint32_t hunks = header_.hunk_count;
    if (header_.map_offset > file_size_ || uint64_t(hunks) * 4 > file_size_ - header_.map_offset) {
        return Error::truncated;
    }
    std::vector<uint8_t> raw(size_t(hunks) * 4);
    if (!read_at(header_.map_offset, raw.data(), raw.size())) return Error::truncated;
    map_.resize(hunks);
    for (uint32_t i = 0; i < hunks; ++i) {
        const uint8_t* p = &raw[size_t(i) * 4];
        uint32_t n = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        HunkEntry& e = map_[i];
        e.length = header_.hunk_bytes;
        if (n == 0) {
            e.type = type_zero;
            continue;
        }
        e.type = type_raw;
        e.offset = uint64_t(n) * header_.hunk_bytes;
        if (e.offset > file_size_ || header_.hunk_bytes > file_size_ - e.offset) {
            return Error::truncated;
        }
    }
    return Error::none;
}

Error File::read_compressed_map() {
    uint8_t h[16];
    if (!read_at(header_.map_offset, h, sizeof(h))) return Error::truncated;
    const uint32_t map_bytes =
        uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
    uint64_t cur = 0;
    for (int i = 4; i < 10; ++i) cur = cur << 8 | h[i];
    const uint16_t map_crc = uint16_t(h[10] << 8 | h[11]);
    const int length_bits = h[12], self_bits = h[13], parent_bits = h[14];
    if (length_bits > 32 || self_bits > 32 || parent_bits > 32) return Error::invalid_map;
    const uint32_t hunks = header_.hunk_count;
    // Even with runs every 274 hunks cost some bits; a map claiming far more is forged.
    if (uint64_t(hunks) > (uint64_t(map_bytes) * 8 + 8) * 92) return Error::invalid_map;
    if (header_.map_offset + 16 > file_size_ || map_bytes > file_size_ - header_.map_offset - 16) {
        return Error::truncated;
    }
    std::vector<uint8_t> bitstream(map_bytes);
    if (!read_at(header_.map_offset + 16, bitstream.data(), map_bytes)) return Error::truncated;

    BitReader bits(bitstream.data(), bitstream.size());
    Huffman huffman(16, 8);
    if (!huffman.import_tree_rle(bits)) return Error::invalid_map;

    // The types grow only as far as the bitstream really holds them, so a damaged map fails
    // when its bits run out instead of after sizing everything for the hunks it claims.
    std::vector<uint8_t> types;
    types.reserve(std::min<uint32_t>(hunks, 1u << 16));
    uint8_t last = 0;
    while (types.size() < hunks) {
        int s = huffman.decode(bits);
        uint32_t repeat = 1;
        if (s == type_short_run) {
            const int n = huffman.decode(bits);
            repeat = n < 0 ? 0 : 3 + uint32_t(n);
        } else if (s == type_long_run) {
            const int hi = huffman.decode(bits);
            const int lo = huffman.decode(bits);
            repeat = hi < 0 || lo < 0 ? 0 : 19 + 16 * uint32_t(hi) + uint32_t(lo);
        } else if (s >= 0) {
            last = uint8_t(s);
        }
        if (s < 0 || repeat == 0 || bits.overflowed()) return Error::invalid_map;
        types.insert(types.end(), std::min<size_t>(repeat, hunks - types.size()), last);
    }

    map_.resize(hunks);
    uint16_t crc = 0xFFFF;
    uint64_t last_self = 0;
    for (uint32_t i = 0; i < hunks; ++i) {
        HunkEntry& e = map_[i];
        uint8_t type = types[i];
        switch (type) {
            case 0:
            case 1:
            case 2:
            case 3:
                e.length = bits.read(length_bits);
                e.crc = uint16_t(bits.read(16));
                if (header_.compressors[type] == 0 || e.length > header_.hunk_bytes) {
                    return Error::invalid_map;
                }
                e.offset = cur;
                cur += e.length;
                break;
            case type_raw:
                e.length = header_.hunk_bytes;
                e.crc = uint16_t(bits.read(16));
                e.offset = cur;
                cur += e.length;
                break;
            case type_self:
                last_self = bits.read(self_bits);
                break;
            case type_self_same:
                break;
            case type_self_next:
                ++last_self;
                break;
            case type_parent:
            case type_parent_self:
            case type_parent_same:
            case type_parent_next:
                return Error::requires_parent;
            default:
                return Error::invalid_map;
        }
        if (bits.overflowed()) return Error::invalid_map;
        if (type == type_self || type == type_self_same || type == type_self_next) {
            // Copies point back at hunks that hold data of their own.
            if (last_self >= i) return Error::invalid_map;
            type = type_self;
            e.type = type_self;
            e.offset = last_self;
            if (map_[last_self].type == type_self) e.offset = map_[last_self].offset;
        } else {
            e.type = type;
            if (e.offset > file_size_ || e.length > file_size_ - e.offset) return Error::truncated;
        }
        // The map CRC covers one 12-byte record per hunk, the copy forms written as type 5.
        const uint64_t off = type == type_self ? last_self : e.offset;
        const uint32_t len = type == type_self ? 0 : e.length;
        const uint16_t hunk_crc = type == type_self ? 0 : e.crc;
        uint8_t r[12];
        r[0] = type;
        r[1] = uint8_t(len >> 16);
        r[2] = uint8_t(len >> 8);
        r[3] = uint8_t(len);
        for (int k = 0; k < 6; ++k) r[4 + k] = uint8_t(off >> (40 - 8 * k));
        r[10] = uint8_t(hunk_crc >> 8);
        r[11] = uint8_t(hunk_crc);
        crc = crc16(r, sizeof(r), crc);
    }
    if (crc != map_crc) return Error::map_crc_mismatch;
    return Error::none;
}

}  // namespace korvid::gdrom::chd
