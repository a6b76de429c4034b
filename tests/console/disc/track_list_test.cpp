// The .gdi and .cue track lists, their messages and their sector reads.
#include <gtest/gtest.h>

#include <cstring>

#include "console/disc/disc.h"
#include "tests/console/disc/disc_test_support.h"

namespace korvid::gdrom {
namespace {

namespace fs = std::filesystem;
using test::scratch_dir;
using test::write_file;
using test::write_text;

// n sectors of size bytes, each filled with its index plus seed.
std::vector<uint8_t> sectors(uint32_t n, uint32_t size, uint8_t seed) {
    std::vector<uint8_t> v(size_t(n) * size);
    // Each byte of a sector has the same value, so one byte tells which file sector was read: with
    // seed 90, file sector 3 reads as 93. Values wrap at 256.
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i / size + seed);
    return v;
}

std::unique_ptr<Disc> open(const fs::path& p, std::string& error) {
    return open_disc(p, error);
}

// A failed ASSERT leaves only this helper, so the calling test goes on after a wrong track count.
// The early return keeps the loop from indexing past the end of the shorter list.
void expect_tracks(const Disc& disc, const std::vector<DiscTrack>& want) {
    ASSERT_EQ(disc.tracks.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "track " << want[i].number);
        EXPECT_EQ(disc.tracks[i].number, want[i].number);
        EXPECT_EQ(disc.tracks[i].start, want[i].start);
        EXPECT_EQ(disc.tracks[i].count, want[i].count);
        EXPECT_EQ(disc.tracks[i].sector_size, want[i].sector_size);
        EXPECT_EQ(disc.tracks[i].data, want[i].data);
    }
}

// Lines that are junk or have too few numbers are skipped, so notracks.gdi ends in the message
// about no tracks and not in one about a line. The type is judged by extension before the file is
// looked for: image.gdix does not exist, yet its type is what gets reported. Control bytes from a
// track list appear in messages as \x1b and the like.
TEST(TrackList, BrokenInputsGiveTheirMessages) {
    const fs::path dir = scratch_dir("broken");
    write_text(dir / "empty.gdi", "");
    write_text(dir / "notracks.gdi", "3\n\n1 0 4\njunk line\n");
    write_text(dir / "missing.gdi", "1\n1 0 4 2352 nothere.bin 0\n");
    write_text(dir / "missing.cue", "FILE \"nothere.bin\" BINARY\n");
    write_text(dir / "escape.gdi", "1\n1 0 4 2352 \"\x1b]0;x\x07.bin\" 0\n");
    write_text(dir / "notracks.cue", "REM nothing here\n");
    write_text(dir / "image.iso", "");
    struct Case {
        fs::path path;
        std::string message;
    } cases[] = {
        {dir / "image.iso", "unsupported disc image type: .iso"},
        {dir / "image", "unsupported disc image type: "},
        {dir / "image.gdix", "unsupported disc image type: .gdix"},
        {dir / "absent.gdi", "cannot open " + (dir / "absent.gdi").string()},
        {dir / "absent.cue", "cannot open " + (dir / "absent.cue").string()},
        {dir / "empty.gdi", "empty GDI"},
        {dir / "notracks.gdi", "GDI lists no tracks"},
        {dir / "missing.gdi", "GDI track file missing: " + (dir / "nothere.bin").string()},
        {dir / "missing.cue", "cue track file missing: " + (dir / "nothere.bin").string()},
        {dir / "notracks.cue", "cue lists no tracks"},
        {dir / "escape.gdi", "GDI track file missing: " + (dir / "\\x1b]0;x\\x07.bin").string()},
    };
    for (const Case& c : cases) {
        // The old text must be replaced, not added to.
        std::string error = "old";
        EXPECT_FALSE(open(c.path, error)) << c.path;
        EXPECT_EQ(error, c.message) << c.path;
    }
}

