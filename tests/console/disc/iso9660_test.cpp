// The ISO 9660 listing against xorriso's, and its bounds on forged trees.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "console/disc/disc.h"
#include "console/disc/iso9660.h"
#include "tests/console/disc/disc_test_support.h"

namespace korvid::gdrom {
namespace {

namespace fs = std::filesystem;
using test::disc_dir;
using test::MemDisc;

// "path lba blocks size" per file, as xorriso reports them for an image prepared for LBA base.
std::vector<std::string> xorriso_files(const fs::path& iso, int base) {
    std::string out = test::run("xorriso -displacement -" + std::to_string(base) + " -indev '" +
                                iso.string() + "' -find / -exec report_lba 2>/dev/null");
    std::vector<std::string> files;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("File data lba:", 0) != 0) continue;
        unsigned extent, lba, blocks, size;
        char path[512];
        if (std::sscanf(line.c_str(), "File data lba: %u , %u , %u , %u , '%511[^']'", &extent,
                        &lba, &blocks, &size, path) != 5) {
            continue;
        }
        files.push_back(std::string(path + 1) + " " + std::to_string(lba) + " " +
                        std::to_string(blocks) + " " + std::to_string(size));
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> our_files(const std::vector<IsoEntry>& entries) {
    std::vector<std::string> files;
    for (const IsoEntry& e : entries) {
        if (e.is_dir) continue;
        files.push_back(e.path + " " + std::to_string(e.lba) + " " +
                        std::to_string((e.size + 2047) / 2048) + " " + std::to_string(e.size));
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Iso9660, ListingEqualsXorrisos) {
    // The gap images hold their file system in raw Mode 2 Form 1 sectors.
    for (auto [image, iso, base] : {std::tuple{"disc.chd", "data.iso", 45000},
                                    {"disc.gdi", "data.iso", 45000},
                                    {"cd.chd", "cd_data.iso", 0},
                                    {"gaps.cue", "gaps_data.iso", 0},
                                    {"gaps.chd", "gaps_data.iso", 0}}) {
        SCOPED_TRACE(image);
        std::string error;
        auto disc = open_disc(disc_dir() / image, error);
        ASSERT_TRUE(disc) << error;
        std::vector<IsoEntry> entries;
        ASSERT_TRUE(list_iso9660(*disc, entries));
        const auto want = xorriso_files(disc_dir() / iso, base);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(our_files(entries), want);
    }
}

TEST(Iso9660, PreOrderPathsWithDirectoriesAndRecordPlaces) {
    std::string error;
    auto disc = open_disc(disc_dir() / "disc.gdi", error);
    ASSERT_TRUE(disc) << error;
    std::vector<IsoEntry> entries;
    ASSERT_TRUE(list_iso9660(*disc, entries));
    std::vector<std::string> paths;
    for (const IsoEntry& e : entries) paths.push_back(e.path + (e.is_dir ? "/" : ""));
    const std::vector<std::string> want = {
        "1ST_READ.BIN", "DATA/",          "DATA/STAGE1.BIN",        "DATA/STAGE2.BIN",
        "DATA/SUB/",    "DATA/SUB/DEEP/", "DATA/SUB/DEEP/NOTE.TXT", "DATA/TEXT.TXT",
        "EMPTY.BIN",    "MUSIC/",         "MUSIC/TRACK.ADX",        "README.TXT"};
    EXPECT_EQ(paths, want);
    for (const IsoEntry& e : entries) {
        uint8_t block[2048];
        ASSERT_TRUE(read_user_sector(*disc, e.record_lba, block));
        const uint8_t* r = block + e.record_offset;
        const std::string name = e.path.substr(e.path.rfind('/') + 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 33), name.size()), name);
    }
}

// A tiny filesystem in memory: PVD at sector 16, directories from sector 20.
struct FakeIso {
    MemDisc disc;
    explicit FakeIso(uint32_t start, int32_t recorded_bias = 0) : disc(start, 64) {
        uint8_t* pvd = disc.sector(start + 16);
        pvd[0] = 1;
        std::memcpy(pvd + 1, "CD001", 5);
        bias = recorded_bias;
        record(pvd + 156, 20, 2048, true, std::string(1, '\0'));
    }
    int32_t bias;

