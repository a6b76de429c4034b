/*
 * Tests the PNG encoder in memory and the file writer on disk. Images are encoded and then decoded
 * again, compared byte by byte, or unpacked with the reference zlib to see which filter each row
 * got. The writer tests work in scratch folders and also check what a failed write leaves behind:
 * the old target unchanged and no .tmp file. The last test hands a screenshot to a Python script
 * for a second opinion.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "png/png.h"

#ifdef __unix__
#include <signal.h>
#include <sys/resource.h>
#endif

namespace {

// The same seed gives the same image. Even rows are opaque gradients; odd rows are noise in all
// four bytes, alpha included, so a one-row image has no noise.
std::vector<uint32_t> random_image(uint32_t w, uint32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(size_t(w) * h);
    for (size_t i = 0; i < px.size(); ++i) {
        // Half noise, half smooth gradients, so every filter type gets chosen somewhere.
        px[i] = (i / w) % 2 ? uint32_t(rng()) : uint32_t(i * 0x01030507u) | 0xFF000000u;
    }
    return px;
}

// The filter byte of every row, read back with the reference zlib.
std::vector<uint8_t> filter_types(const std::vector<uint8_t>& png, uint32_t w, uint32_t h) {
    // The signature (8 bytes) and the IHDR chunk (4 + 4 + 13 + 4) put the IDAT length at offset
    // 33, its type at 37 and its data at 41. This relies on IDAT coming straight after IHDR and
    // holding the whole zlib stream.
    const size_t idat_length = size_t(png[33]) << 24 | png[34] << 16 | png[35] << 8 | png[36];
    std::vector<uint8_t> raw(size_t(h) * (w * 4 + 1));
    uLongf size = uLongf(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &size, png.data() + 41, uLong(idat_length)), Z_OK);
    std::vector<uint8_t> types;
    for (uint32_t y = 0; y < h; ++y) types.push_back(raw[y * (w * 4 + 1)]);
    return types;
}

// Inside the build tree, so release and sanitizer runs at the same time never share a folder.
std::filesystem::path scratch_dir(const char* name) {
    auto dir = std::filesystem::path(KORVID_BINARY_DIR) / "png-scratch" / name;
    // Clears what an aborted run left behind. Each test passes its own name, so tests running side
    // by side do not delete each other's files.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<uint8_t> read_file(const std::filesystem::path& p) {
    // A file that cannot be opened reads as empty.
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(PngEncode, RoundTripsOddSizes) {
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1},   {1, 7},   {7, 1},    {13, 5},
                                                   {31, 17}, {257, 3}, {101, 99}, {16384, 1}};
    uint32_t seed = 3;
    for (auto [w, h] : sizes) {
        const auto px = random_image(w, h, seed++);
        const auto file = png_encode_rgba(px.data(), w, h);
        PngImage image;
        std::string error;
        ASSERT_TRUE(png_decode_rgba(file.data(), file.size(), image, &error))
            << w << "x" << h << ": " << error;
        EXPECT_EQ(image.width, w);
        EXPECT_EQ(image.height, h);
        EXPECT_EQ(image.pixels, px) << w << "x" << h;
    }
}

TEST(PngEncode, FilterChoice) {
    // Row 0 is a gradient (Sub, tied with Paeth), row 1 repeats it (Up, tied with Paeth),
    // row 2 is all zero (None), row 3 alternates small and large bytes (None again).
    const uint32_t w = 16;
    std::vector<uint32_t> px(w * 4, 0);
    for (uint32_t x = 0; x < w; ++x) px[x] = px[w + x] = 0x01010101u * (x * 9);
    for (uint32_t x = 0; x < w; ++x) px[3 * w + x] = x % 2 ? 0xFEFEFEFEu : 0x01010101u;
    // The expected choices fit a score that sums the filtered bytes as signed magnitudes, with
    // ties going to the lower filter number. Row 0 scores 15 * 4 * 9 = 540 with Sub or Paeth. In
    // row 3, 0xFE counts as 2, so None scores 32 * 1 + 32 * 2 = 96, while Sub scores 4 + 60 * 3 =
    // 184.
    const auto types = filter_types(png_encode_rgba(px.data(), w, 4), w, 4);
    ASSERT_EQ(types.size(), 4u);
    EXPECT_EQ(types[0], 1);
    EXPECT_EQ(types[1], 2);
    EXPECT_EQ(types[2], 0);
    EXPECT_EQ(types[3], 0);
}

TEST(PngEncode, FileLayout) {
    const uint32_t px = 0x11223344;
    const auto file = png_encode_rgba(&px, 1, 1);
    // Ends before the IHDR checksum: signature, length 13, type, width 1, height 1, then bit depth
    // 8, colour type 6 (RGBA) and three zero bytes.
    const std::vector<uint8_t> head = {0x89, 'P', 'N', 'G', 13,  10,  26, 10, 0, 0,
                                       0,    13,  'I', 'H', 'D', 'R', 0,  0,  0, 1,
                                       0,    0,   0,   1,   8,   6,   0,  0,  0};
    ASSERT_GT(file.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
    EXPECT_EQ(std::string(file.begin() + 37, file.begin() + 41), "IDAT");
    // IEND has no data, so its checksum covers just the type and is the same in every PNG.
    const std::vector<uint8_t> iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_TRUE(std::equal(iend.begin(), iend.end(), file.end() - 12));
}

TEST(PngEncode, WidthZeroStillWritesAFile) {
    const auto file = png_encode_rgba(nullptr, 0, 3);
    // With no pixels a row is its filter byte alone, so the stream unpacks to three zeros. The
    // encoder accepts such an image although the decoder refuses it.
    EXPECT_EQ(filter_types(file, 0, 3), std::vector<uint8_t>(3, 0));
    PngImage image;
    std::string error;
    EXPECT_FALSE(png_decode_rgba(file.data(), file.size(), image, &error));
    EXPECT_EQ(error, "png: unsupported dimensions");
}

TEST(PngWrite, WritesReplacesAndFailsCleanly) {
    const auto dir = scratch_dir("korvid-png-write");
    const auto px = random_image(33, 21, 9);
    std::string error;
    EXPECT_FALSE(png_write_rgba(dir / "missing" / "a.png", px.data(), 33, 21, &error));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    // rfind with position 0 tests for a prefix, which leaves the rest of the message open.
    EXPECT_EQ(error.rfind("png: cannot create " + (dir / "missing" / "a.png").string(), 0), 0u)
        << error;

    const auto path = dir / "shot.png";
    // The temporary stream closes the file at the end of the statement, before the writer replaces
    // it.
    std::ofstream(path) << "old contents";
    ASSERT_TRUE(png_write_rgba(path, px.data(), 33, 21));
    EXPECT_EQ(read_file(path), png_encode_rgba(px.data(), 33, 21));
    PngImage image;
    ASSERT_TRUE(png_read_rgba(path, image, nullptr));
    EXPECT_EQ(image.pixels, px);

    // A directory in the way of the final name: the move fails, nothing is left behind.
    std::filesystem::create_directories(dir / "taken.png" / "inside");
    EXPECT_FALSE(png_write_rgba(dir / "taken.png", px.data(), 33, 21));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.png" / "inside"));
    EXPECT_FALSE(std::filesystem::exists(dir / "taken.png.tmp"));

    // A file the user may not write stays as it is (an administrator may write anything).
    const auto locked = dir / "locked.png";
    std::ofstream(locked) << "kept";
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
    // Append mode does not truncate, so this probe keeps the contents even where it succeeds. On
    // POSIX a rename needs write permission on the folder, not on the file it replaces, so moving
    // a finished image over the target would not by itself respect the read-only mode.
    if (!std::ofstream(locked, std::ios::app)) {
        EXPECT_FALSE(png_write_rgba(locked, px.data(), 33, 21));
        const auto kept = read_file(locked);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept");
        EXPECT_FALSE(std::filesystem::exists(dir / "locked.png.tmp"));
    }
    // Some platforms, such as Windows, do not delete read-only files, so write permission comes
    // back before the cleanup.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir);
}

#ifdef __unix__
TEST(PngWrite, FailedWriteKeepsTheOldFile) {
    const auto dir = scratch_dir("korvid-png-full");
    const auto path = dir / "dump.png";
    std::ofstream(path) << "previous image";
    const auto px = random_image(256, 256, 4);  // far above the size limit below

    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    // By default SIGXFSZ kills the process when a write passes the size limit; ignored, it lets
    // the write fail with an error instead. It must be ignored before the limit drops.
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Lowering just the soft limit lets an unprivileged process raise it again afterwards.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    const bool ok = png_write_rgba(path, px.data(), 256, 256, &error);
    // The limit is lifted before the signal handling returns and before any check runs, so test
    // output is not cut off by it.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_FALSE(ok);
    EXPECT_EQ(error.rfind("png: cannot write " + (dir / "dump.png").string(), 0), 0u) << error;
    const auto kept = read_file(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous image");
    EXPECT_FALSE(std::filesystem::exists(dir / "dump.png.tmp"));
    std::filesystem::remove_all(dir);
}
#endif

TEST(PngWrite, ScreenshotOpensInAnIndependentDecoder) {
    if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with zlib is not available";
    const auto dir = scratch_dir("korvid-png-python");
    // A 640 x 480 frame: smooth background, hard-edged boxes and some noise.
    const uint32_t w = 640, h = 480;
    std::vector<uint32_t> px(size_t(w) * h);
    std::mt19937 rng(5);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // No channel spills into the next: the largest values are 639 / 3 = 213, 479 / 2 = 239
            // and 1118 / 5 = 223.
            uint32_t c = (x / 3) | (y / 2) << 8 | ((x + y) / 5) << 16 | 0xFF000000u;
            if ((x / 40 + y / 40) % 5 == 0) c = 0xFF2040E0u;
            if (y > 400) c ^= rng() & 0x0F0F0F;
            px[size_t(y) * w + x] = c;
        }
    ASSERT_TRUE(png_write_rgba(dir / "screenshot.png", px.data(), w, h));
    // Stores the pixels as they lie in memory, 640 * 480 * 4 = 1228800 bytes, for the script to
    // compare against. The temporary stream is closed, and so flushed, before the script starts.
    std::ofstream(dir / "screenshot.rgba", std::ios::binary)
        .write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size() * 4));
    const std::string command = std::string("python3 ") + KORVID_SOURCE_DIR +
                                "/tests/png/check_png.py " + (dir / "screenshot.png").string() +
                                " " + (dir / "screenshot.rgba").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::remove_all(dir);
}
