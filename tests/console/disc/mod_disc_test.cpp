// The mod overlay, checked by extracting the served filesystem with xorriso.
#include <gtest/gtest.h>

#include <cstring>

#include "console/disc/disc.h"
#include "console/disc/iso9660.h"
#include "console/disc/mod_disc.h"
#include "tests/console/disc/disc_test_support.h"

namespace korvid::gdrom {
namespace {

namespace fs = std::filesystem;
using test::disc_dir;
using test::read_file;
using test::source_dir;
using test::write_file;

// Byte i is i * 13 + seed + i / 2048, cut to 8 bits. Without the last term the pattern would
// repeat every 256 bytes and all 2048-byte sectors would be alike, so a sector served from the
// wrong place would go unnoticed. With seed 2, byte 0 is 2 and byte 2048 is 3.
std::vector<uint8_t> bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + seed + (i >> 11));
    return v;
}

// Maps each regular file's path below root, in upper case with forward slashes, to its contents.
// The upper-casing lets trees with different letter case compare equal; two names that differ only
// in case would share one entry. Directories are skipped, so an empty one leaves no trace in the
// map.
std::map<std::string, std::vector<uint8_t>> tree_files(const fs::path& root) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            std::string rel = e.path().lexically_relative(root).generic_string();
            // toupper is undefined for negative values other than EOF, hence the cast of a
            // possibly signed char.
            for (char& c : rel) c = char(std::toupper(static_cast<unsigned char>(c)));
            files[rel] = read_file(e.path());
        }
    }
    return files;
}

// Writes the user data of the disc's data track as an ISO image and extracts it with xorriso.
std::map<std::string, std::vector<uint8_t>> extract(Disc& disc, const fs::path& scratch) {
    const DiscTrack* t = data_track(disc);
    std::vector<uint8_t> iso(size_t(t->count) * 2048);
    for (uint32_t i = 0; i < t->count; ++i) {
        EXPECT_TRUE(read_user_sector(disc, t->start + i, &iso[size_t(i) * 2048])) << i;
    }
    write_file(scratch / "served.iso", iso);
    // Files left from an earlier extraction would otherwise be counted as part of this tree.
    fs::remove_all(scratch / "out");
    int status = 0;
    // The image file begins at block 0 while its records hold disc LBAs, so the negative
    // displacement takes the track's start off each address. With osirrox on, xorriso may write
    // the extracted files to disk.
    test::run("xorriso -osirrox on -displacement -" + std::to_string(t->start) + " -indev '" +
                  (scratch / "served.iso").string() + "' -extract / '" +
                  (scratch / "out").string() + "' >/dev/null 2>&1",
              &status);
    EXPECT_EQ(status, 0);
    return tree_files(scratch / "out");
}

