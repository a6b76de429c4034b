/*
 * Builds PNG files in memory with PngFile, decodes them and compares either the pixels or the
 * exact error text. The refusal tests go through decode_error, which also checks that a failed
 * decode leaves the image empty. The filter tests work in the other direction: a small reference
 * encoder filters known samples and the decoder has to give them back. Cut files are judged by a
 * second, independent walk over the chunks, and the last test repeats the basics through files on
 * disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "png/png.h"
#include "tests/png/png_files.h"

using pngtest::PngFile;

namespace {

// Red sits in the lowest byte, so rgba(1, 2, 3, 255) is 0xFF030201. Arguments must not exceed 255,
// or they spill into the next channel.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// Gives "ok" or the decoder's message, so one table can hold both outcomes. On failure it also
// expects zero dimensions and no pixels, which every refusal case therefore checks without saying
// so.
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

// Makes unpacked image data: each row is a filter byte followed by w samples of x + y, h * (w + 1)
// bytes in all. grey_rows(2, 2) is 0 0 1 0 1 2. The filter byte is only a label here; the samples
// are not filtered to match it.
std::vector<uint8_t> grey_rows(uint32_t w, uint32_t h, uint8_t filter = 0) {
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < h; ++y) {
        rows.push_back(filter);
        // The cast wraps at 256, which the 16384-pixel row relies on.
        for (uint32_t x = 0; x < w; ++x) rows.push_back(uint8_t(x + y));
    }
    return rows;
}

// Two entries, (10, 20, 30) and (40, 50, 60), so 2 is the first index out of range.
const std::vector<uint8_t> kPlte = {10, 20, 30, 40, 50, 60};

}  // namespace

// Some files carry two faults on purpose, to fix which one is reported. The order matters to
// callers that compare messages, so moving a check in the decoder can break a case here even if
// the file is still refused.
TEST(PngDecode, RefusesWithTheMessageOfTheFirstFault) {
    const auto rows = grey_rows(2, 2);
    // Long enough to get past the "stream too short" check but not a valid zlib header. Used as
    // IDAT, it shows that size, depth and interlace checks come before decompression: a width of 0
    // must be reported instead of "zlib: bad header".
    const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8};
    auto valid = PngFile().ihdr(2, 2, 8, 0).idat(rows).iend().bytes();
    // raw writes the bytes as given, so the IEND chunk keeps the wrong CRC 1 2 3 4.
    const auto bad_iend_crc = PngFile()
                                  .ihdr(2, 2, 8, 0)
                                  .idat(rows)
                                  .raw({0, 0, 0, 0, 'I', 'E', 'N', 'D', 1, 2, 3, 4})
                                  .bytes();
    // The chunk claims 13 data bytes, but only 8 bytes follow its type, and those would have to
    // hold the CRC too. The length must be refused before any CRC is looked at.
    const auto past_end = PngFile()
                              .ihdr(2, 2, 8, 0)
                              .raw({0, 0, 0, 13, 'I', 'D', 'A', 'T', 0, 0, 0, 0, 0, 0, 0, 0})
                              .bytes();
    std::vector<uint8_t> bad_ihdr(13, 0);
    // Width 2, height 2, depth 8 and colour type 0, then compression method 1, where PNG defines
    // only 0. The next array moves the 1 to the filter method.
    std::vector<uint8_t> ihdr_method = {0, 0, 0, 2, 0, 0, 0, 2, 8, 0, 1, 0, 0};
    std::vector<uint8_t> ihdr_filter = {0, 0, 0, 2, 0, 0, 0, 2, 8, 0, 0, 1, 0};
    auto after_iend = valid;
    after_iend.insert(after_iend.end(), garbage.begin(), garbage.end());
    auto short_rows = rows;
    // Leaves 5 of the 6 bytes a 2 x 2 grey image needs, so decompression succeeds and the size
    // check has to catch it.
    short_rows.pop_back();
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    };
    // The size cases sit on both sides of the limit: 16384 is accepted and 16385 refused in either
    // direction. ABCD and abCD differ in the case of the first letter, which marks a chunk as
    // critical or ancillary, so only the first is refused. The signature case has 12 bytes, so it
    // fails on content and not on length.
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
    // EXPECT lets the loop go on after a mismatch, so one run lists every case that differs.
    for (const auto& c : cases) EXPECT_EQ(decode_error(c.file), c.message) << c.name;
}

// The grey and RGB keys in tRNS are 16 bits per channel, high byte first: {0, 200} makes sample
// 200 transparent, while {1, 0} is 256 and must not match sample 0 through its low byte. For
// palettes tRNS is a list of alphas; entries it does not reach stay at 255, and so do all of them
// when it comes before PLTE.
TEST(PngDecode, ConvertsEveryColourType) {
    struct Case {
        const char* name;
        PngFile file;
        // Every image is one row high, so the number of expected pixels is also the expected
        // width.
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
        // A key matches only on all three channels.
        {"rgb key needs every channel",
         PngFile()
             .ihdr(3, 1, 8, 2)
             .chunk("tRNS", {0, 4, 0, 5, 0, 6})
             .idat({0, 9, 5, 6, 4, 9, 6, 4, 5, 9})
             .iend(),
         {rgba(9, 5, 6, 255), rgba(4, 9, 6, 255), rgba(4, 5, 9, 255)}},
        // A later IHDR replaces the earlier one's values.
        {"later IHDR",
         PngFile().ihdr(3, 1, 8, 0).ihdr(2, 1, 8, 6).idat({0, 1, 2, 3, 4, 5, 6, 7, 8}).iend(),
         {rgba(1, 2, 3, 4), rgba(5, 6, 7, 8)}},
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
        // ASSERT ends the whole test here, since the checks below mean nothing for an image that
        // was not decoded.
        ASSERT_TRUE(png_decode_rgba(c.file.bytes().data(), c.file.bytes().size(), image, &error))
            << c.name << ": " << error;
        EXPECT_EQ(image.width, c.pixels.size()) << c.name;
        EXPECT_EQ(image.height, 1u) << c.name;
        EXPECT_EQ(image.pixels, c.pixels) << c.name;
    }
}

// tRNS sets the alpha of at most 256 entries, however long it is: a longer chunk must not
// reach past the palette.
TEST(PngDecode, LongTrnsStopsAtThePalettesEnd) {
    // One more than 256 entries. The first two get alphas of their own, so the test can tell that
    // they are still applied from an overlong chunk.
    std::vector<uint8_t> trns(257, 0xC0);
    trns[0] = 7;
    trns[1] = 8;
    // Takes the indices by value because it puts the filter byte in front of them. The width is
    // then the size less one: {0, 1} becomes 0 0 1 and a width of 2.
    const auto file = [&](std::vector<uint8_t> indices) {
        indices.insert(indices.begin(), 0);
        return PngFile()
            .ihdr(uint32_t(indices.size() - 1), 1, 8, 3)
            .chunk("PLTE", kPlte)
            .chunk("tRNS", trns)
            .idat(indices)
            .iend()
            .bytes();
    };
    const auto good = file({0, 1});
    PngImage image;
    std::string error;
    ASSERT_TRUE(png_decode_rgba(good.data(), good.size(), image, &error)) << error;
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{rgba(10, 20, 30, 7), rgba(40, 50, 60, 8)}));
    // Index 2 has an alpha in tRNS but no colour in PLTE; the count of colours alone must decide
    // what is in range.
    EXPECT_EQ(decode_error(file({0, 2})), "png: palette index out of range");
}

// The five filter types the way the PNG format defines them, to build test rows.
uint8_t reference_paeth(int a, int b, int c) {
    // Worked in int, because p can leave the byte range: a = 0, b = 0, c = 255 gives -255. Ties go
    // to a, then b, then c, and a decoder with another order would rebuild different bytes. With a
    // = 4, b = 6, c = 3, p is 7, the distances are 3, 1 and 4, and b wins.
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Encodes one row by subtracting a prediction from each byte. The neighbours are taken from the
// unfiltered row and prev, which are the values a decoder has rebuilt by the time it needs them.
// prev must hold length bytes, also for the first row. A type other than 1 to 4 copies the row.
std::vector<uint8_t> reference_filter(unsigned type, const uint8_t* row, const uint8_t* prev,
                                      size_t length, size_t bpp) {
    std::vector<uint8_t> out(length);
    for (size_t i = 0; i < length; ++i) {
        // The first bpp bytes have no pixel to their left, so a and c count as 0 there.
        const int a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
        // The average needs the full sum: (255 + 254) / 2 is 254, whereas a sum cut to 8 bits
        // would give 126.
        const int predictor = type == 1   ? a
                              : type == 2 ? b
                              : type == 3 ? (a + b) / 2
                              : type == 4 ? reference_paeth(a, b, c)
                                          : 0;
        // The difference wraps modulo 256, so 1 - 255 is stored as 2 and adding 255 back modulo
        // 256 restores 1.
        out[i] = uint8_t(row[i] - predictor);
    }
    return out;
}

// Every filter type on every pixel size, rows of samples that tie the Paeth predictor's
// distances often and wrap around 255, against the pixels they were made from.
TEST(PngDecode, EveryFilterOfEveryPixelSizeGivesBackItsSamples) {
    struct Format {
        const char* name;
        uint8_t colour;
        // bpp is both the distance to the left neighbour in the filters and the number of samples
        // that make up a pixel.
        size_t bpp;
    } formats[] = {{"grey", 0, 1}, {"grey alpha", 4, 2}, {"rgb", 2, 3}, {"rgba", 6, 4}};
    const uint8_t values[] = {0, 1, 2, 3, 4, 128, 254, 255};
    const uint32_t w = 23, h = 11;
    // A fixed seed, and mt19937 yields the same numbers on every standard library, so a failure
    // can be repeated.
    std::mt19937 rng(5);
    for (const Format& f : formats) {
        // Row filters: one type for every row, then a mix.
        for (unsigned pass = 0; pass < 6; ++pass) {
            SCOPED_TRACE(testing::Message() << f.name << ", filters " << pass);
            const size_t stride = w * f.bpp;
            std::vector<uint8_t> samples(stride * h), rows;
            for (auto& v : samples) v = values[rng() % 8];
            // PNG treats the row above the first one as all zeros.
            const std::vector<uint8_t> zero(stride, 0);
            for (uint32_t y = 0; y < h; ++y) {
                // Passes 0 to 4 use one type throughout. Pass 5 runs through 1, 4, 2, 0, 3 and
                // repeats, so all five types occur in the 11 rows and each follows a different
                // one.
                const unsigned type = pass < 5 ? pass : (y * 3 + 1) % 5;
                // Points at the original samples of the row above and not at its filtered bytes,
                // as the predictors work on real values.
                const uint8_t* prev = y ? &samples[(y - 1) * stride] : zero.data();
                const auto filtered =
                    reference_filter(type, &samples[y * stride], prev, stride, f.bpp);
                rows.push_back(uint8_t(type));
                rows.insert(rows.end(), filtered.begin(), filtered.end());
            }
            const auto file = PngFile().ihdr(w, h, 8, f.colour).idat(rows).iend().bytes();
            PngImage image;
            std::string error;
            ASSERT_TRUE(png_decode_rgba(file.data(), file.size(), image, &error)) << error;
            for (size_t i = 0; i < size_t(w) * h; ++i) {
                const uint8_t* p = &samples[i * f.bpp];
                // Grey is copied to three channels, and formats without alpha become opaque.
                const uint32_t want = f.bpp == 1   ? rgba(p[0], p[0], p[0], 255)
                                      : f.bpp == 2 ? rgba(p[0], p[0], p[0], p[1])
                                      : f.bpp == 3 ? rgba(p[0], p[1], p[2], 255)
                                                   : rgba(p[0], p[1], p[2], p[3]);
                ASSERT_EQ(image.pixels[i], want) << "pixel " << i;
            }
        }
    }
}

// What the decoder says of a file cut after `length` bytes: the chunk walk stops at the first
// chunk that does not fit, or where too little is left for another chunk header.
std::string message_for_cut(const std::vector<uint8_t>& file, size_t length) {
    // The signature takes 8 bytes, and without all of them nothing else is examined.
    if (length < 8) return "png: not a PNG file";
    size_t offset = 8;
    // 12 bytes are the length, type and CRC of a chunk without data. offset never passes length,
    // because a chunk is skipped only once it is known to fit, so the subtraction cannot wrap.
    while (length - offset >= 12) {
        // Chunk lengths are big-endian. The loop condition guarantees that these four bytes lie
        // before the cut.
        const size_t chunk = size_t(file[offset]) << 24 | size_t(file[offset + 1]) << 16 |
                             size_t(file[offset + 2]) << 8 | file[offset + 3];
        if (chunk > length - offset - 12) return "png: chunk runs past the end of the file";
        offset += chunk + 12;
    }
    // Also the answer for cuts inside a chunk header. With IHDR ending at byte 33, a cut at 33 to
    // 44 leaves at most 11 bytes and lands here, while a cut at 45 leaves 12 and the non-empty
    // chunk that follows is said to run past the end.
    return "png: missing IHDR or IEND";
}

TEST(PngDecode, FilesCutAtEveryByteGiveTheMessageOfWhereTheyEnd) {
    const auto rows = grey_rows(5, 3);
    const auto z = PngFile::compress(rows);
    // Splits the zlib stream after 4 bytes, so neither IDAT chunk of the third file can be
    // decompressed alone.
    const std::vector<uint8_t> first(z.begin(), z.begin() + 4), rest(z.begin() + 4, z.end());
    // The rows hold values up to 4 + 2 = 6, so the same bytes serve as grey samples and as indices
    // into the second file's 12-entry palette.
    const std::vector<std::vector<uint8_t>> files = {
        PngFile().ihdr(5, 3, 8, 0).idat(rows).iend().bytes(),
        PngFile()
            .ihdr(5, 3, 8, 3)
            .chunk("PLTE", std::vector<uint8_t>(3 * 12, 9))
            .chunk("tRNS", {1, 2, 3})
            .idat(rows)
            .iend()
            .bytes(),
        PngFile()
            .ihdr(5, 3, 8, 0)
            .chunk("IDAT", first)
            .chunk("tEXt", {'k', 0, 'v', 'a', 'l', 'u', 'e'})
            .chunk("IDAT", rest)
            .iend()
            .bytes(),
    };
    for (size_t k = 0; k < files.size(); ++k) {
        // The uncut file has to decode first; otherwise the errors below might not come from the
        // cut.
        ASSERT_EQ(decode_error(files[k]), "ok") << k;
        // Stops one short of the full size, so IEND is never complete in a cut file.
        for (size_t length = 0; length < files[k].size(); ++length) {
            // A buffer of exactly the cut length, so that reading past it is an error.
            const std::vector<uint8_t> cut(files[k].begin(), files[k].begin() + ptrdiff_t(length));
            EXPECT_EQ(decode_error(cut), message_for_cut(files[k], length))
                << "file " << k << " cut at " << length;
        }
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
    // The stream continues across the two IDAT chunks with a tEXt chunk between them, so the
    // decoder has to join the data and skip what lies in between.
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
    // 2 x 5 pixels. This guards the fixed indices below, where row y starts at pixel 2 * y.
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
    // The stored 1 1 1 is added to the row above, 6 6 7.
    EXPECT_EQ(image.pixels[9], rgba(7, 7, 8, 255));
}

// The row is changed in place, so a refused type must leave it alone. The second call relies on
// that: with filter 1 and one byte per pixel, 1 2 3 4 becomes the running sums 1 3 6 10.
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
    // Accepts a folder that is already there, which happens when a failed ASSERT ended an earlier
    // run before the removal at the end.
    std::filesystem::create_directories(dir);
    PngImage image;
    // A marker value: if it is still 5 after the failed open, the image was not touched.
    image.width = 5;
    std::string error;
    EXPECT_FALSE(png_read_rgba(dir / "missing.png", image, &error));
    EXPECT_EQ(error, "png: cannot open the file");
    EXPECT_EQ(image.width, 5u);  // left as it was

    // Creates a file of zero bytes, which opens without trouble and so has to fail on its content.
    std::ofstream(dir / "empty.png", std::ios::binary).close();
    EXPECT_FALSE(png_read_rgba(dir / "empty.png", image, &error));
    EXPECT_EQ(error, "png: not a PNG file");

    // Noise, so the file needs several read pieces.
    std::vector<uint8_t> rows;
    // A linear congruential generator with a fixed start; the unsigned product wraps by
    // definition. The top byte is used because the low bits of such a generator repeat after short
    // cycles.
    uint32_t state = 1;
    for (uint32_t y = 0; y < 300; ++y) {
        rows.push_back(0);
        for (uint32_t x = 0; x < 300 * 3; ++x) {
            state = state * 1103515245u + 12345u;
            rows.push_back(uint8_t(state >> 24));
        }
    }
    auto file = PngFile().ihdr(300, 300, 8, 2).idat(rows).iend();
    // Keeps the premise honest: if the rows compressed to 64 KB or less, the test would stop here.
    ASSERT_GT(file.bytes().size(), 65536u);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back. Binary mode keeps Windows from altering newline bytes.
    std::ofstream(dir / "big.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes().data()),
               std::streamsize(file.bytes().size()));
    ASSERT_TRUE(png_read_rgba(dir / "big.png", image, &error)) << error;
    // A row takes 901 bytes, the filter byte and 300 pixels of 3. The offset skips 299 rows, the
    // filter byte and one pixel, which is pixel 299 * 300 + 1. A pixel in the last row comes out
    // right only if the data before it was read completely and in order.
    const uint8_t* last = &rows[299 * 901 + 1 + 3];
    EXPECT_EQ(image.pixels[299 * 300 + 1], rgba(last[0], last[1], last[2], 255));
    std::filesystem::remove_all(dir);
}
