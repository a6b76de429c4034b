/*
 * Runs the texture dumper, the texture pack and the mip dumper against real files in scratch
 * folders. A dump's file name carries the texture's 64-bit key; scan() maps the keys it finds in
 * file names to paths, and load_replacement() turns a key into a decoded image, which it keeps in
 * the cache, places in the pack's single spill image, or records as failed. Order matters: open()
 * comes before write(), and scan() before load_replacement(). The tests read the public counters
 * and maps after the calls, and capture stderr around the calls whose warnings they check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "png/png.h"
#include "render/texture/texture.h"
#include "render/texture_pack/mip_dump.h"
#include "render/texture_pack/texture_pack.h"
#include "tests/support/files/scratch.h"
#include "tests/support/render/texture_writer.h"

namespace korvid::render {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The shift binds tighter than the or, so the wrapping 32-bit product loses its low byte and
// leaves 24 colour bits under a fixed alpha of 0xFF. With seed 0, pixel 0 is 0xFF000000 and pixel
// 1 is 0xFF9E3779. Equal arguments give equal pixels, so a test can rebuild the image it expects.
std::vector<std::uint32_t> gradient(std::uint32_t w, std::uint32_t h, std::uint32_t seed = 0) {
    std::vector<std::uint32_t> p(std::size_t(w) * h);
    for (std::uint32_t i = 0; i < p.size(); ++i) p[i] = 0xFF000000u | (i * 2654435761u + seed) >> 8;
    return p;
}

// A failed ASSERT returns from this helper alone; the calling test is marked as failed but runs
// on.
void write_png(const fs::path& path, std::uint32_t w, std::uint32_t h, std::uint32_t seed = 0) {
    const auto pixels = gradient(w, h, seed);
    ASSERT_TRUE(png_write_rgba(path, pixels.data(), w, h));
}

// Sixteen zero-padded upper-case hex digits plus the terminator fill the 17 bytes: key 0xAA
// becomes 00000000000000AA.
std::string key_name(std::uint64_t key) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(key));
    return text;
}

TEST(TexturePack, DumpedTextureReplacesItselfFromAPack) {
    // A 565 texture in video memory, decoded and keyed as the texture cache does.
    std::vector<std::uint8_t> vram(0x10000, 0);
    std::vector<std::uint16_t> texels(16 * 8);
    // Steps of 517 spread the 128 texels over the 16-bit range without a repeat: texel 126 is
    // 65142, and texel 127 would be 65659 and wraps to 123.
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint16_t>(i * 517);
    test::write_texels16(vram, 0x800, 16, 8, true, texels);
    const TextureInfo info{.address = 0x800, .width = 16, .height = 8, .format = texture_565};
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(decode_texture(info, vram.data(), vram.size(), nullptr, pixels));
    std::uint64_t key = 0;
    // The key is computed from the same description and memory as the pixels. It is the only link
    // between the dump's file name and the later lookup in the pack.
    ASSERT_TRUE(texture_key(info, vram.data(), vram.size(), nullptr, key));

    test::ScratchDir scratch;
    TextureDumper dumper;
    std::string error;
    // Neither "dumps" nor "new" has been made at this point, so open() has to create the whole
    // path.
    ASSERT_TRUE(dumper.open(scratch.path() / "dumps" / "new", &error)) << error;
    dumper.write(info, key, pixels);
    dumper.write(info, key, pixels);  // once only
    EXPECT_EQ(dumper.dumped, 1u);
    const fs::path dumped = scratch.path() / "dumps" / "new" / dump_file_name(info, key);
    ASSERT_TRUE(fs::exists(dumped));

    // Under its own name, and renamed with upper-case digits and extension in a subfolder.
    int packs = 0;
    for (const fs::path& name : {fs::path(dump_file_name(info, key)),
                                 fs::path("sub") / ("wall_" + key_name(key) + ".PNG")}) {
        // Each name gets a folder of its own: both copies carry the same key, and in one pack the
        // second would be ignored as a repeat.
        const fs::path pack_dir = scratch.path() / ("pack-" + std::to_string(++packs));
        fs::create_directories((pack_dir / name).parent_path());
        fs::copy_file(dumped, pack_dir / name);
        TexturePack pack;
        ASSERT_TRUE(pack.scan(pack_dir, &error)) << error;
        ASSERT_EQ(pack.pack_files.size(), 1u);
        // The map holds the full path, subfolder included, and the key parses the same from
        // upper-case digits.
        EXPECT_EQ(pack.pack_files.at(key), pack_dir / name);
        const PngImage* image = pack.load_replacement(info, key);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->width, 16u);
        EXPECT_EQ(image->height, 8u);
        // The dump is lossless, alpha included, so the replacement equals the decoded texture
        // pixel for pixel.
        EXPECT_EQ(image->pixels, pixels);
        // The cache is charged for decoded pixels at four bytes each, here 512, and not for the
        // size of the file.
        EXPECT_EQ(pack.cached_bytes, 16u * 8 * 4);
        EXPECT_EQ(pack.load_replacement(info, key), image);  // from the cache
        EXPECT_EQ(pack.load_replacement(info, key + 1), nullptr);
    }
}

// A missing path and a plain file are both refused, and the error pointer may be null. The same
// pack object then scans a good folder, so a failed scan does not spoil it.
TEST(TexturePack, ScanErrorsAndDuplicates) {
    test::ScratchDir scratch;
    TexturePack pack;
    std::string error;
    EXPECT_FALSE(pack.scan(scratch.path() / "missing", &error));
    EXPECT_EQ(error, "not a directory: " + (scratch.path() / "missing").string());
    test::write_text(scratch.path() / "file", "x");
    EXPECT_FALSE(pack.scan(scratch.path() / "file", nullptr));

    fs::create_directories(scratch.path() / "a" / "b");
    test::write_text(scratch.path() / "a" / "one_00000000000000aa.png", "");
    // Same key as the file above, since 00AA and 00aa are one number. The test does not pin which
    // of the two paths is kept.
    test::write_text(scratch.path() / "a" / "b" / "two_00000000000000AA.png", "");
    test::write_text(scratch.path() / "a" / "b" / "three_00000000000000bb.png", "");
    test::write_text(scratch.path() / "a" / "readme.txt", "");
    // A folder whose name fits the pattern must not be taken for a replacement. It serves again
    // below as a pack without any files.
    fs::create_directories(scratch.path() / "a" / "dir_00000000000000cc.png");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(pack.scan(scratch.path() / "a", &error));
    // The whole captured text is compared, so neither the text file nor the folder may cause a
    // message of its own.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "texture pack: 1 files repeat a hash already in the pack; ignored\n");
    EXPECT_EQ(pack.pack_files.size(), 2u);
    EXPECT_TRUE(pack.pack_files.count(0xaa));
    EXPECT_TRUE(pack.pack_files.count(0xbb));

    TexturePack empty;
    // A folder with nothing to offer is still a valid pack: scan() succeeds and the map stays
    // empty.
    EXPECT_TRUE(empty.scan(scratch.path() / "a" / "dir_00000000000000cc.png", &error));
    EXPECT_TRUE(empty.pack_files.empty());
}

TEST(TexturePack, BrokenFileIsReportedOnceAndNotReadAgain) {
    test::ScratchDir scratch;
    const fs::path file = scratch.path() / "bad_0000000000000001.png";
    test::write_text(file, "not a png");
    TexturePack pack;
    ASSERT_TRUE(pack.scan(scratch.path(), nullptr));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pack.load_replacement({}, 1), nullptr);
    const std::string message = ::testing::internal::GetCapturedStderr();
    // The path and the "png: " prefix are fixed; the decoder's own wording after them is left
    // open.
    EXPECT_THAT(message, HasSubstr("texture pack: " + file.string() + ": png: "));
    EXPECT_EQ(pack.failed, 1u);
    EXPECT_GE(pack.load_ms, 0.0);

    // Replacing the file with a good image exposes a second read: it would return an image where
    // the remembered failure returns null.
    write_png(file, 8, 8);  // now valid, but the failure is remembered
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pack.load_replacement({}, 1), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pack.failed, 1u);
}

// The signature and IHDR chunk of a PNG of the given size, and nothing after them: decoding it
// fails, so a message that is not the decoder's shows the size was checked first.
void write_png_header(const fs::path& path, std::uint32_t w, std::uint32_t h) {
    // A genuine 1x1 file supplies the signature and chunk layout, and only the two size fields are
    // then changed.
    const auto pixels = gradient(1, 1);
    std::vector<std::uint8_t> bytes = png_encode_rgba(pixels.data(), 1, 1);
    ASSERT_GE(bytes.size(), 33u);
    // 33 bytes are the 8-byte signature, the chunk's 4-byte length and 4-byte type, 13 bytes of
    // IHDR data and the 4-byte CRC. The CRC stays that of the 1x1 header.
    bytes.resize(33);
    // IHDR stores width at byte 16 and height at byte 20, both big-endian: 4097 is written as 00
    // 00 10 01.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = std::uint8_t(w >> (24 - 8 * i));
        bytes[20 + i] = std::uint8_t(h >> (24 - 8 * i));
    }
    test::write_bytes(path, bytes);
}

// The bound counts pixels and is inclusive. 8192 x 2048 equals 4096 x 4096 at 16777216 pixels and
// goes on to the decoder, while 4097 x 4096 has 4096 pixels too many.
TEST(TexturePack, AReplacementAboveTheSizeBoundIsSkippedBeforeItIsDecoded) {
    struct Case {
        std::uint32_t width, height;
        bool skipped;
    };
    // 4096 x 4096 pixels is the bound, in whatever shape.
    for (const Case c : {Case{4097, 4096, true}, Case{16384, 16384, true}, Case{8192, 2048, false},
                         Case{4096, 4096, false}}) {
        test::ScratchDir scratch;
        // The name holds a raw escape character. The underscore is not a hex digit, so it ends the
        // \x1b sequence.
        const fs::path file = scratch.path() / "big\x1b_0000000000000009.png";
        write_png_header(file, c.width, c.height);
        TexturePack pack;
        ASSERT_TRUE(pack.scan(scratch.path(), nullptr));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(pack.load_replacement({.width = 8, .height = 8}, 9), nullptr);
        const std::string message = ::testing::internal::GetCapturedStderr();
        // In messages the control character appears as the four printable characters \x1b, so a
        // file name cannot send commands to the terminal.
        const std::string shown = (scratch.path() / "big\\x1b_0000000000000009.png").string();
        if (c.skipped) {
            EXPECT_EQ(message, "texture pack: " + shown + " is " + std::to_string(c.width) + "x" +
                                   std::to_string(c.height) +
                                   ", more pixels than a replacement may have (4096x4096); "
                                   "skipped\n");
        } else {
            EXPECT_THAT(message, HasSubstr("texture pack: " + shown + ": png: ")) << c.width;
        }
        // A skipped file and an undecodable one count alike as failed, and both are remembered for
        // the second call.
        EXPECT_EQ(pack.failed, 1u);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(pack.load_replacement({.width = 8, .height = 8}, 9), nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "said once";
    }
}

// One replacement size tried against a 32x16 original. The warning is expected when the two sides
// scale by different factors: 64x32 is 2 and 2, but 64x16 is 2 and 1.
struct AspectCase {
    std::string name;
    std::uint32_t width, height;
    bool stretched;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const AspectCase& row, std::ostream* os) {
    *os << row.name;
}

class ReplacementAspect : public ::testing::TestWithParam<AspectCase> {};

TEST_P(ReplacementAspect, OtherShapesAreUsedWithAWarning) {
    const AspectCase& c = GetParam();
    test::ScratchDir scratch;
    const std::string name = "t_0000000000000002.png";
    write_png(scratch.path() / name, c.width, c.height);
    TexturePack pack;
    ASSERT_TRUE(pack.scan(scratch.path(), nullptr));
    ::testing::internal::CaptureStderr();
    const PngImage* image = pack.load_replacement({.width = 32, .height = 16}, 2);
    const std::string message = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.width);
    if (c.stretched) {
        // This warning shows the name without the scratch folder, unlike the decode failure, which
        // shows the full path. The image is returned all the same.
        EXPECT_EQ(message, "texture pack: " + name + " is " + std::to_string(c.width) + "x" +
                               std::to_string(c.height) +
                               ", the original is 32x16; it will be stretched\n");
    } else {
        EXPECT_EQ(message, "");
    }
}

// The row names become part of the test names, where GoogleTest accepts no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(TexturePack, ReplacementAspect,
                         ::testing::Values(AspectCase{"SameSize", 32, 16, false},
                                           AspectCase{"TwiceBothWays", 64, 32, false},
                                           AspectCase{"TwiceTheWidthOnly", 64, 16, true}),
                         [](const auto& info) { return info.param.name; });

TEST(TexturePack, OverBudgetReplacementsSpill) {
    test::ScratchDir scratch;
    write_png(scratch.path() / "a_0000000000000003.png", 8, 8, 1);
    write_png(scratch.path() / "b_0000000000000004.png", 8, 4, 2);
    TexturePack pack;
    // The budget is exactly the first image's 256 bytes, so an image that just fills it is still
    // cached. The second needs 128 more and would bring the total to 384.
    pack.cache_budget = 8 * 8 * 4;
    ASSERT_TRUE(pack.scan(scratch.path(), nullptr));
    const PngImage* kept = pack.load_replacement({}, 3);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(pack.cached_bytes, 256u);

    const PngImage* spilled = pack.load_replacement({.width = 8, .height = 4}, 4);
    // An image over the budget is handed out from the pack's one spill member, so its contents
    // last only until another image spills.
    ASSERT_EQ(spilled, &pack.spill);
    EXPECT_EQ(spilled->pixels, gradient(8, 4, 2));
    EXPECT_EQ(pack.cached_bytes, 256u);
    // The spilled image is neither entered in the cache nor charged to it, and the cached image is
    // not evicted to make room.
    EXPECT_FALSE(pack.image_cache.count(4));
    EXPECT_EQ(pack.load_replacement({}, 3), kept);
    EXPECT_EQ(pack.load_replacement({.width = 8, .height = 4}, 4), &pack.spill);  // read again
}

// open() collects the keys of dumps already in the folder, but not those in subfolders. Key 5
// therefore counts as done and its file is left alone, while key 6 is written.
TEST(TextureDumper, KeepsEarlierDumpsAndSkipsShortPixelArrays) {
    test::ScratchDir scratch;
    const TextureInfo info{.width = 8, .height = 8, .format = texture_4444};
    test::write_text(scratch.path() / dump_file_name(info, 5), "earlier run");
    fs::create_directories(scratch.path() / "sub");
    test::write_text(scratch.path() / "sub" / dump_file_name(info, 6), "not looked at");

    TextureDumper dumper;
    ASSERT_TRUE(dumper.open(scratch.path(), nullptr));
    EXPECT_EQ(dumper.dumped_keys.size(), 1u);
    dumper.write(info, 5, gradient(8, 8));
    EXPECT_EQ(test::read_text(scratch.path() / dump_file_name(info, 5)), "earlier run");
    dumper.write(info, 6, gradient(8, 8));
    EXPECT_TRUE(fs::exists(scratch.path() / dump_file_name(info, 6)));
    // 8 x 7 gives 56 pixels where the description calls for 64. No file is written, yet the key is
    // remembered.
    dumper.write(info, 7, gradient(8, 7));
    EXPECT_FALSE(fs::exists(scratch.path() / dump_file_name(info, 7)));
    EXPECT_TRUE(dumper.dumped_keys.count(7));
    // Only key 6 counts: the dump found by open() and the short array do not.
    EXPECT_EQ(dumper.dumped, 1u);
}

TEST(TextureDumper, FailuresAreReported) {
    test::ScratchDir scratch;
    test::write_text(scratch.path() / "file", "x");
    TextureDumper dumper;
    std::string error;
    // A plain file stands where a parent folder would be needed, so the folder cannot be created.
    const fs::path impossible = scratch.path() / "file" / "dumps";
    EXPECT_FALSE(dumper.open(impossible, &error));
    EXPECT_EQ(error, "cannot create " + impossible.string());
    // The empty dump_dir marks the dumper as closed, and write() then returns without recording
    // the key.
    EXPECT_TRUE(dumper.dump_dir.empty());
    dumper.write({}, 1, gradient(8, 8));
    EXPECT_TRUE(dumper.dumped_keys.empty());

    // A dump folder that went away after opening: the write fails and names the file.
    ASSERT_TRUE(dumper.open(scratch.path() / "gone", nullptr));
    // fs::remove deletes a folder only if it is empty, which holds because nothing has been dumped
    // yet.
    fs::remove(scratch.path() / "gone");
    ::testing::internal::CaptureStderr();
    dumper.write({}, 1, gradient(8, 8));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "texture dump: cannot write " +
                  (scratch.path() / "gone" / dump_file_name({}, 1)).string() + "\n");
    EXPECT_EQ(dumper.dumped, 0u);
}

TEST(MipDumper, WritesTheChainOfTheFirstTextures) {
    test::ScratchDir scratch;
    ::setenv("KORVID_DUMP_MIPS", scratch.path().c_str(), 1);
    // The path is taken from the environment once, here; the dumper keeps it when the variable
    // changes afterwards.
    MipDumper dumper = MipDumper::from_environment();
    ::setenv("KORVID_DUMP_MIPS", "", 1);
    EXPECT_FALSE(MipDumper::from_environment().enabled());
    ::unsetenv("KORVID_DUMP_MIPS");
    ASSERT_TRUE(dumper.enabled());

    const auto top = gradient(8, 8), l1 = gradient(4, 4), l2 = gradient(2, 2);
    // Level 0 comes with its address and size, and the smaller levels follow as size and pixels in
    // order. Names are built from the address in six hex digits, the level and the size, so the
    // second list entry becomes 012340_l2_2.png.
    dumper.write(0x12340, 8, 8, top.data(), {{4, l1.data()}, {2, l2.data()}});
    PngImage image;
    ASSERT_TRUE(png_read_rgba(scratch.path() / "012340_l0_8.png", image, nullptr));
    EXPECT_EQ(image.pixels, top);
    ASSERT_TRUE(png_read_rgba(scratch.path() / "012340_l2_2.png", image, nullptr));
    EXPECT_EQ(image.pixels, l2);

    // Setting the counter to its limit stands in for dumping that many textures; the next write
    // must then do nothing.
    dumper.textures = MipDumper::max_textures;
    dumper.write(0x800, 8, 8, top.data(), {});
    EXPECT_FALSE(fs::exists(scratch.path() / "000800_l0_8.png"));
}

}  // namespace
}  // namespace korvid::render