    static void put32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    }
    // Writes a record of the directory at relative sector `dir`; returns its length.
    uint32_t record(uint8_t* r, uint32_t rel_extent, uint32_t size, bool dir,
                    const std::string& name) {
        const uint32_t len = uint32_t(33 + name.size() + (name.size() % 2 == 0));
        r[0] = uint8_t(len);
        put32(r + 2, disc.tracks[0].start + rel_extent - uint32_t(bias));
        put32(r + 10, size);
        r[25] = dir ? 2 : 0;
        r[32] = uint8_t(name.size());
        std::memcpy(r + 33, name.data(), name.size());
        return len;
    }
    // A directory at relative sector rel with "." and ".." and the given records.
    uint8_t* directory(uint32_t rel, uint32_t& pos) {
        uint8_t* d = disc.sector(disc.tracks[0].start + rel);
        pos = record(d, rel, 2048, true, std::string(1, '\0'));
        pos += record(d + pos, 20, 2048, true, std::string(1, '\1'));
        return d;
    }
};

TEST(Iso9660, BiasesNamesAndDepthLimit) {
    for (int32_t bias : {0, -150, 45000}) {
        FakeIso iso(45000, bias);
        uint32_t pos;
        uint8_t* root = iso.directory(20, pos);
        pos += iso.record(root + pos, 30, 5, false, "README.;1");
        pos += iso.record(root + pos, 31, 7, false, "NOVERSION");
        std::vector<IsoEntry> entries;
        ASSERT_TRUE(list_iso9660(iso.disc, entries)) << bias;
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].path, "README.");
        EXPECT_EQ(entries[0].lba, 45030u);
        EXPECT_EQ(entries[1].path, "NOVERSION");
    }
    // Directories nested 16 levels below the root list; 17 do not.
    for (uint32_t levels : {16u, 17u}) {
        FakeIso iso(0);
        uint32_t pos;
        uint8_t* dir = iso.directory(20, pos);
        for (uint32_t k = 1; k <= levels; ++k) {
            iso.record(dir + pos, 20 + k, 2048, true, "D" + std::to_string(k));
            dir = iso.directory(20 + k, pos);
        }
        std::vector<IsoEntry> entries;
        EXPECT_EQ(list_iso9660(iso.disc, entries), levels == 16) << levels;
    }
}

// Two data tracks in memory: a low one and one in the high-density area, each with a file
// system whose recorded LBAs count from its own track's start.
class TwoAreaDisc final : public Disc {
public:
    TwoAreaDisc() {
        tracks = {low.disc.tracks[0], high.disc.tracks[0]};
        tracks[1].number = 3;
        finish_track_list(*this);
    }
    bool read_sector(uint32_t lba, uint8_t* out) override {
        return low.disc.read_sector(lba, out) || high.disc.read_sector(lba, out);
    }
    FakeIso low{0}, high{45000, 45000};
};

TEST(Iso9660, RootMustLieOnTheDataTrack) {
    // Both roots are recorded at LBA 20; taken as a disc LBA, 20 is the low track's root.
    TwoAreaDisc disc;
    uint32_t pos;
    uint8_t* low_root = disc.low.directory(20, pos);
    disc.low.record(low_root + pos, 30, 1, false, "LOW.BIN;1");
    uint8_t* high_root = disc.high.directory(20, pos);
    disc.high.record(high_root + pos, 30, 1, false, "HIGH.BIN;1");
    std::vector<IsoEntry> entries;
    ASSERT_TRUE(list_iso9660(disc, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, "HIGH.BIN");
    EXPECT_EQ(entries[0].lba, 45030u);
}

TEST(Iso9660, ForgedTreesStayBounded) {
    // A root of 60 subdirectories that are all the root itself: a bounded walk fails fast.
    FakeIso loop(0);
    uint32_t pos;
    uint8_t* root = loop.directory(20, pos);
    for (int i = 0; i < 60 && pos < 2000; ++i) pos += loop.record(root + pos, 20, 2048, true, "L");
    std::vector<IsoEntry> entries;
    EXPECT_FALSE(list_iso9660(loop.disc, entries));

    // A record whose name would run past its block ends the block.
    FakeIso edge(0);
    root = edge.directory(20, pos);
    pos += edge.record(root + pos, 30, 1, false, "A.BIN;1");
    root[pos] = 40;        // a record of 40 bytes
    root[pos + 32] = 200;  // whose name would take 200
    pos = 2010;
    edge.record(root + pos, 30, 1, false, "PAST.BIN;1");  // runs past the block
    ASSERT_TRUE(list_iso9660(edge.disc, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, "A.BIN");

    FakeIso bad(0);
    bad.disc.sector(16)[1] = 'X';
    EXPECT_FALSE(list_iso9660(bad.disc, entries));
    EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace korvid::gdrom
