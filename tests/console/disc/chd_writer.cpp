/*
 * Rebuilds a CHD from the decoded hunks of another one. chd::File supplies the sizes, metadata and
 * hunk bytes, and the output grows in one byte vector in file order: 124-byte header, metadata
 * chain, packed hunks, compressed map. The map comes last because it needs the length and CRC of
 * every hunk, and its offset is then patched back into the header. Nothing reaches the disk until
 * the whole vector is complete.
 */
#include "tests/console/disc/chd_writer.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <cstring>
#include <vector>

#include "console/disc/cd_ecc.h"
#include "console/disc/chd_crc16.h"
#include "console/disc/chd_file.h"
#include "tests/console/disc/disc_test_support.h"

namespace korvid::gdrom::test {

namespace {

// Packs values most significant bit first. used counts the bits taken in the last byte, so
// starting at 8 makes the first put open a byte. put(4, 4) twice gives the single byte 0x44;
// leftover low bits stay zero.
struct BitWriter {
    std::vector<uint8_t> bytes;
    int used = 8;
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            if ((value >> i) & 1) bytes.back() |= uint8_t(0x80 >> used);
            ++used;
        }
    }
};

// Big-endian, overwriting bytes that must already exist: out is not grown here.
void put_be(std::vector<uint8_t>& out, size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

std::vector<uint8_t> zstd(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(ZSTD_compressBound(size));
    size_t n = ZSTD_compress(out.data(), out.size(), data, size, 3);
    EXPECT_FALSE(ZSTD_isError(n));
    out.resize(n);
    return out;
}

// cdzs: ECC bitmap, base length, zstd of the sector areas, zstd of the subcode.
std::vector<uint8_t> cdzs(const uint8_t* hunk, uint32_t hunk_bytes, uint32_t& stripped) {
    const uint32_t frames = hunk_bytes / 2448;
    std::vector<uint8_t> base(size_t(frames) * 2352), sub(size_t(frames) * 96);
    std::vector<uint8_t> bitmap((frames + 7) / 8);
    static const uint8_t sync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    for (uint32_t i = 0; i < frames; ++i) {
        uint8_t* s = &base[size_t(i) * 2352];
        std::memcpy(s, hunk + size_t(i) * 2448, 2352);
        std::memcpy(&sub[size_t(i) * 96], hunk + size_t(i) * 2448 + 2352, 96);
        // A sector without the sync pattern, such as audio, stays whole and its bitmap bit stays
        // clear.
        if (std::memcmp(s, sync, 12) != 0) continue;
        // The rebuild runs on a copy, and the sector is stripped only when that gives back
        // identical bytes; otherwise reading could not restore what was removed.
        std::vector<uint8_t> check(s, s + 2352);
        chd::regenerate_sector_ecc(check.data());
        if (std::memcmp(check.data(), s, 2352) != 0) continue;
        std::memset(s, 0, 12);
        std::memset(s + 0x81C, 0, 276);
        // Lowest bit first: frame 10 sets bit 2 of byte 1.
        bitmap[i / 8] |= uint8_t(1 << (i % 8));
        ++stripped;
    }
    auto b = zstd(base.data(), base.size());
    auto c = zstd(sub.data(), sub.size());
    // The width follows the hunk size, not the packed size: 8 frames are 19584 bytes and take 2,
    // 32 frames are 78336 and take 3.
    const int length_bytes = hunk_bytes < 65536 ? 2 : 3;
    std::vector<uint8_t> out = bitmap;
    out.resize(bitmap.size() + size_t(length_bytes));
    put_be(out, bitmap.size(), b.size(), length_bytes);
    out.insert(out.end(), b.begin(), b.end());
    out.insert(out.end(), c.begin(), c.end());
    return out;
}

}  // namespace

