#include <gtest/gtest.h>

#include <fstream>

#include "png/png.h"
#include "tests/png/png_files.h"

using pngtest::PngFile;

namespace {

uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

std::string decode_error(const std::vector<uint8_t>& file) {
    PngImage image;
    std::string error;
    bool ok = png_decode_rgba(file.data(), file.size(), image, &error);
    if (ok) return "ok";
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_TRUE(image.pixels.empty());
    return error;
}

std::vector<uint8_t> grey_rows(uint32_t w, uint32_t h, uint8_t filter = 0) {
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < h; ++y) {
        rows.push_back(filter);
        for (uint32_t x = 0; x < w; ++x) rows.push_back(uint8_t(x + y));
    }
    return rows;
}

const std::vector<uint8_t> kPlte = {10, 20, 30, 40, 50, 60};

}  // namespace

TEST(PngDecode, RefusesWithTheMessageOfTheFirstFault) {
    const auto rows = grey_rows(2, 2);
    const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8};
    auto valid = PngFile().ihdr(2, 2, 8, 0).idat(rows).iend().bytes();
    const auto bad_iend_crc = PngFile()
                                  .ihdr(2, 2, 8, 0)
                                  .idat(rows)
                                  .raw({0, 0, 0, 0, 'I', 'E', 'N', 'D', 1, 2, 3, 4})
                                  .bytes();
    const auto past_end = PngFile()
                              .ihdr(2, 2, 8, 0)
                              .raw({0, 0, 0, 13, 'I', 'D', 'A', 'T', 0, 0, 0, 0, 0, 0, 0, 0})
                              .bytes();
    std::vector<uint8_t> bad_ihdr(13, 0);
    std::vector<uint8_t> ihdr_method = {0, 0, 0, 2, 0, 0, 0, 2, 8, 0, 1, 0, 0};
    std::vector<uint8_t> ihdr_filter = {0, 0, 0, 2, 0, 0, 0, 2, 8, 0, 0, 1, 0};
    auto after_iend = valid;
    after_iend.insert(after_iend.end(), garbage.begin(), garbage.end());
    auto short_rows = rows;
    short_rows.pop_back();
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    };
    const Case cases[] = {
        {"valid", valid, "ok"},
        {"empty file", {}, "png: not a PNG file"},
        {"signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 0, 0, 0, 0, 0}, "png: not a PNG file"},
        {"chunk past the end", past_end, "png: chunk runs past the end of the file"},
        {"IEND CRC", bad_iend_crc, "png: chunk CRC mismatch"},
        {"IHDR length", PngFile().chunk("IHDR", {0, 0, 0, 1}).iend().bytes(), "png: bad IHDR"},
        {"compression method", PngFile().chunk("IHDR", ihdr_method).iend().bytes(),
         "png: unknown compression or filter method"},
        {"filter method", PngFile().chunk("IHDR", ihdr_filter).iend().bytes(),
         "png: unknown compression or filter method"},
        {"critical chunk", PngFile().ihdr(2, 2, 8, 0).chunk("ABCD", {}).idat(rows).iend().bytes(),
         "png: unknown critical chunk"},
        {"ancillary chunk", PngFile().ihdr(2, 2, 8, 0).chunk("abCD", {1}).idat(rows).iend().bytes(),
         "ok"},
        {"no IEND", PngFile().ihdr(2, 2, 8, 0).idat(rows).bytes(), "png: missing IHDR or IEND"},
        {"IEND first", PngFile().iend().ihdr(2, 2, 8, 0).idat(rows).iend().bytes(),
         "png: missing IHDR or IEND"},
        {"width 0", PngFile().ihdr(0, 2, 8, 0).chunk("IDAT", garbage).iend().bytes(),
         "png: unsupported dimensions"},
        {"width 16385", PngFile().ihdr(16385, 1, 8, 0).chunk("IDAT", garbage).iend().bytes(),
         "png: unsupported dimensions"},
        {"height 16385", PngFile().ihdr(1, 16385, 8, 0).chunk("IDAT", garbage).iend().bytes(),
         "png: unsupported dimensions"},
        {"16-bit", PngFile().ihdr(2, 2, 16, 0).chunk("IDAT", garbage).iend().bytes(),
         "png: only 8-bit channels are supported"},
        {"16-bit interlaced", PngFile().ihdr(2, 2, 16, 0, 1).chunk("IDAT", garbage).iend().bytes(),
         "png: only 8-bit channels are supported"},
        {"1-bit palette",
         PngFile().ihdr(2, 2, 1, 3).chunk("PLTE", kPlte).chunk("IDAT", garbage).iend().bytes(),
         "png: only 8-bit channels are supported"},
        {"interlaced", PngFile().ihdr(2, 2, 8, 0, 1).chunk("IDAT", garbage).iend().bytes(),
         "png: interlaced images are not supported"},
        {"palette without PLTE", PngFile().ihdr(2, 2, 8, 3).idat(rows).iend().bytes(),
         "png: palette image without PLTE"},
        {"PLTE under 3 bytes",
         PngFile().ihdr(2, 2, 8, 3).chunk("PLTE", {1, 2}).idat(rows).iend().bytes(),
         "png: palette image without PLTE"},
        {"colour type 1", PngFile().ihdr(2, 2, 8, 1).idat(rows).iend().bytes(),
         "png: unknown colour type"},
        {"colour type 5", PngFile().ihdr(2, 2, 8, 5).idat(rows).iend().bytes(),
         "png: unknown colour type"},
        {"colour type 7", PngFile().ihdr(2, 2, 8, 7).idat(rows).iend().bytes(),
         "png: unknown colour type"},
        {"no IDAT", PngFile().ihdr(2, 2, 8, 0).iend().bytes(), "zlib: stream too short"},
        {"broken IDAT", PngFile().ihdr(2, 2, 8, 0).chunk("IDAT", garbage).iend().bytes(),
         "zlib: bad header"},
        {"short image data", PngFile().ihdr(2, 2, 8, 0).idat(short_rows).iend().bytes(),
         "png: image data is the wrong size"},
        {"long image data", PngFile().ihdr(2, 2, 8, 0).idat(grey_rows(2, 3)).iend().bytes(),
         "inflate: more data than the image needs"},
        {"filter type 5", PngFile().ihdr(2, 2, 8, 0).idat(grey_rows(2, 2, 5)).iend().bytes(),
         "png: unknown filter type"},
        {"palette index = count",
         PngFile().ihdr(2, 2, 8, 3).chunk("PLTE", kPlte).idat({0, 0, 1, 0, 1, 2}).iend().bytes(),
         "png: palette index out of range"},
        {"garbage after IEND", after_iend, "ok"},
        {"16384 x 1", PngFile().ihdr(16384, 1, 8, 0).idat(grey_rows(16384, 1)).iend().bytes(),
         "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_error(c.file), c.message) << c.name;
}

TEST(PngDecode, ConvertsEveryColourType) {
    struct Case {
        const char* name;
        PngFile file;
        std::vector<uint32_t> pixels;
    };
    // 2 x 1 images; row data follows the filter byte 0.
    const Case cases[] = {
        {"grey",
         PngFile().ihdr(2, 1, 8, 0).idat({0, 7, 200}).iend(),
         {rgba(7, 7, 7, 255), rgba(200, 200, 200, 255)}},
        {"grey key",
         PngFile().ihdr(2, 1, 8, 0).chunk("tRNS", {0, 200}).idat({0, 7, 200}).iend(),
         {rgba(7, 7, 7, 255), rgba(200, 200, 200, 0)}},
        {"grey key 256 never matches",
         PngFile().ihdr(2, 1, 8, 0).chunk("tRNS", {1, 0}).idat({0, 0, 0}).iend(),
         {rgba(0, 0, 0, 255), rgba(0, 0, 0, 255)}},
        {"tRNS before IHDR is a grey key",
         PngFile().chunk("tRNS", {0, 7}).ihdr(2, 1, 8, 0).idat({0, 7, 200}).iend(),
         {rgba(7, 7, 7, 0), rgba(200, 200, 200, 255)}},
        {"rgb",
         PngFile().ihdr(2, 1, 8, 2).idat({0, 1, 2, 3, 4, 5, 6}).iend(),
         {rgba(1, 2, 3, 255), rgba(4, 5, 6, 255)}},
        {"rgb key",
         PngFile()
             .ihdr(2, 1, 8, 2)
             .chunk("tRNS", {0, 4, 0, 5, 0, 6})
             .idat({0, 1, 2, 3, 4, 5, 6})
             .iend(),
         {rgba(1, 2, 3, 255), rgba(4, 5, 6, 0)}},
        {"palette",
         PngFile().ihdr(2, 1, 8, 3).chunk("PLTE", kPlte).idat({0, 1, 0}).iend(),
         {rgba(40, 50, 60, 255), rgba(10, 20, 30, 255)}},
        {"short tRNS",
         PngFile().ihdr(2, 1, 8, 3).chunk("PLTE", kPlte).chunk("tRNS", {9}).idat({0, 0, 1}).iend(),
         {rgba(10, 20, 30, 9), rgba(40, 50, 60, 255)}},
        {"tRNS before PLTE",
         PngFile()
             .ihdr(2, 1, 8, 3)
             .chunk("tRNS", {9, 9})
             .chunk("PLTE", kPlte)
             .idat({0, 0, 1})
             .iend(),
         {rgba(10, 20, 30, 255), rgba(40, 50, 60, 255)}},
        {"grey alpha",
         PngFile().ihdr(2, 1, 8, 4).idat({0, 7, 8, 9, 10}).iend(),
         {rgba(7, 7, 7, 8), rgba(9, 9, 9, 10)}},
        {"rgba",
         PngFile().ihdr(2, 1, 8, 6).idat({0, 1, 2, 3, 4, 5, 6, 7, 8}).iend(),
         {rgba(1, 2, 3, 4), rgba(5, 6, 7, 8)}},
    };
    for (const auto& c : cases) {
        PngImage image;
        std::string error;
        ASSERT_TRUE(png_decode_rgba(c.file.bytes().data(), c.file.bytes().size(), image, &error))
            << c.name << ": " << error;
        EXPECT_EQ(image.width, 2u) << c.name;
        EXPECT_EQ(image.height, 1u) << c.name;
        EXPECT_EQ(image.pixels, c.pixels) << c.name;
    }
}

TEST(PngDecode, SplitImageDataAndEveryFilter) {
    // Rows of 2 RGB pixels with each filter type; the expected pixels are computed by hand.
    const std::vector<uint8_t> rows = {
        0, 10, 20, 30, 40, 50, 60,  // none
        1, 1,  2,  3,  1,  1,  1,   // sub: 1 2 3 | 2 3 4
        2, 5,  5,  5,  5,  5,  5,   // up: 6 7 8 | 7 8 9
        3, 0,  0,  0,  1,  1,  1,   // average: 3 3 4 | (3+7)/2+1=6 (3+8)/2+1=6 (4+9)/2+1=7
        4, 1,  1,  1,  1,  1,  1,   // paeth
    };
    auto z = PngFile::compress(rows);
    std::vector<uint8_t> a(z.begin(), z.begin() + 5), b(z.begin() + 5, z.end());
    auto file = PngFile()
                    .ihdr(2, 5, 8, 2)
                    .chunk("IDAT", a)
                    .chunk("tEXt", {'k', 0, 'v'})
                    .chunk("IDAT", b)
                    .iend();
    PngImage image;
    std::string error;
    ASSERT_TRUE(png_decode_rgba(file.bytes().data(), file.bytes().size(), image, &error)) << error;
    ASSERT_EQ(image.pixels.size(), 10u);
    EXPECT_EQ(image.pixels[2], rgba(1, 2, 3, 255));
    EXPECT_EQ(image.pixels[3], rgba(2, 3, 4, 255));
    EXPECT_EQ(image.pixels[4], rgba(6, 7, 8, 255));
    EXPECT_EQ(image.pixels[5], rgba(7, 8, 9, 255));
    EXPECT_EQ(image.pixels[6], rgba(3, 3, 4, 255));
    EXPECT_EQ(image.pixels[7], rgba(6, 6, 7, 255));
    // Paeth, first pixel: left 0, up 3/3/4, upper-left 0 -> up wins; second: left 4 4 5,
    // up 6 6 7, upper-left 3 3 4 -> p = 7 7 8, nearest is up.
    EXPECT_EQ(image.pixels[8], rgba(4, 4, 5, 255));
    EXPECT_EQ(image.pixels[9], rgba(7, 7, 8, 255));
}

TEST(PngDecode, UnfilterRowRefusesUnknownTypes) {
    uint8_t row[4] = {1, 2, 3, 4};
    const uint8_t prev[4] = {};
    EXPECT_FALSE(png_unfilter_row(5, row, prev, 4, 1));
    EXPECT_EQ(row[3], 4);
    EXPECT_TRUE(png_unfilter_row(1, row, prev, 4, 1));
    EXPECT_EQ(row[3], 10);
}

TEST(PngRead, FilesOnDisk) {
    // Inside the build tree, so release and sanitizer runs at the same time never share a folder.
    const auto dir = std::filesystem::path(KORVID_BINARY_DIR) / "png-scratch" / "korvid-png-read";
    std::filesystem::create_directories(dir);
    PngImage image;
    image.width = 5;
    std::string error;
    EXPECT_FALSE(png_read_rgba(dir / "missing.png", image, &error));
    EXPECT_EQ(error, "png: cannot open the file");
    EXPECT_EQ(image.width, 5u);  // left as it was

    std::ofstream(dir / "empty.png", std::ios::binary).close();
    EXPECT_FALSE(png_read_rgba(dir / "empty.png", image, &error));
    EXPECT_EQ(error, "png: not a PNG file");

    // Noise, so the file needs several read pieces.
    std::vector<uint8_t> rows;
    uint32_t state = 1;
    for (uint32_t y = 0; y < 300; ++y) {
        rows.push_back(0);
        for (uint32_t x = 0; x < 300 * 3; ++x) {
            state = state * 1103515245u + 12345u;
            rows.push_back(uint8_t(state >> 24));
        }
    }
    auto file = PngFile().ihdr(300, 300, 8, 2).idat(rows).iend();
    ASSERT_GT(file.bytes().size(), 65536u);
    std::ofstream(dir / "big.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes().data()),
               std::streamsize(file.bytes().size()));
    ASSERT_TRUE(png_read_rgba(dir / "big.png", image, &error)) << error;
    const uint8_t* last = &rows[299 * 901 + 1 + 3];
    EXPECT_EQ(image.pixels[299 * 300 + 1], rgba(last[0], last[1], last[2], 255));
    std::filesystem::remove_all(dir);
}
