// The CHD container: checksums, the map's Huffman code, sector repair, metadata and the
// messages for broken files.
#include <gtest/gtest.h>

#include <cstring>

#include "console/disc/cd_ecc.h"
#include "console/disc/chd_crc16.h"
#include "console/disc/chd_file.h"
#include "console/disc/chd_huffman.h"
#include "console/disc/disc.h"
#include "tests/console/disc/chd_writer.h"
#include "tests/console/disc/disc_test_support.h"

namespace korvid::gdrom {
namespace {

namespace fs = std::filesystem;
using test::disc_dir;
using test::read_file;
using test::scratch_dir;
using test::write_file;

TEST(ChdCrc16, MatchesTheCheckValueAndTheBitwiseDefinition) {
    const char* check = "123456789";
    EXPECT_EQ(chd::crc16(reinterpret_cast<const uint8_t*>(check), 9), 0x29B1);
    std::vector<uint8_t> data(1003);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + (i >> 3));
    for (size_t len : {0, 1, 7, 8, 9, 64, 1003}) {
        uint16_t crc = 0xFFFF;
        for (size_t i = 0; i < len; ++i) {
            crc ^= uint16_t(data[i] << 8);
            for (int b = 0; b < 8; ++b)
                crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        EXPECT_EQ(chd::crc16(data.data(), len), crc) << len;
    }
}

// The type-stream tree of a real chdman map: 5=0000 8=0001 12=0010 14=0011 0=010 1=011 7=100
// 9=101 2=11.
TEST(ChdHuffman, DecodesChdmansCanonicalCodes) {
    const uint8_t tree[] = {0x33, 0x20, 0x04, 0x03, 0x43, 0x00, 0x40, 0x40};
    chd::BitReader tree_bits(tree, sizeof(tree));
    chd::Huffman huffman(16, 8);
    ASSERT_TRUE(huffman.import_tree_rle(tree_bits));
    // 11 010 0000 101 0011 100 0001 011 0010
    const uint8_t codes[] = {0xD0, 0x53, 0x82, 0xC8};
    chd::BitReader bits(codes, sizeof(codes));
    for (int want : {2, 0, 5, 9, 14, 7, 8, 1, 12}) EXPECT_EQ(huffman.decode(bits), want);
}

TEST(ChdHuffman, RefusesOversubscribedTrees) {
    // Three codes of length 1 cannot exist.
    const uint8_t tree[] = {0x11, 0x11, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    chd::BitReader bits(tree, sizeof(tree));
    chd::Huffman huffman(16, 8);
    EXPECT_FALSE(huffman.import_tree_rle(bits));
}

// Packs a string of '0' and '1' most significant bit first.
std::vector<uint8_t> bit_string(const std::string& bits) {
    std::vector<uint8_t> bytes((bits.size() + 7) / 8);
    for (size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == '1') bytes[i / 8] |= uint8_t(0x80 >> (i % 8));
    }
    return bytes;
}

// The huff codec's tree: a small code (symbols 0 and 1, one bit each) gives symbol 0 the
// length 0, then repeats it 9 + 8-bit extension times; the 256 lengths must come out exact.
TEST(ChdHuffman, HuffTreeRepeatsStopAtTheLastSymbol) {
    struct Case {
        int extension;
        bool accepted;
    } cases[] = {{246, true}, {247, false}};
    for (const Case& c : cases) {
        std::string ext;
        for (int b = 7; b >= 0; --b) ext += (c.extension >> b) & 1 ? '1' : '0';
        const auto bytes = bit_string(
            "001"
            "000"
            "001"
            "111"
            "1"
            "0"
            "111" +
            ext);
        chd::BitReader bits(bytes.data(), bytes.size());
        chd::Huffman huffman(256, 16);
        EXPECT_EQ(huffman.import_tree_huffman(bits), c.accepted) << c.extension;
    }
}

TEST(CdEcc, RebuildsStrippedSyncAndParity) {
    // Mode 1 sectors, and Mode 2 Form 1 ones, whose parity leaves out the header.
    for (const char* file : {"track03.bin", "gaps_data.bin"}) {
        SCOPED_TRACE(file);
        const auto track = read_file(disc_dir() / file);
        ASSERT_GE(track.size(), 2352u * 20);
        for (size_t s : {0, 16, 19}) {
            std::vector<uint8_t> sector(track.begin() + std::ptrdiff_t(s * 2352),
                                        track.begin() + std::ptrdiff_t((s + 1) * 2352));
            std::vector<uint8_t> stripped = sector;
            std::memset(stripped.data(), 0, 12);
            std::memset(stripped.data() + 0x81C, 0, 276);
            chd::regenerate_sector_ecc(stripped.data());
            EXPECT_EQ(stripped, sector) << s;
        }
    }
}

std::string open_error(const fs::path& path) {
    std::string error;
    auto disc = open_disc(path, error);
    return disc ? "opened" : error;
}

// A copy of a test CHD with its bytes changed by edit.
template <typename Edit>
fs::path edited(const std::string& source, const std::string& name, Edit edit) {
    auto bytes = read_file(disc_dir() / source);
    edit(bytes);
    fs::path out = scratch_dir("chd-" + name) / (name + ".chd");
    write_file(out, bytes);
    return out;
}

uint64_t be64_at(const std::vector<uint8_t>& b, size_t at) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = v << 8 | b[at + i];
    return v;
}

TEST(ChdOpen, BrokenFilesGiveTheirMessages) {
    using Bytes = std::vector<uint8_t>;
    struct Case {
        fs::path path;
        std::string message;
    } cases[] = {
        {disc_dir() / "absent.chd", "chd_open: file not found or not readable"},
        {edited("disc.chd", "truncated", [](Bytes& b) { b.resize(b.size() / 2); }),
         "chd_open: file is truncated"},
        {edited("disc.chd", "short", [](Bytes& b) { b.resize(60); }),
         "chd_open: file is truncated"},
        {edited("disc.chd", "magic", [](Bytes& b) { b[0] = 'X'; }), "chd_open: not a CHD file"},
        {edited("disc.chd", "v4", [](Bytes& b) { b[15] = 4; }),
         "chd_open: unsupported CHD version (only version 5 is read)"},
        {edited("disc.chd", "parent", [](Bytes& b) { b[110] = 1; }),
         "chd_open: CHD needs a parent image, which is not supported"},
        {edited("disc.chd", "codec", [](Bytes& b) { b[16] = 'x'; }),
         "chd_open: unsupported CHD compression codec"},
        {edited("disc.chd", "map", [](Bytes& b) { b[size_t(be64_at(b, 40)) + 11] ^= 0x10; }),
         "chd_open: CHD hunk map CRC mismatch"},
        {edited("cd.chd", "notrack",
                [](Bytes& b) {
                    for (size_t i = 0; i + 6 < b.size(); ++i) {
                        if (std::memcmp(&b[i], "TRACK:", 6) == 0) b[i] = 'X';
                    }
                }),
         "CHD has no CD track metadata"},
        {disc_dir() / "smallhunk.chd", "CHD hunk smaller than one CD frame"},
        {disc_dir() / "oddhunk.chd", "CHD hunk is not a whole number of CD frames"},
    };
    for (const Case& c : cases) EXPECT_EQ(open_error(c.path), c.message) << c.path;
}

// Replaces one metadata text in place, padding with spaces to its stored length.
fs::path with_metadata(const std::string& name, const std::string& old_text,
                       const std::string& new_text) {
    return edited("cd.chd", name, [&](std::vector<uint8_t>& b) {
        for (size_t i = 0; i + old_text.size() < b.size(); ++i) {
            if (std::memcmp(&b[i], old_text.data(), old_text.size()) != 0) continue;
            size_t end = i;
            while (b[end] != 0) ++end;
            ASSERT_LE(new_text.size(), end - i);
            std::memset(&b[i], ' ', end - i);
            std::memcpy(&b[i], new_text.data(), new_text.size());
            return;
        }
        FAIL() << old_text;
    });
}

TEST(ChdMetadata, PregapPadAndTypesPlaceTracks) {
    const auto iso = read_file(disc_dir() / "cd_data.iso");
    const uint32_t data = uint32_t(iso.size() / 2048);
    const auto audio = read_file(disc_dir() / "cd_audio.bin");
    const std::string t2 = "TRACK:2 TYPE:AUDIO";
    struct Case {
        std::string name, old_text, new_text;
        uint32_t track, start, count, sector_size, source_sector;
    } cases[] = {
        // A stored pregap (PGTYPE starting with V) is the first of the track's frames: the
        // track starts after it on the disc and in the file, and ends with its own frames.
        {"vpregap", t2, "TRACK:2 TYPE:AUDIO FRAMES:400 PREGAP:150 PGTYPE:VAUDIO", 1, data + 150,
         250, 2352, 150},
        // A virtual pregap moves the track's LBA but not its frames.
        {"pregap", t2, "TRACK:2 TYPE:AUDIO FRAMES:400 PREGAP:150", 1, data + 150, 400, 2352, 0},
        {"pad", "TRACK:1", "TRACK:1 TYPE:MODE1 FRAMES:" + std::to_string(data) + " PAD:1", 0, 0,
         data - 1, 2048, 0},
        {"form1", "TRACK:1", "TRACK:1 TYPE:MODE2_FORM1 FRAMES:" + std::to_string(data), 0, 0, data,
         2048, 0},
        {"mode2raw", "TRACK:1", "TRACK:1 TYPE:MODE2_RAW FRAMES:" + std::to_string(data), 0, 0, data,
         2352, 0},
        // Mode-2 frames keep their subheader, so their sectors are 2336 bytes.
        {"mode2", "TRACK:1", "TRACK:1 TYPE:MODE2 FRAMES:" + std::to_string(data), 0, 0, data, 2336,
         0},
        {"form_mix", "TRACK:1", "TRACK:1 TYPE:MODE2_FORM_MIX FRAMES:" + std::to_string(data), 0, 0,
         data, 2336, 0},
        // Form-2 frames hold their user data from the start, read as the first 2048 bytes.
        {"form2", "TRACK:1", "TRACK:1 TYPE:MODE2_FORM2 FRAMES:" + std::to_string(data), 0, 0, data,
         2048, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto disc = open_disc(with_metadata(c.name, c.old_text, c.new_text), error);
        ASSERT_TRUE(disc) << error;
        const DiscTrack& t = disc->tracks[c.track];
        EXPECT_EQ(t.start, c.start);
        ASSERT_EQ(t.count, c.count);
        EXPECT_EQ(t.sector_size, c.sector_size);
        if (c.track == 1) {
            // The first and the last sector are the track's own, and nothing follows them.
            uint8_t sector[2352];
            ASSERT_TRUE(disc->read_sector(t.start, sector));
            EXPECT_EQ(std::memcmp(sector, &audio[size_t(c.source_sector) * 2352], 2352), 0);
            ASSERT_TRUE(disc->read_sector(t.start + t.count - 1, sector));
            EXPECT_EQ(
                std::memcmp(sector, &audio[size_t(c.source_sector + t.count - 1) * 2352], 2352), 0);
            EXPECT_FALSE(disc->read_sector(t.start + t.count, sector));
        }
    }
    std::string error;
    EXPECT_FALSE(open_disc(with_metadata("badnum", "TRACK:1", "TRACK:1 FRAMES:x"), error));
    EXPECT_EQ(error, "CHD track metadata has a bad number: FRAMES:x");
    EXPECT_FALSE(open_disc(with_metadata("bignum", "TRACK:1", "TRACK:1 FRAMES:4294967296"), error));
    EXPECT_EQ(error, "CHD track metadata has a bad number: FRAMES:4294967296");
    EXPECT_FALSE(open_disc(
        with_metadata("longpregap", t2, "TRACK:2 TYPE:AUDIO FRAMES:100 PREGAP:150 PGTYPE:VAUDIO"),
        error));
    EXPECT_EQ(error, "CHD track metadata has a pregap longer than its track: 2");
}

// A hunk that fails its check must not be served afterwards from a half-written cache: the
// hunk with the wrong CRC decompresses whole into the cache buffer before the check fails.
TEST(ChdRead, FailedHunkReadsNeverServeStaleData) {
    const auto source = read_file(disc_dir() / "track03.bin");
    const fs::path broken = scratch_dir("chd-stale") / "stale.chd";
    // Track 3 starts at CHD frame 45004, the first frame of hunk 5625 (8 frames a hunk).
    test::rewrite_chd_zstd(disc_dir() / "disc.chd", broken, true, 5626);
    std::string error;
    auto disc = open_disc(broken, error);
    ASSERT_TRUE(disc) << error;
    uint8_t sector[2352];
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(disc->read_sector(45000, sector));
        EXPECT_EQ(std::memcmp(sector, source.data(), 2352), 0) << round;
        EXPECT_FALSE(disc->read_sector(45004, sector));
        EXPECT_FALSE(disc->read_sector(45011, sector));
    }
    ASSERT_TRUE(disc->read_sector(45003, sector));
    EXPECT_EQ(std::memcmp(sector, source.data() + 3 * 2352, 2352), 0);
    ASSERT_TRUE(disc->read_sector(45012, sector));
    EXPECT_EQ(std::memcmp(sector, source.data() + 12 * 2352, 2352), 0);
}

// Damaged payloads of a chdman file fail their reads; the rest of the disc still reads.
TEST(ChdRead, DamagedPayloadFailsOnlyItsHunks) {
    const auto source = read_file(disc_dir() / "track03.bin");
    fs::path broken = edited("zl.chd", "crc", [](std::vector<uint8_t>& b) {
        const size_t map = size_t(be64_at(b, 40));
        for (size_t i = map - 6000; i < map - 5990; ++i) b[i] ^= 0xFF;
    });
    std::string error;
    auto disc = open_disc(broken, error);
    ASSERT_TRUE(disc) << error;
    const DiscTrack& t = disc->tracks[2];
    uint32_t failed = 0;
    uint8_t sector[2352];
    for (uint32_t lba = t.start; lba < t.start + t.count; ++lba) {
        if (!disc->read_sector(lba, sector)) {
            ++failed;
        } else {
            EXPECT_EQ(std::memcmp(sector, &source[size_t(lba - t.start) * 2352], 2352), 0) << lba;
        }
    }
    EXPECT_GT(failed, 0u);
    EXPECT_LT(failed, 40u);
}

}  // namespace
}  // namespace korvid::gdrom