TEST(ModDisc, ServedTreeEqualsTheExpectedTree) {
    const fs::path scratch = test::scratch_dir("mods");
    // Folder a is listed before b below, and both hold STAGE1.BIN under names that differ in case.
    // The missing folder in the list has to be passed over without an error.
    const fs::path a = scratch / "a", b = scratch / "b";
    write_file(a / "1ST_READ.BIN", bytes(100000, 1));    // fewer sectors: in place
    write_file(a / "data/stage1.bin", bytes(10000, 2));  // 5 sectors instead of 3: relocated
    write_file(a / "DATA/STAGE2.BIN", bytes(0, 0));      // emptied in place
    write_file(a / "NEW.TXT", bytes(10, 3));
    write_file(b / "DATA/STAGE1.BIN", bytes(10000, 9));  // the first folder wins
    write_file(b / "README.TXT", bytes(9000, 4));        // relocated after stage1
    std::string error;
    auto image = open_disc(disc_dir() / "disc.gdi", error);
    ASSERT_TRUE(image) << error;
    // Taken before apply_mods gets ownership of the image, which leaves the pointer null.
    const uint32_t data_end = image->tracks[2].start + image->tracks[2].count;
    std::string log;
    auto disc = apply_mods(std::move(image), {scratch / "missing", a, b}, log);
    ASSERT_TRUE(dynamic_cast<ModDisc*>(disc.get()));
    // The 10000 and 9000 byte files each round up to 5 sectors of 2048, so the data track grows by
    // 10 sectors past its old end.
    EXPECT_EQ(disc->tracks[2].count + disc->tracks[2].start, data_end + 5 + 5);
    EXPECT_EQ(disc->disc_type, disc_type_gdrom);
    EXPECT_EQ(disc->name, (disc_dir() / "disc.gdi").string());

    // The bare literal is wrapped in std::string because the loop deduces one element type for the
    // whole braced list.
    for (const std::string& line :
         {"mods: 1ST_READ.BIN <- " + (a / "1ST_READ.BIN").string() + " (100000 bytes, in place)\n",
          "mods: data/stage1.bin <- " + (a / "data/stage1.bin").string() +
              " (10000 bytes, relocated)\n",
          "mods: DATA/STAGE2.BIN <- " + (a / "DATA/STAGE2.BIN").string() + " (0 bytes, in place)\n",
          std::string("mods: ignored NEW.TXT (not on the disc)\n"),
          "mods: README.TXT <- " + (b / "README.TXT").string() + " (9000 bytes, relocated)\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "in\n" << log;
    }
    // The losing file in folder b must not show up in the log at all, not even as ignored.
    EXPECT_EQ(log.find((b / "DATA/STAGE1.BIN").string()), std::string::npos) << log;

    // The maps are compared whole, so NEW.TXT turning up in the served tree would fail the test
    // just as a wrong byte would.
    auto want = tree_files(source_dir() / "tree");
    want["1ST_READ.BIN"] = bytes(100000, 1);
    want["DATA/STAGE1.BIN"] = bytes(10000, 2);
    want["DATA/STAGE2.BIN"] = {};
    want["README.TXT"] = bytes(9000, 4);
    EXPECT_EQ(extract(*disc, scratch), want);

    std::vector<IsoEntry> entries;
    ASSERT_TRUE(list_iso9660(*disc, entries));
    for (const IsoEntry& e : entries) {
        if (e.path == "DATA/STAGE1.BIN") {
            EXPECT_EQ(e.lba, data_end);
        } else if (e.path == "README.TXT") {
            EXPECT_EQ(e.lba, data_end + 5);
        }
    }
    // Served sectors of a raw track carry a sync pattern, a BCD address and mode 1.
    uint8_t sector[2352];
    ASSERT_TRUE(disc->read_sector(data_end, sector));
    const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(std::memcmp(sector, sync, 12), 0);
    // Header addresses count from 150 sectors before LBA 0, at 75 sectors a second and 4500 a
    // minute. LBA 45000 gives 45150, which is 10:02:00 and is stored in BCD as 0x10, 0x02, 0x00.
    const uint32_t address = data_end + 150;
    EXPECT_EQ(sector[12], (address / 4500) / 10 * 16 + (address / 4500) % 10);
    EXPECT_EQ(sector[13], ((address / 75) % 60) / 10 * 16 + ((address / 75) % 60) % 10);
    EXPECT_EQ(sector[14], (address % 75) / 10 * 16 + (address % 75) % 10);
    EXPECT_EQ(sector[15], 1);
    EXPECT_EQ(std::memcmp(sector + 16, bytes(10000, 2).data(), 2048), 0);
    ASSERT_TRUE(disc->read_sector(data_end + 4, sector));
    const auto tail = bytes(10000, 2);
    // Four full sectors hold 8192 of the 10000 bytes, so the fifth carries the last 1808 and its
    // next byte must be zero padding.
    EXPECT_EQ(std::memcmp(sector + 16, tail.data() + 8192, 1808), 0);
    EXPECT_EQ(sector[16 + 1808], 0);
}

TEST(ModDisc, RelocationsNeverCoverAFollowingTrack) {
    const fs::path scratch = test::scratch_dir("mods-after");
    for (const char* f : {"track01.bin", "track02.raw", "track03.bin"}) {
        // The track list names its files relative to its own folder, so they have to stand beside
        // it.
        fs::copy_file(disc_dir() / f, scratch / f);
    }
    test::write_text(scratch / "four.gdi",
                     "4\n1 0 4 2352 track01.bin 0\n2 450 0 2352 track02.raw 0\n"
                     "3 45000 4 2352 track03.bin 0\n4 46000 0 2352 track02.raw 0\n");
    // 20000 bytes need 10 sectors. Track 4 takes up LBA 46000 to 46301, so the file goes to 46302,
    // behind the last track and not directly behind the data track.
    write_file(scratch / "mod/DATA/STAGE1.BIN", bytes(20000, 5));
    std::string error, log;
    auto image = open_disc(scratch / "four.gdi", error);
    ASSERT_TRUE(image) << error;
    const auto before = image->tracks;
    auto disc = apply_mods(std::move(image), {scratch / "mod"}, log);
    ASSERT_TRUE(dynamic_cast<ModDisc*>(disc.get())) << log;
    // The last track grows by the 10 sectors instead of the data track, whose count stays as it
    // was.
    EXPECT_EQ(disc->tracks[2].count, before[2].count);
    EXPECT_EQ(disc->tracks[3].start + disc->tracks[3].count, 46302u + 10);
    std::vector<IsoEntry> entries;
    ASSERT_TRUE(list_iso9660(*disc, entries));
    for (const IsoEntry& e : entries) {
        if (e.path == "DATA/STAGE1.BIN") {
            EXPECT_EQ(e.lba, 46302u);
        }
    }
    const auto audio = read_file(disc_dir() / "track02.raw");
    uint8_t sector[2352];
    // The first two sectors and the last one of the audio track must still come from its own file.
    for (uint32_t lba : {46000u, 46001u, 46301u}) {
        ASSERT_TRUE(disc->read_sector(lba, sector));
        EXPECT_EQ(std::memcmp(sector, &audio[size_t(lba - 46000) * 2352], 2352), 0) << lba;
    }
    uint8_t user[2048];
    ASSERT_TRUE(read_user_sector(*disc, 46302, user));
    EXPECT_EQ(std::memcmp(user, bytes(20000, 5).data(), 2048), 0);
}

TEST(ModDisc, NothingAppliedReturnsTheImage) {
    const fs::path scratch = test::scratch_dir("mods-none");
    write_file(scratch / "mod/OTHER.BIN", bytes(10, 1));
    std::string error, log;
    auto image = open_disc(disc_dir() / "disc.gdi", error);
    // Ownership moves through both apply_mods calls, and this address shows that the very same
    // object comes back, with no overlay around it.
    Disc* raw = image.get();
    auto disc = apply_mods(std::move(image), {scratch / "mod"}, log);
    EXPECT_EQ(disc.get(), raw);
    EXPECT_EQ(log, "mods: ignored OTHER.BIN (not on the disc)\n");
    disc = apply_mods(std::move(disc), {}, log);
    EXPECT_EQ(disc.get(), raw);
}

}  // namespace
}  // namespace korvid::gdrom
