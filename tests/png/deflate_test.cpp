/*
 * Checks zlib_compress from two sides: the reference zlib must inflate its output back to the
 * input, and read_fixed_tokens must find the expected literals and matches in it. The token checks
 * pin choices that a round trip cannot see.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "png/zlib_stream.h"
#include "tests/png/deflate_bits.h"

using pngtest::Token;

namespace {

std::vector<uint8_t> zlib_reference_inflate(const std::vector<uint8_t>& z, size_t size) {
    // The spare byte keeps the buffer non-empty for size 0 and makes output one byte too long show
    // up as a longer vector.
    std::vector<uint8_t> out(size + 1);
    uLongf out_size = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &out_size, z.data(), uLong(z.size())), Z_OK);
    out.resize(out_size);
    return out;
}

std::vector<Token> tokens_of(const std::vector<uint8_t>& data) {
    std::vector<Token> tokens;
    EXPECT_TRUE(pngtest::read_fixed_tokens(zlib_compress(data.data(), data.size()), tokens));
    return tokens;
}

std::vector<uint8_t> bytes(const char* text) {
    return {text, text + std::strlen(text)};
}

}  // namespace

TEST(PngZlibCompress, ZlibDecompressesItToTheInput) {
    std::mt19937 rng(7);
    for (size_t size : {0, 1, 2, 3, 4, 259, 1000, 65543, 1 << 20}) {
        std::vector<uint8_t> random(size), structured(size);
        for (auto& b : random) b = uint8_t(rng());
        for (size_t i = 0; i < size; ++i)
            structured[i] = i >= 4 && rng() % 8 ? structured[i - 4] + (rng() % 3) : uint8_t(rng());
        for (const auto* input : {&random, &structured}) {
            const auto z = zlib_compress(input->data(), input->size());
            EXPECT_EQ(zlib_reference_inflate(z, input->size()), *input) << "size " << size;
        }
    }
}

TEST(PngZlibCompress, EmptyInputIsTheMinimalStream) {
    // After the header 78 01, the bytes 03 00 hold a set final bit, the fixed-Huffman type and the
    // seven zero bits of end-of-block. The Adler-32 of no data follows, 1 in big-endian order.
    const std::vector<uint8_t> expected = {0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(zlib_compress(nullptr, 0), expected);
}

TEST(PngZlibCompress, GreedyTokens) {
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        std::vector<Token> tokens;
    };
    // A match is at most 258 long, so 1000 = 1 + 3 * 258 + 225. In the overlapping run, the match
    // of 6 at distance 2 copies bytes it has itself just produced.
    const Case cases[] = {
        {"two bytes", bytes("ab"), {{'a', 0}, {'b', 0}}},
        {"tail shorter than a match", bytes("aaa"), {{'a', 0}, {'a', 0}, {'a', 0}}},
        {"repeat", bytes("abcabc"), {{'a', 0}, {'b', 0}, {'c', 0}, {3, 3}}},
        {"overlapping run", bytes("xyxyxyxy!"), {{'x', 0}, {'y', 0}, {6, 2}, {'!', 0}}},
        {"1000 equal bytes",
         std::vector<uint8_t>(1000, 'x'),
         {{'x', 0}, {258, 1}, {258, 1}, {258, 1}, {225, 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens_of(c.input), c.tokens) << c.name;
}

TEST(PngZlibCompress, WindowEndsAt32767Bytes) {
    for (size_t distance : {32767u, 32768u}) {
        std::mt19937 rng{uint32_t(distance)};
        std::vector<uint8_t> data(distance + 64);
        for (auto& b : data) b = uint8_t(rng());
        // The copy runs to the end of the data, so a full match is exactly 64 long. DEFLATE itself
        // allows distance 32768, but here the compressor must not use it.
        std::copy(data.begin(), data.begin() + 64, data.begin() + ptrdiff_t(distance));
        bool long_match = false;
        for (const Token& t : tokens_of(data)) {
            EXPECT_LE(t.distance, 32767u);
            if (t.distance == 32767 && t.length == 64) long_match = true;
        }
        EXPECT_EQ(long_match, distance == 32767) << "distance " << distance;
    }
}