TEST(Gdi, ParsesLinesLooselyAndSortsTracks) {
    const fs::path dir = scratch_dir("gdi");
    write_file(dir / "a b.bin", sectors(10, 2352, 1));
    write_file(dir / "t1.bin", sectors(4, 2048, 50));
    // Of these 6 sectors the offset 4672 skips two, as 2 * 2336 = 4672, which leaves the 4 sectors
    // expected for track 3.
    write_file(dir / "off.bin", sectors(6, 2336, 90));
    // CR LF line ends, a wrong count line, quotes, a missing offset, a three-number line, and
    // a track file named in another letter case than on disk.
    write_text(dir / "Disc.GDI",
               "2\r\n"
               "3 45000 4 2336 OFF.BIN 4672\r\n"
               "1 0 4 2048 t1.bin\r\n"
               "9 9 9\r\n"
               "2 600 0 2352 \"a b.bin\" 0\r\n"
               "\r\n");
    std::string error;
    auto disc = open(dir / "Disc.GDI", error);
    ASSERT_TRUE(disc) << error;
    expect_tracks(*disc,
                  {{1, 0, 4, 2048, true}, {2, 600, 10, 2352, false}, {3, 45000, 4, 2336, true}});
    EXPECT_EQ(disc->disc_type, disc_type_gdrom);
    // Tracks 1 and 3 both hold data; the one in the high-density area is chosen.
    EXPECT_EQ(data_track(*disc)->number, 3u);
    EXPECT_EQ(end_lba(*disc), 45004u);

    uint8_t sector[2352];
    ASSERT_TRUE(disc->read_sector(45001, sector));
    // LBA 45001 is the track's second sector and, after the two skipped, file sector 3: 90 + 3 =
    // 93.
    EXPECT_EQ(sector[0], 93);  // the offset skipped two sectors of the file
    uint8_t user[2048];
    ASSERT_TRUE(read_user_sector(*disc, 45001, user));
    // A 2336-byte sector starts with its 8-byte subheader, and the user data follows it.
    EXPECT_EQ(std::memcmp(user, sector + 8, 2048), 0);
    ASSERT_TRUE(disc->read_sector(603, sector));
    // Fourth sector of track 2, with seed 1; checking the last byte shows that all 2352 bytes were
    // filled.
    EXPECT_EQ(sector[2351], 4);
    // A marker to show that refused reads leave the buffer alone. LBA 45004 is one past the last
    // track, and LBA 4 lies in the hole between track 1 and track 2.
    std::memset(sector, 0x5A, sizeof(sector));
    EXPECT_FALSE(disc->read_sector(45004, sector));
    EXPECT_FALSE(disc->read_sector(4, sector));
    EXPECT_EQ(sector[0], 0x5A);
}

// A 4000-byte sector would not fit the caller's 2352-byte buffer, so its read must fail. A
// 2324-byte sector can be read but gives no user data. The line with sector size 0 yields no
// track, which leaves two.
TEST(Gdi, OddSectorSizesNeitherOverflowNorServeUserData) {
    const fs::path dir = scratch_dir("gdi-odd");
    write_file(dir / "big.bin", sectors(3, 4000, 0));
    write_file(dir / "form2.bin", sectors(3, 2324, 0));
    write_text(dir / "odd.gdi",
               "2\n1 0 4 4000 big.bin 0\n2 10 4 2324 form2.bin 0\n3 20 4 0 big.bin 0\n");
    std::string error;
    auto disc = open(dir / "odd.gdi", error);
    ASSERT_TRUE(disc) << error;
    ASSERT_EQ(disc->tracks.size(), 2u);
    EXPECT_EQ(disc->disc_type, disc_type_cdrom_xa);
    uint8_t sector[2352], user[2048];
    EXPECT_FALSE(disc->read_sector(0, sector));
    EXPECT_TRUE(disc->read_sector(10, sector));
    EXPECT_FALSE(read_user_sector(*disc, 10, user));
}

// Each file begins where the one before it ended, counted in sectors of that file's own size: 20
// sectors of 2048 bytes put audio.bin at LBA 20, and INDEX 01 two frames in puts track 2 at 22.
// The high-density remark moves the count on to 45000, so hd.bin's index of one frame gives 45001.
// Keywords and file names match in either letter case.
TEST(Cue, RunningLbaUsesEachFilesSectorSize) {
    const fs::path dir = scratch_dir("cue");
    write_file(dir / "data.iso", sectors(20, 2048, 0));
    write_file(dir / "audio.bin", sectors(8, 2352, 100));
    write_file(dir / "hd.bin", sectors(5, 2352, 200));
    write_text(dir / "disc.cue",
               "file \"data.iso\" BINARY\r\n"
               "  track 01 MODE1/2048\r\n"
               "    INDEX 01 00:00:00\r\n"
               "FILE \"AUDIO.BIN\" BINARY\r\n"
               "  TRACK 02 AUDIO\r\n"
               "    INDEX 00 00:00:00\r\n"
               "    INDEX 01 00:00:02\r\n"
               "  TRACK 03 audio\r\n"
               "REM HIGH-DENSITY AREA\r\n"
               "FILE hd.bin BINARY\r\n"
               "  TRACK 04 MODE1/2352\r\n"
               "    INDEX 01 00:00:01\r\n");
    std::string error;
    auto disc = open(dir / "disc.cue", error);
    ASSERT_TRUE(disc) << error;
    expect_tracks(*disc, {{1, 0, 20, 2048, true},
                          {2, 22, 6, 2352, false},
                          {3, 20, 8, 2352, true},  // no INDEX 01; a lower-case type is data
                          {4, 45001, 4, 2352, true}});
    EXPECT_EQ(disc->disc_type, disc_type_gdrom);
    uint8_t sector[2352];
    ASSERT_TRUE(disc->read_sector(22, sector));
    // The index also moves the read position within the file: LBA 22 is sector 2 of audio.bin, 100
    // + 2.
    EXPECT_EQ(sector[0], 102);
    ASSERT_TRUE(disc->read_sector(45001, sector));
    EXPECT_EQ(sector[0], 201);
}

