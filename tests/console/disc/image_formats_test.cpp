// Every image format of the test disc reads back the exact source sectors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/disc/chd_file.h"
#include "console/disc/disc.h"
#include "tests/console/disc/chd_writer.h"
#include "tests/console/disc/disc_test_support.h"
#include "tests/support/gtest/row_names.h"

namespace korvid::gdrom {
namespace {

namespace fs = std::filesystem;
using test::disc_dir;
using test::read_file;

struct SourceTrack {
    DiscTrack track;
    std::string file;
    size_t skip_sectors;  // before the track's first sector in that file
};

// The GD-ROM test disc as make_test_disc.sh lays it out.
std::vector<SourceTrack> gd_source() {
    const uint32_t data_sectors = uint32_t(read_file(disc_dir() / "track03.bin").size() / 2352);
    return {{{1, 0, 300, 2352, true}, "track01.bin", 0},
            {{2, 450, 302, 2352, false}, "track02.raw", 0},
            {{3, 45000, data_sectors, 2352, true}, "track03.bin", 0}};
}

std::vector<SourceTrack> cd_source() {
    const uint32_t data_sectors = uint32_t(read_file(disc_dir() / "cd_data.iso").size() / 2048);
    return {{{1, 0, data_sectors, 2048, true}, "cd_data.iso", 0},
            {{2, data_sectors, 400, 2352, false}, "cd_audio.bin", 0}};
}

void expect_image_matches(const fs::path& image, const std::vector<SourceTrack>& source,
                          uint32_t disc_type, uint32_t data_number) {
    SCOPED_TRACE(image);
    std::string error;
    auto disc = open_disc(image, error);
    ASSERT_TRUE(disc) << error;
    EXPECT_EQ(disc->name, image.string());
    EXPECT_EQ(disc->disc_type, disc_type);
    ASSERT_EQ(disc->tracks.size(), source.size());
    ASSERT_TRUE(data_track(*disc));
    EXPECT_EQ(data_track(*disc)->number, data_number);
    for (size_t i = 0; i < source.size(); ++i) {
        const DiscTrack& want = source[i].track;
        const DiscTrack& got = disc->tracks[i];
        EXPECT_EQ(got.number, want.number);
        EXPECT_EQ(got.start, want.start);
        EXPECT_EQ(got.count, want.count);
        EXPECT_EQ(got.sector_size, want.sector_size);
        EXPECT_EQ(got.data, want.data);
        const auto bytes = read_file(disc_dir() / source[i].file);
        uint8_t sector[2352];
        int mismatches = 0;
        for (uint32_t s = 0; s < want.count; ++s) {
            std::memset(sector, 0xA5, sizeof(sector));
            const size_t at = (source[i].skip_sectors + s) * want.sector_size;
            if (!disc->read_sector(want.start + s, sector) ||
                std::memcmp(sector, &bytes[at], want.sector_size) != 0) {
                if (++mismatches < 4)
                    ADD_FAILURE() << "track " << want.number << " LBA " << want.start + s;
            }
        }
        EXPECT_EQ(mismatches, 0) << "track " << want.number;
    }
    uint8_t sector[2352];
    EXPECT_FALSE(disc->read_sector(end_lba(*disc), sector));
}

// "disc_gdi" for disc.gdi.
std::string image_name(const testing::TestParamInfo<const char*>& info) {
    return korvid::test::test_name(info.param);
}

class GdImage : public testing::TestWithParam<const char*> {};

TEST_P(GdImage, ReadsEverySectorOfTheSource) {
    expect_image_matches(disc_dir() / GetParam(), gd_source(), disc_type_gdrom, 3);
}

// chdman's default codecs, each codec alone, uncompressed, and 32-frame hunks.
INSTANTIATE_TEST_SUITE_P(DiscFormats, GdImage,
                         testing::Values("disc.gdi", "disc.cue", "disc.chd", "none.chd", "zl.chd",
                                         "lz.chd", "fl.chd", "big.chd", "bignone.chd", "bigfl.chd"),
                         image_name);

class CdImage : public testing::TestWithParam<const char*> {};

TEST_P(CdImage, ReadsEverySectorOfTheSource) {
    expect_image_matches(disc_dir() / GetParam(), cd_source(), disc_type_cdrom_xa, 1);
}

INSTANTIATE_TEST_SUITE_P(DiscFormats, CdImage, testing::Values("cd.cue", "cd.chd", "huff.chd"),
                         image_name);

// The CD-ROM XA disc of make_gap_cd.sh: a Mode 2 data track, an audio track whose 150-sector
// pregap is stored before it in its file and which a 75-sector POSTGAP follows, and an audio
// track after a 150-sector PREGAP that no file holds.
std::vector<SourceTrack> gap_source() {
    const uint32_t data = uint32_t(read_file(disc_dir() / "gaps_data.bin").size() / 2352);
    return {{{1, 0, data, 2352, true}, "gaps_data.bin", 0},
            {{2, data + 150, 300, 2352, false}, "gaps_audio1.bin", 150},
            {{3, data + 150 + 300 + 75 + 150, 400, 2352, false}, "gaps_audio2.bin", 0}};
}

TEST(GapImage, CueAndChdPlaceEveryTrackAndSectorAlike) {
    expect_image_matches(disc_dir() / "gaps.cue", gap_source(), disc_type_cdrom_xa, 1);
    expect_image_matches(disc_dir() / "gaps.chd", gap_source(), disc_type_cdrom_xa, 1);
    // Sector for sector, gaps included: the same reads succeed and give the same bytes.
    std::string error;
    auto cue = open_disc(disc_dir() / "gaps.cue", error);
    ASSERT_TRUE(cue) << error;
    auto chd = open_disc(disc_dir() / "gaps.chd", error);
    ASSERT_TRUE(chd) << error;
    int differences = 0;
    for (uint32_t lba = 0; lba < end_lba(*cue) + 8; ++lba) {
        uint8_t a[2352] = {}, b[2352] = {};
        const bool read_a = cue->read_sector(lba, a), read_b = chd->read_sector(lba, b);
        if (read_a != read_b || std::memcmp(a, b, sizeof(a)) != 0) {
            if (++differences < 4)
                ADD_FAILURE() << "LBA " << lba << ": cue " << read_a << ", chd " << read_b;
        }
    }
    EXPECT_EQ(differences, 0);
}

// This chdman writes no zstd, so those files are rewritten from chdman's own, hunk by hunk.
TEST(ChdZstd, GenericAndCdFormsReadEverySector) {
    const fs::path scratch = test::scratch_dir("zstd");
    for (auto [source, cd_form] :
         {std::pair{"disc.chd", true}, {"big.chd", true}, {"disc.chd", false}}) {
        const fs::path out = scratch / (std::string(cd_form ? "cdzs-" : "zstd-") + source);
        const uint32_t stripped = test::rewrite_chd_zstd(disc_dir() / source, out, cd_form);
        // The data sectors lose their ECC and are rebuilt on reading.
        if (cd_form) {
            EXPECT_GT(stripped, 500u);
        }
        expect_image_matches(out, gd_source(), disc_type_gdrom, 3);
    }
}

// The generic codecs, as createraw writes them, give back the raw input hunk by hunk.
TEST(ChdGenericCodecs, HunksEqualTheRawInput) {
    for (auto [image, source] : {std::pair{"raw.chd", "track03.bin"},
                                 {"rawhuff.chd", "track03.bin"},
                                 {"rawfl.chd", "track02.raw"}}) {
        SCOPED_TRACE(image);
        std::unique_ptr<chd::File> file;
        ASSERT_EQ(chd::File::open((disc_dir() / image).string(), file), chd::Error::none);
        auto bytes = read_file(disc_dir() / source);
        const uint32_t hunk = file->header().hunk_bytes;
        ASSERT_EQ(file->header().logical_bytes, bytes.size());
        bytes.resize(size_t(file->header().hunk_count) * hunk, 0);
        std::vector<uint8_t> out(hunk);
        for (uint32_t h = 0; h < file->header().hunk_count; ++h) {
            ASSERT_EQ(file->read_hunk(h, out.data()), chd::Error::none) << h;
            ASSERT_EQ(std::memcmp(out.data(), &bytes[size_t(h) * hunk], hunk), 0) << h;
        }
        EXPECT_EQ(file->read_hunk(file->header().hunk_count, out.data()),
                  chd::Error::hunk_out_of_range);
    }
}

// chdman's GD-ROM CHD pads track 2 with the gap, so the metadata walk lands track 3 at 45000.
TEST(ChdGdrom, MetadataWalkPlacesTheHighDensityAreaAt45000) {
    std::unique_ptr<chd::File> file;
    ASSERT_EQ(chd::File::open((disc_dir() / "disc.chd").string(), file), chd::Error::none);
    char text[512] = {};
    uint32_t length = 0;
    ASSERT_EQ(file->get_metadata(chd::make_tag('C', 'H', 'G', 'D'), 1, text, 511, &length, nullptr,
                                 nullptr),
              chd::Error::none);
    EXPECT_NE(std::string(text).find("FRAMES:44550 PAD:44248"), std::string::npos) << text;
    std::string error;
    auto disc = open_disc(disc_dir() / "disc.chd", error);
    ASSERT_TRUE(disc) << error;
    EXPECT_EQ(disc->tracks[2].start, 45000u);
}

}  // namespace
}  // namespace korvid::gdrom
