// The drive's table of contents and the boot file named by IP.BIN.
#include <gtest/gtest.h>

#include <cstring>

#include "console/disc/disc.h"
#include "console/disc/toc.h"
#include "tests/console/disc/disc_test_support.h"

namespace korvid::gdrom {
namespace {

namespace fs = std::filesystem;
using test::disc_dir;
using test::source_dir;

// A disc that is nothing but its track list, for code that should need no sector: each read fails.
// The list must be in place before finish_track_list runs, since that call works on the tracks of
// the disc it is given.
class ListedDisc final : public Disc {
public:
    explicit ListedDisc(std::vector<DiscTrack> list) {
        tracks = std::move(list);
        finish_track_list(*this);
    }
    bool read_sector(uint32_t, uint8_t*) override { return false; }
};

// Word n - 1 belongs to track n and holds its start LBA plus 150, under a top byte of 0x41 for
// data or 0x01 for audio. Words 99 and 100 carry the first and last track numbers in bits 16 to
// 23, word 101 the end of the area plus 150.
TEST(GdToc, WordsOfBothAreas) {
    ListedDisc gd(
        {{1, 0, 300, 2352, true}, {2, 450, 302, 2352, false}, {3, 45000, 1000, 2352, true}});
    uint32_t toc[toc_words];
    build_gd_toc(gd, 0, toc);
    EXPECT_EQ(toc[0], 0x41000096u);
    EXPECT_EQ(toc[1], 0x01000000u | (450 + 150));
    EXPECT_EQ(toc[2], 0xFFFFFFFFu);
    EXPECT_EQ(toc[99], 0x41010000u);
    EXPECT_EQ(toc[100], 0x01020000u);
    EXPECT_EQ(toc[101], 0x41000000u | (450 + 302 + 150));
    // The buffer still holds the first area's words, so words 0 and 1 are right only if the call
    // overwrites the entries it has no track for. Track 3 gives 45000 + 150 = 45150, or 0xB05E.
    build_gd_toc(gd, 1, toc);
    EXPECT_EQ(toc[0], 0xFFFFFFFFu);
    EXPECT_EQ(toc[1], 0xFFFFFFFFu);
    EXPECT_EQ(toc[2], 0x4100B05Eu);
    EXPECT_EQ(toc[99], 0x41030000u);
    EXPECT_EQ(toc[100], 0x41030000u);
    EXPECT_EQ(toc[101], 0x41000000u | (46000 + 150));

    ListedDisc cd({{1, 0, 1234, 2048, true}});
    build_gd_toc(cd, 0, toc);
    EXPECT_EQ(toc[0], 0x41000096u);
    EXPECT_EQ(toc[99], 0x41010000u);
    EXPECT_EQ(toc[100], 0x41010000u);
    EXPECT_EQ(toc[101], 0x41000000u | (1234 + 150));
    // A disc with one area gets a second table in which every word is all ones.
    build_gd_toc(cd, 1, toc);
    for (uint32_t w : toc) EXPECT_EQ(w, 0xFFFFFFFFu);

    // A track at LBA 45000 does not make a second area by itself: with just two tracks the table
    // stays empty.
    ListedDisc two({{1, 0, 300, 2352, true}, {2, 45000, 10, 2352, true}});
    build_gd_toc(two, 1, toc);
    for (uint32_t w : toc) EXPECT_EQ(w, 0xFFFFFFFFu);
    ListedDisc none({});
    build_gd_toc(none, 0, toc);
    for (uint32_t w : toc) EXPECT_EQ(w, 0xFFFFFFFFu);
}

// Positions past 99 have no word of their own; the last-track word still names the last one.
TEST(GdToc, MoreThan99TracksFillOnlyTheirWords) {
    // Track 99 starts at LBA 980 and fills word 98. Track 100 would land on word 99, which must
    // keep the first track's number. The last-track word reads 0x78, which is 120.
    std::vector<DiscTrack> list;
    for (uint32_t i = 0; i < 120; ++i) list.push_back({i + 1, i * 10, 10, 2352, i == 0});
    ListedDisc cd(std::move(list));
    uint32_t toc[toc_words];
    build_gd_toc(cd, 0, toc);
    EXPECT_EQ(toc[0], 0x41000096u);
    EXPECT_EQ(toc[98], 0x01000000u | (980 + 150));
    EXPECT_EQ(toc[99], 0x41010000u);
    EXPECT_EQ(toc[100], 0x01780000u);
    EXPECT_EQ(toc[101], 0x41000000u | (1200 + 150));
}

// The tool prints the digest, a space and then the name, so the text up to the first space is the
// digest. If the command prints nothing, the result is empty.
std::string sha1sum(const fs::path& path) {
    std::string out = test::run("sha1sum '" + path.string() + "'");
    return out.substr(0, out.find(' '));
}

TEST(GdBootFile, ReadBackEqualsTheSourceInEveryFormat) {
    const fs::path scratch = test::scratch_dir("boot");
    const std::string want = sha1sum(source_dir() / "tree/1ST_READ.BIN");
    // Guards the comparisons below: two failed sha1sum runs would both give empty strings and
    // compare equal.
    ASSERT_EQ(want.size(), 40u);
    for (const char* image : {"disc.gdi", "disc.cue", "disc.chd", "fl.chd"}) {
        SCOPED_TRACE(image);
        std::string error;
        auto disc = open_disc(disc_dir() / image, error);
        ASSERT_TRUE(disc) << error;
        std::vector<uint8_t> file;
        std::string name = "unchanged";
        // An empty name asks for the boot file that the disc itself names, and the path found is
        // reported through the last argument.
        ASSERT_TRUE(find_boot_file(*disc, "", file, &name));
        EXPECT_EQ(name, "1ST_READ.BIN");
        // 74 sectors hold 151552 bytes, so the last 1552 must be cut off to get the recorded size.
        EXPECT_EQ(file.size(), 150000u);  // 74 sectors
        test::write_file(scratch / "boot.bin", file);
        EXPECT_EQ(sha1sum(scratch / "boot.bin"), want);
    }
}

TEST(GdBootFile, NamesMatchWholePathsWithoutRegardToCase) {
    std::string error;
    auto disc = open_disc(disc_dir() / "disc.gdi", error);
    ASSERT_TRUE(disc) << error;
    std::vector<uint8_t> file;
    std::string name;
    ASSERT_TRUE(find_boot_file(*disc, "data/stage1.bin", file, &name));
    EXPECT_EQ(name, "DATA/STAGE1.BIN");
    EXPECT_EQ(file, test::read_file(source_dir() / "tree/DATA/STAGE1.BIN"));
    // An empty file counts as found, and the bytes of the previous file must be gone from the
    // vector.
    ASSERT_TRUE(find_boot_file(*disc, "EMPTY.BIN", file));
    EXPECT_TRUE(file.empty());
    name = "kept";
    // A file name without its directory is no match, and a failed search leaves the caller's name
    // alone.
    EXPECT_FALSE(find_boot_file(*disc, "STAGE1.BIN", file, &name));
    EXPECT_EQ(name, "kept");
    ListedDisc audio({{1, 0, 10, 2352, false}});
    EXPECT_FALSE(find_boot_file(audio, "", file));
}

// A directory record claiming a file far larger than the disc is refused before its contents
// are allocated.
TEST(GdBootFile, SizeBeyondTheDiscIsRefused) {
    test::MemDisc disc(0, 32);
    uint8_t* pvd = disc.sector(16);
    std::memcpy(pvd + 1, "CD001", 5);
    // An empty name stands for the single zero byte that marks a directory's own record: strlen
    // gives 0, the added 1 makes memcpy take the terminator. Lengths are padded to even, so
    // HUGE.BIN;1 with 10 characters takes 33 + 10 + 1 = 44 bytes.
    auto record = [](uint8_t* r, uint32_t extent, uint32_t size, bool dir, const char* name) {
        const uint32_t name_len = uint32_t(std::strlen(name)) + (name[0] == 0);
        r[0] = uint8_t(33 + name_len + (name_len % 2 == 0));
        for (int i = 0; i < 4; ++i) r[2 + i] = uint8_t(extent >> (8 * i));
        for (int i = 0; i < 4; ++i) r[10 + i] = uint8_t(size >> (8 * i));
        r[25] = dir ? 2 : 0;
        r[32] = uint8_t(name_len);
        std::memcpy(r + 33, name, name_len);
        return r[0];
    };
    record(pvd + 156, 20, 2048, true, "");
    uint8_t* root = disc.sector(20);
    uint32_t pos = record(root, 20, 2048, true, "");
    // Nearly 4 GB on a disc of 32 sectors. Rounding this size up to sectors in 32 bits would wrap
    // to 0 sectors, so a bounds check has to use wider arithmetic or divide first.
    pos += record(root + pos, 21, 0xFFFFFFF0u, false, "HUGE.BIN;1");
    record(root + pos, 22, 3000, false, "SMALL.BIN;1");
    std::vector<uint8_t> file;
    EXPECT_FALSE(find_boot_file(disc, "HUGE.BIN", file));
    // Looks at capacity, not size, because an allocation made and then cleared would still show
    // there.
    EXPECT_LT(file.capacity(), 1u << 20);
    ASSERT_TRUE(find_boot_file(disc, "SMALL.BIN", file));
    EXPECT_EQ(file.size(), 3000u);
}

}  // namespace
}  // namespace korvid::gdrom