// Mode-2 tracks of 2336-byte sectors keep their subheader in the file; a file shorter than one
// sector gives a track without sectors.
TEST(Cue, Mode2TracksAndTinyFiles) {
    const fs::path dir = scratch_dir("cue-mode2");
    write_file(dir / "m2.bin", sectors(6, 2336, 10));
    write_file(dir / "tiny.bin", std::vector<uint8_t>(100, 7));
    write_text(dir / "disc.cue",
               "FILE m2.bin BINARY\n  TRACK 01 MODE2/2336\n    INDEX 01 00:00:00\n"
               "FILE tiny.bin BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    std::string error;
    auto disc = open(dir / "disc.cue", error);
    ASSERT_TRUE(disc) << error;
    ASSERT_EQ(disc->tracks.size(), 2u);
    EXPECT_EQ(disc->tracks[0].sector_size, 2336u);
    EXPECT_EQ(disc->tracks[0].count, 6u);
    EXPECT_EQ(disc->tracks[1].start, 6u);
    // 100 bytes divided by 2352 round down to no sectors. The track is still listed, but a read at
    // its start must fail.
    EXPECT_EQ(disc->tracks[1].count, 0u);
    uint8_t user[2048];
    ASSERT_TRUE(read_user_sector(*disc, 4, user));
    // LBA 4 is file sector 4, filled with 10 + 4.
    EXPECT_EQ(user[0], 14);
    uint8_t sector[2352];
    EXPECT_FALSE(disc->read_sector(6, sector));
}

// Raw data sectors give their user data after the header, and after the subheader too in
// Mode 2; raw audio has no header to read.
TEST(Cue, UserDataOfRawSectorsFollowsTheirMode) {
    const fs::path dir = scratch_dir("cue-raw-modes");
    std::vector<uint8_t> data = sectors(2, 2352, 0), audio = sectors(1, 2352, 0);
    // The constant fill from sectors would hide a wrong offset, so the bytes count up instead:
    // user data taken from offset 16 starts with 16, from offset 24 with 24.
    for (size_t i = 0; i < 2352; ++i) data[i] = audio[i] = uint8_t(i % 251);
    std::copy(data.begin(), data.begin() + 2352, data.begin() + 2352);
    // Byte 15 of a raw data sector is its mode. It is set after the copy, so the two sectors
    // differ in this byte alone.
    data[15] = 1;
    data[2352 + 15] = 2;
    // In audio this byte is just a sample; reading it as mode 2 would wrongly move the user data
    // to offset 24.
    audio[15] = 2;
    write_file(dir / "data.bin", data);
    write_file(dir / "audio.bin", audio);
    write_text(dir / "disc.cue",
               "FILE data.bin BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
               "FILE audio.bin BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    std::string error;
    auto disc = open(dir / "disc.cue", error);
    ASSERT_TRUE(disc) << error;
    // LBA 0 gives offset 16 although the cue calls the track MODE2, so the mode in each sector's
    // own header decides.
    struct Case {
        uint32_t lba, user_offset;
    } cases[] = {{0, 16}, {1, 24}, {2, 16}};
    for (const Case& c : cases) {
        uint8_t user[2048];
        ASSERT_TRUE(read_user_sector(*disc, c.lba, user)) << c.lba;
        const uint8_t* sector = c.lba < 2 ? &data[size_t(c.lba) * 2352] : audio.data();
        EXPECT_EQ(std::memcmp(user, sector + c.user_offset, 2048), 0) << c.lba;
    }
}

// PREGAP and POSTGAP lines leave sectors that no file holds: they move the track (PREGAP) or
// the tracks after it (POSTGAP), and a track followed by a gap in its own file ends there.
TEST(Cue, GapsMoveTheTracksAfterThem) {
    // Track 1 ends at file sector 4, where track 2's index stands. The pregap of 5 moves track 2
    // to LBA 9, its 6 remaining file sectors reach to 14, and the postgap of 3 puts b.bin at 18.
    const fs::path dir = scratch_dir("cue-gaps");
    write_file(dir / "a.bin", sectors(10, 2352, 0));
    write_file(dir / "b.bin", sectors(3, 2352, 100));
    write_text(dir / "disc.cue",
               "FILE a.bin BINARY\n"
               "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
               "  TRACK 02 AUDIO\n    PREGAP 00:00:05\n    INDEX 01 00:00:04\n"
               "    POSTGAP 00:00:03\n"
               "FILE b.bin BINARY\n"
               "  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n");
    std::string error;
    auto disc = open(dir / "disc.cue", error);
    ASSERT_TRUE(disc) << error;
    expect_tracks(*disc, {{1, 0, 4, 2352, true}, {2, 9, 6, 2352, false}, {3, 18, 3, 2352, false}});
    // Sector byte 0 names the file sector read (b.bin's count from 100); -1: no sector.
    struct Read {
        uint32_t lba;
        int sector;
    } reads[] = {{3, 3}, {4, -1}, {8, -1}, {9, 4}, {14, 9}, {15, -1}, {17, -1}, {18, 100}};
    for (const Read& r : reads) {
        uint8_t sector[2352];
        const bool ok = disc->read_sector(r.lba, sector);
        EXPECT_EQ(ok, r.sector >= 0) << r.lba;
        if (ok && r.sector >= 0) {
            EXPECT_EQ(sector[0], r.sector) << r.lba;
        }
    }
}

// Lines that cannot be used whole are refused, naming the file and the line.
TEST(TrackList, BadLinesAreRefusedWithTheirLine) {
    const fs::path dir = scratch_dir("bad-lines");
    write_file(dir / "t.bin", sectors(2, 2352, 0));
    std::string far_track = "FILE t.bin BINARY\n  TRACK 01 AUDIO\n";
    // Enough 99:59:74 gaps to place the track past LBA 2^32.
    for (int i = 0; i < 9545; ++i) far_track += "    PREGAP 99:59:74\n";
    far_track += "    INDEX 01 00:00:00\n";
    const std::string cue_head = "FILE t.bin BINARY\n  TRACK 01 AUDIO\n";
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // after "<file> line "
    } cases[] = {
        {"no_name.gdi", "1\n1 0 4 2352\n", "2: no track file name"},
        {"empty_name.gdi", "1\n1 0 4 2352 \"\" 0\n", "2: no track file name"},
        {"big_start.gdi", "1\n1 4294967296 4 2352 t.bin 0\n",
         "2: a number does not fit in 32 bits"},
        {"big_number.gdi", "1\n\n99999999999 0 4 2352 t.bin 0\n",
         "3: a number does not fit in 32 bits"},
        {"big_offset.gdi", "1\n1 0 4 2352 t.bin 99999999999999999999\n",
         "2: the file offset does not fit in 64 bits"},
        {"wraps.gdi", "1\n1 4294967295 4 2352 t.bin 0\n", "2: the track ends past the last LBA"},
        {"minutes.cue", cue_head + "    INDEX 01 100:00:00\n",
         "3: index position 100:00:00 is not a time from 00:00:00 to 99:59:74"},
        {"seconds.cue", cue_head + "    INDEX 01 00:60:00\n",
         "3: index position 00:60:00 is not a time from 00:00:00 to 99:59:74"},
        {"frames.cue", cue_head + "    INDEX 01 00:00:75\n",
         "3: index position 00:00:75 is not a time from 00:00:00 to 99:59:74"},
        {"negative.cue", cue_head + "    INDEX 01 -1:00:00\n",
         "3: index position -1:00:00 is not a time from 00:00:00 to 99:59:74"},
        {"index_number.cue", cue_head + "    INDEX 4294967297 00:00:00\n",
         "3: the index number is not a number of at most 32 bits"},
        {"track_number.cue", "FILE t.bin BINARY\n  TRACK 4294967296 AUDIO\n",
         "2: the track number is not a number of at most 32 bits"},
        {"pregap.cue", cue_head + "    PREGAP 2:00\n",
         "3: PREGAP length 2:00 is not a time from 00:00:00 to 99:59:74"},
        {"control_bytes.cue", cue_head + "    INDEX 01 \x1b[2J\n",
         "3: index position \\x1b[2J is not a time from 00:00:00 to 99:59:74"},
        {"no_file_name.cue", "FILE\n", "1: no file name"},
        {"wraps.cue", far_track, "2: the track ends past the last LBA"},
    };
    for (const Case& c : cases) {
        write_text(dir / c.name, c.text);
        std::string error;
        EXPECT_FALSE(open(dir / c.name, error)) << c.name;
        // Comparing the whole message also checks that the path comes first and that control bytes
        // from the line were escaped.
        EXPECT_EQ(error, (dir / c.name).string() + " line " + c.message) << c.name;
    }
}

}  // namespace
}  // namespace korvid::gdrom
