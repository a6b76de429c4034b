/*
 * Checks the PNG checksums, the inflate decoder and its zlib wrapper against zlib itself and
 * against hand-written bit streams. For valid data, generated bytes go through zlib_reference into
 * zlib_decompress and must come back unchanged. Streams with a chosen fault or corner case are
 * mostly written bit by bit into a BitSink, with a DynamicBlock where the code lengths matter, and
 * given to inflate. Error texts are compared word for word, so rewording a message in the decoder
 * means changing it here too.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "png/checksum.h"
#include "png/inflate.h"
#include "png/zlib_stream.h"
#include "tests/png/deflate_bits.h"

using pngtest::BitSink;
using pngtest::DynamicBlock;

namespace {

// The C++ standard fixes the mt19937 sequence, so a seed names the same bytes on every platform
// and a failure can be repeated.
std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

// Text-like data with repeats at many distances, like the filtered rows of an image.
std::vector<uint8_t> structured_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v;
    v.reserve(n);
    while (v.size() < n) {
        unsigned kind = rng() % 4;
        // The first 16 bytes are always literals, so v is never empty when a distance is taken
        // modulo its size below.
        if (kind == 0 || v.size() < 16) {
            v.push_back(uint8_t('a' + rng() % 6));
        } else if (kind == 1) {
            size_t run = 1 + rng() % 300;
            uint8_t b = uint8_t(rng());
            for (size_t i = 0; i < run && v.size() < n; ++i) v.push_back(b);
        } else {
            // Distances run up to 40000, beyond deflate's 32768-byte window, and lengths up to
            // 272, beyond its longest match of 258. When len exceeds dist, the copy reads bytes it
            // has just appended.
            size_t dist = 1 + rng() % std::min<size_t>(v.size(), 40000);
            size_t len = 3 + rng() % 270;
            for (size_t i = 0; i < len && v.size() < n; ++i) v.push_back(v[v.size() - dist]);
        }
    }
    return v;
}

// Window bits of 15 ask for a zlib header and trailer around a 32 KB window. The stream is made in
// one call, which works because the buffer is sized for the worst case.
std::vector<uint8_t> zlib_reference(const std::vector<uint8_t>& in, int level, int strategy) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    // deflateBound depends on the parameters set by deflateInit2, so it has to be called after it.
    std::vector<uint8_t> out(deflateBound(&zs, uLong(in.size())) + 16);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Folds the result into one string so that tests can compare success and failure alike. An
// expected size of 0 sets no limit on the output.
std::string inflate_error(const std::vector<uint8_t>& raw, size_t expected = 0) {
    std::vector<uint8_t> out;
    std::string error;
    if (inflate(raw.data(), raw.size(), out, expected, &error)) return "ok";
    return error;
}

}  // namespace

// The checksums against zlib's at every length up to several table strides, from every start
// alignment, and continued across a split.
TEST(PngChecksums, MatchZlibAtEveryLengthAlignmentAndSplit) {
    const auto data = random_bytes(6000, 11);
    for (size_t start = 0; start < 8; ++start) {
        for (size_t length = 0; length + start <= 140; ++length) {
            const uint8_t* p = data.data() + start;
            EXPECT_EQ(png_crc32(p, length), uint32_t(::crc32(0, p, uInt(length))))
                << start << "+" << length;
            // Adler-32 starts from 1 and CRC-32 from 0, so at length 0 the two results must be 1
            // and 0.
            EXPECT_EQ(zlib_adler32(p, length), uint32_t(::adler32(1, p, uInt(length))))
                << start << "+" << length;
        }
    }
    // 5552 is the number of bytes zlib sums before it must reduce Adler-32 modulo 65521, so the
    // splits sit on both sides of it. 0 and 6000 leave one part empty.
    for (size_t split : {0, 1, 7, 8, 9, 5551, 5552, 5553, 6000}) {
        const uint32_t whole = uint32_t(::crc32(0, data.data(), uInt(data.size())));
        EXPECT_EQ(
            png_crc32(data.data() + split, data.size() - split, png_crc32(data.data(), split)),
            whole)
            << split;
        EXPECT_EQ(zlib_adler32(data.data() + split, data.size() - split,
                               zlib_adler32(data.data(), split)),
                  uint32_t(::adler32(1, data.data(), uInt(data.size()))))
            << split;
    }
}

TEST(PngZlibDecompress, MatchesZlibAtEveryLevelAndStrategy) {
    // A stored block holds at most 65535 bytes, so 65536 is the first size that cannot fit in one.
    const size_t sizes[] = {0, 1, 2, 3, 100, 65535, 65536, 300000, 3 << 20};
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    uint32_t seed = 1;
    for (size_t size : sizes) {
        for (bool structured : {false, true}) {
            const auto input = structured ? structured_bytes(size, seed) : random_bytes(size, seed);
            ++seed;
            for (int level = 0; level <= 9; ++level) {
                for (int strategy : strategies) {
                    // The two largest sizes run only at levels 0, 3, 6 and 9 and without
                    // Z_FILTERED: 16 streams per input in place of 50.
                    if (size > 65536 && (level % 3 != 0 || strategy == Z_FILTERED)) continue;
                    const auto z = zlib_reference(input, level, strategy);
                    // The exact size must be accepted as a limit, and 0 must decode the same data
                    // with no limit.
                    for (size_t expected : {input.size(), size_t(0)}) {
                        std::vector<uint8_t> out;
                        std::string error;
                        ASSERT_TRUE(zlib_decompress(z.data(), z.size(), out, expected, &error))
                            << "size " << size << " level " << level << " strategy " << strategy
                            << ": " << error;
                        ASSERT_EQ(out, input) << "size " << size << " level " << level;
                    }
                }
            }
        }
    }
}

TEST(PngZlibDecompress, HeaderAndTrailerChecks) {
    const std::vector<uint8_t> content = {'h', 'e', 'l', 'l', 'o'};
    auto good = zlib_reference(content, 6, Z_DEFAULT_STRATEGY);
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        const char* message;
    };
    // Data and Adler-32 stay those of the good stream, so a refusal can come only from the two
    // header bytes.
    auto with_header = [&](uint8_t cmf, uint8_t flg) {
        auto z = good;
        z[0] = cmf;
        z[1] = flg;
        return z;
    };
    // The deflate data is intact, so decoding succeeds and the checksum is the only fault left to
    // find.
    auto bad_adler = good;
    bad_adler.back() ^= 1;
    auto padded = good;  // bytes between the final block and the trailer are ignored
    padded.insert(padded.end() - 4, {0xDE, 0xAD, 0xBE, 0xEF});
    // With three zeros in place of the trailer, the last four bytes are the final deflate byte and
    // those zeros. They are taken as the trailer, which leaves inflate one byte short.
    std::vector<uint8_t> trailer_needed(good.begin(), good.end() - 4);
    trailer_needed.insert(trailer_needed.end(), {0, 0, 0});
    // The header bytes, read as a big-endian number, must be a multiple of 31. 0x789D is 996 * 31
    // + 1 and fails on that alone; 0x881C is 1124 * 31, so only its window code can refuse it.
    // 0x78BB is 997 * 31 and has the dictionary bit 0x20 set. A null message marks a stream that
    // must decode.
    const Case cases[] = {
        {"empty", {}, "zlib: stream too short"},
        {"five bytes", {0x78, 0x9C, 0x03, 0x00, 0x00}, "zlib: stream too short"},
        {"0x79 0x01", with_header(0x79, 0x01), "zlib: bad header"},
        {"bad check", with_header(0x78, 0x9D), "zlib: bad header"},
        {"window code 8", with_header(0x88, 0x1C), "zlib: bad header"},
        {"window code 7 with fastest flag", with_header(0x78, 0x01), nullptr},
        {"small window", with_header(0x08, 0x1D), nullptr},
        {"dictionary", with_header(0x78, 0xBB), "zlib: preset dictionaries are not supported"},
        {"adler", bad_adler, "zlib: Adler-32 mismatch"},
        {"padding before trailer", padded, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        bool ok = zlib_decompress(c.stream.data(), c.stream.size(), out, 0, &error);
        if (c.message) {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(error, c.message) << c.name;
        } else {
            EXPECT_TRUE(ok) << c.name << ": " << error;
            EXPECT_EQ(out, content) << c.name;
        }
    }
    // inflate sees only the bytes before the trailer, so a stream that needs them fails there.
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(zlib_decompress(trailer_needed.data(), trailer_needed.size(), out, 0, &error));
    // rfind at position 0 is a prefix test: the fault must come from inflate, whichever of its
    // messages it is.
    EXPECT_EQ(error.rfind("inflate: ", 0), 0u) << error;
    // Without an error string a failure is still reported.
    EXPECT_FALSE(zlib_decompress(bad_adler.data(), bad_adler.size(), out, 0, nullptr));
}

// Streams open with a final-block bit and a two-bit type: 0 stored, 1 fixed codes, 2 dynamic
// codes, 3 reserved. Each case is valid up to the fault it is meant to show, so that no earlier
// check answers first.
TEST(PngInflate, BrokenStreamsGiveTheirMessage) {
    std::vector<std::pair<std::vector<uint8_t>, std::string>> cases;
    auto add = [&](BitSink& s, const char* message) { cases.push_back({s.take(), message}); };
    {
        BitSink s;
        s.bits(1, 1), s.bits(3, 2);
        add(s, "inflate: reserved block type");
    }
    {
        BitSink s;
        s.bits(1, 1), s.bits(0, 2);
        // The second 16-bit word must be the complement of the length. For length 1 that is
        // 0xFFFE, not 0.
        s.bytes({0x01, 0x00, 0x00, 0x00});
        add(s, "inflate: stored block length check failed");
    }
    {
        BitSink s;
        s.bits(1, 1), s.bits(0, 2);
        // Length 10 and its complement 0xFFF5 agree, but only three bytes follow.
        s.bytes({10, 0, 0xF5, 0xFF, 'a', 'b', 'c'});
        add(s, "inflate: truncated stored block");
    }
    {
        BitSink s;  // a stream without a final block reads the zero padding as a stored block
        s.bits(0, 1), s.bits(1, 2);
        // The block takes 3 + 8 + 7 = 18 bits, so six zero bits fill the third byte. Three of them
        // read as the header of a non-final stored block, whose length words then lie past the
        // input.
        s.fixed('x'), s.fixed(256);
        add(s, "inflate: stored block length check failed");
    }
    {
        BitSink s;
        // The counts are sent less 257, 1 and 4, so 30 asks for 287 literal/length codes, above
        // deflate's limit of 286.
        s.bits(1, 1), s.bits(2, 2), s.bits(30, 5), s.bits(0, 5), s.bits(0, 4);
        add(s, "inflate: too many codes in a dynamic block");
    }
    {
        BitSink s;
        // Here 30 asks for 31 distance codes, one above the limit of 30.
        s.bits(1, 1), s.bits(2, 2), s.bits(0, 5), s.bits(30, 5), s.bits(0, 4);
        add(s, "inflate: too many codes in a dynamic block");
    }
    // Code-length codes sent as the first four entries of the RFC order: 16, 17, 18, 0.
    auto cl_header = [](BitSink& s, unsigned l16, unsigned l17, unsigned l18, unsigned l0) {
        // Asks for the smallest counts: 257 literal/length codes and 1 distance code, so 258
        // lengths must follow, described by four code-length codes.
        s.bits(1, 1), s.bits(2, 2), s.bits(0, 5), s.bits(0, 5), s.bits(0, 4);
        s.bits(l16, 3), s.bits(l17, 3), s.bits(l18, 3), s.bits(l0, 3);
    };
    {
        BitSink s;
        // Four 1-bit codes, where only two can exist.
        cl_header(s, 1, 1, 1, 1);
        add(s, "inflate: bad code-length code");
    }
    {
        BitSink s;
        cl_header(s, 0, 0, 0, 1);  // only symbol 0 has a code ("0"); "1" begins none
        s.code(1, 1);
        add(s, "inflate: bad code length");
    }
    {
        BitSink s;
        // The header takes 29 bits, so the three padding bits still decode as three zero lengths
        // before the input runs out.
        cl_header(s, 0, 0, 0, 1);  // valid codes, but the input ends among the lengths
        add(s, "inflate: bad code length");
    }
    {
        BitSink s;
        cl_header(s, 1, 0, 0, 1);  // symbol 0 is "0", symbol 16 is "1"
        // Symbol 16 with extra bits 0 repeats the previous length three times, and as the first
        // symbol it has none to repeat.
        s.code(1, 1), s.bits(0, 2);
        add(s, "inflate: repeat with no previous length");
    }
    {
        BitSink s;
        cl_header(s, 0, 0, 1, 1);  // symbol 0 is "0", symbol 18 is "1"; 258 lengths in all
        // Symbol 18 writes 11 zeros plus its 7-bit value: 138 + 138 = 276 here, over the 258
        // allowed. The next two cases give 138 + 121 = 259 and 138 + 120 = 258.
        s.code(1, 1), s.bits(127, 7), s.code(1, 1), s.bits(127, 7);
        add(s, "inflate: code lengths overrun");
    }
    {
        BitSink s;
        cl_header(s, 0, 0, 1, 1);
        s.code(1, 1), s.bits(127, 7), s.code(1, 1), s.bits(110, 7);  // 259 zeros, one too many
        add(s, "inflate: code lengths overrun");
    }
    {
        BitSink s;
        cl_header(s, 0, 0, 1, 1);
        s.code(1, 1), s.bits(127, 7), s.code(1, 1), s.bits(109, 7);  // exactly 258 zeros
        // The count is right, but all lengths are zero, so symbol 256 has no code and the block
        // could not end.
        add(s, "inflate: no end-of-block code");
    }
    {
        BitSink s;
        DynamicBlock b;
        b.litlen.assign(257, 0), b.dist.assign(1, 1);
        // Three 1-bit codes are one too many. Symbol 256 is among them so that a missing
        // end-of-block code cannot be the fault reported.
        b.litlen[0] = b.litlen[1] = b.litlen[256] = 1;
        b.header(s, true);
        add(s, "inflate: over-subscribed Huffman code");
    }
    {
        BitSink s;
        DynamicBlock b;
        b.litlen.assign(257, 0), b.dist.assign(1, 1);
        // Canonical codes follow symbol order, so 'A' is "00" and 256 is "01". An incomplete code
        // like this is accepted when the table is built; only meeting an unused pattern is an
        // error.
        b.litlen['A'] = 2, b.litlen[256] = 2;  // "10" and "11" begin no code
        b.header(s, true);
        b.lit(s, 'A');
        s.code(3, 2);
        add(s, "inflate: bad literal/length code or truncated data");
    }
    {
        BitSink s;  // the end-of-block code is read from past the end of the input
        s.bits(1, 1), s.bits(1, 2);
        // Only 3 + 8 = 11 bits are written, leaving five zero bits of padding. The end-of-block
        // code is seven zeros, so a decoder that took the missing bits as zeros without counting
        // them would accept this stream.
        s.fixed('a');
        auto bytes = s.take();
        cases.push_back({bytes, "inflate: bad literal/length code or truncated data"});
    }
    {
        BitSink s;
        s.bits(1, 1), s.bits(1, 2);
        // The fixed code assigns patterns to 286 and 287 although they stand for no length, so the
        // symbol decodes and has to be refused afterwards.
        s.fixed('a'), s.fixed(286);
        add(s, "inflate: invalid length symbol");
    }
    {
        BitSink s;
        s.bits(1, 1), s.bits(1, 2);
        // Fixed distance codes are five bits wide, but only 0 to 29 stand for distances.
        s.fixed('a'), s.fixed(257), s.code(30, 5);
        add(s, "inflate: bad distance code");
    }
    {
        BitSink s;
        s.bits(1, 1), s.bits(1, 2);
        s.fixed('a'), s.fixed(257), s.code(1, 5);  // distance 2 after one byte
        add(s, "inflate: distance reaches before the start of the data");
    }
    for (const auto& [raw, message] : cases) EXPECT_EQ(inflate_error(raw), message);
}

TEST(PngInflate, DistanceReachesExactlyToTheStart) {
    BitSink s;
    s.bits(1, 1), s.bits(1, 2);
    // The match is longer than its distance, so its third byte is the first one it wrote: "ab"
    // followed by "aba".
    s.fixed('a'), s.fixed('b'), s.fixed(257), s.code(1, 5), s.fixed(256);  // length 3, distance 2
    std::vector<uint8_t> raw = s.take(), out;
    ASSERT_TRUE(inflate(raw.data(), raw.size(), out, 0, nullptr));
    EXPECT_EQ(std::string(out.begin(), out.end()), "ababa");
}

TEST(PngInflate, OutputCapCountsEveryByte) {
    const std::vector<uint8_t> eleven(11, 'z'), nine(9, 'z');
    // Level 0 gives stored blocks. At level 6 Z_HUFFMAN_ONLY gives literals alone, and the other
    // two strategies turn the run into a match, so the cap is tested on each way of writing
    // output.
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY}) {
        for (int level : {0, 6}) {
            auto z = zlib_reference(eleven, level, strategy);
            std::vector<uint8_t> out;
            std::string error;
            EXPECT_FALSE(zlib_decompress(z.data(), z.size(), out, 10, &error));
            EXPECT_EQ(error, "inflate: more data than the image needs");
            z = zlib_reference(nine, level, strategy);
            // The expected size is a ceiling and not an exact demand: nine bytes pass under 10.
            EXPECT_TRUE(zlib_decompress(z.data(), z.size(), out, 10, &error)) << error;
            EXPECT_EQ(out, nine);
        }
    }
    // A stored block is measured once, after all of it is copied, and truncation is told first.
    const std::vector<uint8_t> stored_eleven = {1,   11,  0,   0xF4, 0xFF, 'a', 'b', 'c',
                                                'd', 'e', 'f', 'g',  'h',  'i', 'j', 'k'};
    // Five of the eleven bytes remain, so the declared length is over the cap of 10 while the data
    // present is under it.
    const std::vector<uint8_t> stored_cut(stored_eleven.begin(), stored_eleven.end() - 6);
    struct Case {
        const std::vector<uint8_t>* raw;
        size_t expected;
        const char* message;
    };
    const Case cases[] = {
        {&stored_eleven, 11, "ok"},
        {&stored_eleven, 10, "inflate: more data than the image needs"},
        {&stored_cut, 10, "inflate: truncated stored block"},
        {&stored_cut, 0, "inflate: truncated stored block"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inflate_error(*c.raw, c.expected), c.message) << "expected " << c.expected;
}

TEST(PngInflate, DynamicBlockCornerCodes) {
    {
        BitSink s;  // no distance codes: literals decode, the first match does not
        DynamicBlock b;
        // A dynamic block must send at least one distance length, so having no distance codes is
        // written as a single length of 0.
        b.litlen.assign(258, 0), b.dist.assign(1, 0);
        b.litlen['A'] = 1, b.litlen[256] = 2, b.litlen[257] = 2;
        b.header(s, true);
        b.lit(s, 'A'), b.lit(s, 'A'), b.lit(s, 256);
        auto raw = s.take();
        std::vector<uint8_t> out;
        EXPECT_TRUE(inflate(raw.data(), raw.size(), out, 0, nullptr));
        EXPECT_EQ(out, std::vector<uint8_t>(2, 'A'));

        BitSink t;
        b.header(t, true);
        // The same codes now carry a match: the length symbol decodes, but no bit pattern can be a
        // distance.
        b.lit(t, 'A'), b.lit(t, 257), t.code(0, 1);
        EXPECT_EQ(inflate_error(t.take()), "inflate: bad distance code");
    }
    {
        BitSink s;  // a single 1-bit distance code is accepted; its other pattern is not
        DynamicBlock b;
        b.litlen.assign(258, 0), b.dist.assign(1, 1);
        b.litlen['A'] = 1, b.litlen[256] = 2, b.litlen[257] = 2;
        b.header(s, true);
        // Length symbol 257 is 3 bytes and distance symbol 0 is distance 1, so one 'A' becomes
        // four.
        b.lit(s, 'A'), b.lit(s, 257), b.distance(s, 0), b.lit(s, 256);
        auto raw = s.take();
        std::vector<uint8_t> out;
        EXPECT_TRUE(inflate(raw.data(), raw.size(), out, 0, nullptr));
        EXPECT_EQ(out, std::vector<uint8_t>(4, 'A'));

        BitSink t;
        b.header(t, true);
        b.lit(t, 'A'), b.lit(t, 257), t.code(1, 1);
        EXPECT_EQ(inflate_error(t.take()), "inflate: bad distance code");
    }
}

TEST(PngInflate, SeveralBlocksShareOneWindow) {
    BitSink s;
    const std::string text = "fixed blocks ";
    for (int block = 0; block < 3; ++block) {
        s.bits(block == 2 ? 1 : 0, 1), s.bits(1, 2);
        for (char c : text) s.fixed(uint8_t(c));
        // Symbol 264 is length 10, and distance symbol 9 starts at 25, so the extra value 1 makes
        // 26. At 13 bytes a block, that reaches from the end of the third text back to the start
        // of the second.
        if (block == 2) s.fixed(257 + 7), s.code(9, 5), s.bits(1, 3);  // 10 bytes from 26 back
        s.fixed(256);
    }
    auto raw = s.take();
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(inflate(raw.data(), raw.size(), out, 0, &error)) << error;
    std::string all = text + text + text;
    all += all.substr(all.size() - 26, 10);
    EXPECT_EQ(std::string(out.begin(), out.end()), all);
}

TEST(PngInflate, TinyInputClaimingHugeOutputFailsCheaply) {
    // 1 GB claimed; the stream holds a few bytes, so the buffer must stay small.
    const std::vector<uint8_t> content(5, 'q');
    auto z = zlib_reference(content, 9, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(zlib_decompress(z.data(), z.size(), out, size_t(1) << 30, &error)) << error;
    EXPECT_EQ(out, content);
    // Capacity shows what was reserved; the size would be 5 either way.
    EXPECT_LT(out.capacity(), size_t(1) << 20);
}

TEST(PngHuffmanTable, CanonicalEntriesAndOverSubscription) {
    HuffmanTable t;
    // The longest code is 3 bits, so the table has 8 entries. The index holds the next input bits
    // with the first one lowest, which is why codes appear reversed. An entry is symbol * 16 +
    // length, so B gives 1 * 16 + 1 = 17.
    const uint8_t lengths[4] = {2, 1, 3, 3};  // codes: B=0, A=10, C=110, D=111
    ASSERT_TRUE(build_huffman_table(t, lengths, 4));
    EXPECT_EQ(t.bits, 3u);
    ASSERT_EQ(t.entries.size(), 8u);
    EXPECT_EQ(t.entries[0b000], 1 * 16 + 1);
    EXPECT_EQ(t.entries[0b001], 0 * 16 + 2);  // "10" reversed
    EXPECT_EQ(t.entries[0b011], 2 * 16 + 3);  // "110" reversed
    EXPECT_EQ(t.entries[0b111], 3 * 16 + 3);
    const uint8_t over[3] = {1, 1, 1};
    EXPECT_FALSE(build_huffman_table(t, over, 3));
    // A code without symbols is valid: zero bits wide, with a single entry of 0. Blocks with no
    // distance codes need this.
    const uint8_t none[3] = {0, 0, 0};
    ASSERT_TRUE(build_huffman_table(t, none, 3));
    EXPECT_EQ(t.bits, 0u);
    EXPECT_EQ(t.entries, std::vector<uint16_t>(1, 0));
}