uint32_t rewrite_chd_zstd(const std::filesystem::path& source, const std::filesystem::path& out,
                          bool cd_form, uint32_t bad_crc_hunk) {
    std::unique_ptr<chd::File> in;
    uint32_t stripped = 0;
    if (chd::File::open(source.string(), in) != chd::Error::none) {
        ADD_FAILURE() << "cannot open " << source;
        return 0;
    }
    const chd::Header& h = in->header();

    // Fields not set below stay zero, among them the parent hash, where a nonzero byte would make
    // the file ask for a parent image.
    std::vector<uint8_t> file(124, 0);
    std::memcpy(file.data(), "MComprHD", 8);
    put_be(file, 8, 124, 4);
    put_be(file, 12, 5, 4);
    put_be(file, 16,
           cd_form ? chd::make_tag('c', 'd', 'z', 's') : chd::make_tag('z', 's', 't', 'd'), 4);
    put_be(file, 32, h.logical_bytes, 8);
    put_be(file, 48, 124, 8);
    put_be(file, 56, h.hunk_bytes, 4);
    put_be(file, 60, h.unit_bytes, 4);

    // The CD track metadata, chained in order.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> meta;
    for (uint32_t tag : {chd::make_tag('C', 'H', 'T', '2'), chd::make_tag('C', 'H', 'G', 'D')}) {
        // The entry count is not known beforehand, so the index rises until a lookup fails.
        for (uint32_t i = 0;; ++i) {
            std::vector<uint8_t> text(512);
            uint32_t len = 0;
            if (in->get_metadata(tag, i, text.data(), 512, &len, nullptr, nullptr) !=
                chd::Error::none) {
                break;
            }
            text.resize(len);
            meta.emplace_back(tag, text);
        }
    }
    for (size_t i = 0; i < meta.size(); ++i) {
        const size_t at = file.size();
        file.resize(at + 16 + meta[i].second.size());
        put_be(file, at, meta[i].first, 4);
        file[at + 4] = 1;
        put_be(file, at + 5, meta[i].second.size(), 3);
        // file has already grown by this entry, so its size is where the next one starts. Zero
        // ends the chain.
        put_be(file, at + 8, i + 1 < meta.size() ? file.size() : 0, 8);
        std::memcpy(&file[at + 16], meta[i].second.data(), meta[i].second.size());
    }

    const uint64_t first = file.size();
    std::vector<uint8_t> hunk(h.hunk_bytes);
    std::vector<uint8_t> types, expanded;
    std::vector<uint32_t> lengths;
    std::vector<uint16_t> crcs;
    for (uint32_t n = 0; n < h.hunk_count; ++n) {
        if (in->read_hunk(n, hunk.data()) != chd::Error::none) {
            ADD_FAILURE() << "hunk " << n;
            return 0;
        }
        auto packed =
            cd_form ? cdzs(hunk.data(), h.hunk_bytes, stripped) : zstd(hunk.data(), hunk.size());
        // A hunk that does not shrink is stored as it is, under type 4 instead of type 0.
        const bool raw = packed.size() >= h.hunk_bytes;
        if (raw) packed = hunk;
        const uint64_t offset = file.size();
        file.insert(file.end(), packed.begin(), packed.end());
        // The CRC covers the unpacked hunk. The comparison adds 1 only for the chosen hunk,
        // flipping the lowest bit; the default UINT32_MAX matches none.
        const uint16_t crc = uint16_t(chd::crc16(hunk.data(), hunk.size()) ^ (n == bad_crc_hunk));
        types.push_back(raw ? 4 : 0);
        lengths.push_back(uint32_t(packed.size()));
        crcs.push_back(crc);
        // The expanded 12-byte entry: type, 3-byte length, 6-byte offset, 2-byte CRC. It is not
        // written to the file; only the map's checksum is taken over it.
        uint8_t r[12] = {uint8_t(raw ? 4 : 0)};
        for (int k = 0; k < 3; ++k) r[1 + k] = uint8_t(packed.size() >> (16 - 8 * k));
        for (int k = 0; k < 6; ++k) r[4 + k] = uint8_t(offset >> (40 - 8 * k));
        r[10] = uint8_t(crc >> 8);
        r[11] = uint8_t(crc);
        expanded.insert(expanded.end(), r, r + 12);
    }
    // Finds the smallest width that holds the longest hunk: 4095 needs 12 bits, 4096 needs 13.
    int length_bits = 0;
    for (uint32_t len : lengths) {
        while ((uint64_t(1) << length_bits) <= len) ++length_bits;
    }
    // Every type gets a 4-bit code, which the canonical order makes the type itself.
    BitWriter bits;
    for (int i = 0; i < 16; ++i) bits.put(4, 4);
    for (uint8_t t : types) bits.put(t, 4);
    // Raw hunks record no length, as it is always hunk_bytes. Offsets are not recorded either, so
    // the hunks must lie back to back from first.
    for (size_t n = 0; n < types.size(); ++n) {
        if (types[n] == 0) bits.put(lengths[n], length_bits);
        bits.put(crcs[n], 16);
    }
    const uint64_t map_offset = file.size();
    file.resize(map_offset + 16);
    put_be(file, map_offset, bits.bytes.size(), 4);
    put_be(file, map_offset + 4, first, 6);
    put_be(file, map_offset + 10, chd::crc16(expanded.data(), expanded.size()), 2);
    file[map_offset + 12] = uint8_t(length_bits);
    file.insert(file.end(), bits.bytes.begin(), bits.bytes.end());
    // Only now is the map's position known.
    put_be(file, 40, map_offset, 8);
    write_file(out, file);
    return stripped;
}

}  // namespace korvid::gdrom::test
