#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "png/png.h"
#include "tests/png/png_files.h"
#include "tests/support/memory/largest_allocation.h"

using korvid::test::largest_allocation;
using korvid::test::reset_largest_allocation;

TEST(PngMemory, TinyFileDeclaringAHugeImageFailsWithoutReservingIt) {
    // 16384 x 16384 RGBA would need a gigabyte; the file holds a few hundred bytes of it.
    const std::vector<uint8_t> rows(300, 0);
    const auto file = pngtest::PngFile().ihdr(16384, 16384, 8, 6).idat(rows).iend().bytes();
    ASSERT_LT(file.size(), 80u);
    reset_largest_allocation();
    PngImage image;
    std::string error;
    EXPECT_FALSE(png_decode_rgba(file.data(), file.size(), image, &error));
    EXPECT_EQ(error, "png: image data is the wrong size");
    EXPECT_LT(largest_allocation(), size_t(1) << 20);
}

// Sources that never end, or that are larger than any PNG this decoder accepts, are refused
// without being read into memory.
TEST(PngMemory, EndlessAndHugeSourcesAreNotReadWhole) {
    const auto dir = std::filesystem::path(KORVID_BINARY_DIR) / "png-scratch" / "korvid-png-huge";
    std::filesystem::create_directories(dir);
    const auto huge = dir / "huge.png";
    {
        std::ofstream out(huge, std::ios::binary | std::ios::trunc);
        const auto file = pngtest::PngFile().ihdr(1, 1, 8, 0).bytes();
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    // Sparse: it takes no room on the disc.
    std::filesystem::resize_file(huge, (uint64_t(1) << 31));
    struct Case {
        std::filesystem::path path;
        const char* message;
    } cases[] = {{"/dev/zero", "png: not a PNG file"}, {huge, "png: file too large"}};
    for (const Case& c : cases) {
        if (!std::filesystem::exists(c.path)) continue;
        reset_largest_allocation();
        PngImage image;
        image.width = 3;
        std::string error;
        EXPECT_FALSE(png_read_rgba(c.path, image, &error)) << c.path;
        EXPECT_EQ(error, c.message) << c.path;
        EXPECT_EQ(image.width, 0u) << c.path;
        EXPECT_LT(largest_allocation(), size_t(1) << 20) << c.path;
    }
    std::filesystem::remove_all(dir);
}

// The encoder refuses a side beyond what the decoder accepts before it sizes anything for it.
TEST(PngMemory, EncoderRefusesHugeSidesWithoutAllocating) {
    struct Case {
        uint32_t width, height;
    } cases[] = {{1u << 30, 0}, {0, 1u << 30}, {16385, 1}};
    for (const Case& c : cases) {
        reset_largest_allocation();
        std::vector<uint8_t> file = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(png_encode_rgba(nullptr, c.width, c.height, file, &error)) << c.width;
        EXPECT_EQ(error, "png: unsupported dimensions");
        EXPECT_TRUE(file.empty());
        EXPECT_TRUE(png_encode_rgba(nullptr, c.width, c.height).empty());
        EXPECT_LT(largest_allocation(), size_t(1) << 16) << c.width;
    }
}
