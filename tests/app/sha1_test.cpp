/*
 * Compares sha1_hex with known digests and with the sha1sum program, which must be installed. For
 * the second kind, the same bytes are hashed in memory and written to a temporary file for sha1sum
 * to read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/sha1.h"
#include "tests/app/subprocess.h"

namespace {

namespace fs = std::filesystem;

std::string sha1(const std::string& s) {
    return sha1_hex(s.data(), s.size());
}

TEST(AppSha1, StandardVectors) {
    EXPECT_EQ(sha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // These 56 bytes leave no room for the padding byte and the 8-byte length in one 64-byte
    // block, so a second block is needed.
    EXPECT_EQ(sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(sha1(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// The reference digest of the file by the system's sha1sum.
std::string sha1sum(const fs::path& file) {
    const ProgramResult r = run_command({"sha1sum", file.string()});
    // The digest is the first 40 characters, before the file name. Empty output gives an empty
    // string, which fails the comparison.
    return r.out.substr(0, 40);
}

// Fixed start value, so each run gets the same bytes.
std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = 0x12345678;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    return bytes;
}

class AppSha1File : public testing::Test {
protected:
    void SetUp() override {
        file = fs::temp_directory_path() /
               ("app_sha1_test_" + std::to_string(current_process_id()) + ".bin");
    }
    void TearDown() override { fs::remove(file); }
    void write(const std::vector<uint8_t>& bytes) {
        // Opening replaces the old contents, and the stream closes on return, so sha1sum sees the
        // complete file.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::path file;
};

// Covers the padding and block edges at 55, 56, 64, 119, 120 and 128 bytes.
TEST_F(AppSha1File, EveryLengthUpTo130MatchesSha1sum) {
    const std::vector<uint8_t> all = pattern(130);
    for (size_t n = 0; n <= 130; ++n) {
        const std::vector<uint8_t> bytes(all.begin(), all.begin() + long(n));
        write(bytes);
        EXPECT_EQ(sha1_hex(bytes.data(), n), sha1sum(file)) << "length " << n;
    }
}

TEST_F(AppSha1File, LargeFileMatchesSha1sum) {
    // The extra 37 bytes leave a partial last block after many full ones.
    const std::vector<uint8_t> bytes = pattern(24 * 1024 * 1024 + 37);
    write(bytes);
    EXPECT_EQ(sha1_hex(bytes.data(), bytes.size()), sha1sum(file));
}

}  // namespace
