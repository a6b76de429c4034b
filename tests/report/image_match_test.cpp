// Where the bytes at an untranslated call target occur in the boot image: the longest match
// from an even offset, the first of equal ones, never past the end of RAM or of the image.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/report/image_compare.h"
#include "console/core/dc_memory.h"

namespace {

constexpr std::size_t kRamSize = korvid::mem::main_ram_size;
constexpr std::uint32_t kTarget = 0x8C004000;
constexpr std::size_t kTargetOffset = kTarget & 0xFFFFFF;

// The match as the report defines it, by comparing from every even offset.
std::optional<ImageMatch> reference_match(const std::vector<std::uint8_t>& image,
                                          const std::uint8_t* ram, std::size_t o) {
    std::optional<ImageMatch> best;
    for (std::size_t k = 0; k + 32 <= image.size(); k += 2) {
        std::size_t n = 0;
        while (k + n < image.size() && o + n < kRamSize && image[k + n] == ram[o + n]) ++n;
        if (n >= 32 && (!best || n > best->length)) best = ImageMatch{k, n};
    }
    return best;
}

std::vector<std::uint8_t> bytes(std::initializer_list<std::pair<std::size_t, std::uint8_t>> runs) {
    std::vector<std::uint8_t> out;
    for (const auto& [count, value] : runs) out.insert(out.end(), count, value);
    return out;
}

// Code-like bytes: no run of one value and no short period.
std::vector<std::uint8_t> code(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> out(n);
    std::uint32_t x = seed;
    for (std::uint8_t& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

std::vector<std::uint8_t> nops(std::size_t words) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < words; ++i) out.insert(out.end(), {0x09, 0x00});
    return out;
}

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ImageMatchTest : public testing::Test {
protected:
    std::optional<ImageMatch> match(const std::vector<std::uint8_t>& image,
                                    const std::vector<std::uint8_t>& at_target) {
        std::fill(ram.begin() + kTargetOffset, ram.begin() + kTargetOffset + kTouched, 0xEE);
        std::copy(at_target.begin(), at_target.end(), ram.begin() + kTargetOffset);
        return find_image_match(image, ram.data(), kTarget);
    }
    // Tests write at most this far past the target.
    static constexpr std::size_t kTouched = 16384;
    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(kRamSize, 0xEE);
};

TEST_F(ImageMatchTest, LongestMatchEvenWhereItStartsInsideAnEarlierOne) {
    const std::vector<std::uint8_t> body = code(40, 7);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
        std::vector<std::uint8_t> at_target;
        std::size_t offset;
        std::size_t length;
    };
    const Case cases[] = {
        // Padding before the routine: the match from offset 0 covers the start of the one
        // from offset 2, which goes on into the routine and is the longer.
        {"padding before the routine", concat(bytes({{66, 0}}), body),
         concat(bytes({{64, 0}}), body), 2, 104},
        // No-operation words (09 00) before the routine, four more in the image than in RAM.
        {"no-op words before the routine", concat(nops(24), body), concat(nops(20), body), 8, 80},
        {"zeroed RAM and zeroed image", bytes({{4096, 0}}), bytes({{8192, 0}}), 0, 4096},
        {"a zero run shorter than the window", concat(bytes({{31, 0}}), body), bytes({{64, 0}}), 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ImageMatch> m = match(c.image, c.at_target);
        if (c.length == 0) {
            EXPECT_FALSE(m.has_value());
            continue;
        }
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->offset, c.offset);
        EXPECT_EQ(m->length, c.length);
    }
}

// Images and RAM drawn from two byte values match often and overlap in every way; the result
// must be the one the definition gives.
TEST_F(ImageMatchTest, AgreesWithComparingFromEveryOffset) {
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const std::size_t size = 32 + random() % 400;
        std::vector<std::uint8_t> image(size);
        // Mostly one value, so that long overlapping matches are common.
        const unsigned odds = 2 + random() % 30;
        for (std::uint8_t& b : image) b = random() % odds == 0 ? 1 : 0;
        std::vector<std::uint8_t> at_target(size + 64);
        const std::size_t from = random() % size;
        for (std::size_t i = 0; i < at_target.size(); ++i) {
            at_target[i] = i + from < size && random() % 8 != 0 ? image[i + from]
                                                                : (random() % odds == 0 ? 1 : 0);
        }
        const std::optional<ImageMatch> m = match(image, at_target);
        const std::optional<ImageMatch> want = reference_match(image, ram.data(), kTargetOffset);
        ASSERT_EQ(m.has_value(), want.has_value());
        if (!want) continue;
        EXPECT_EQ(m->offset, want->offset);
        EXPECT_EQ(m->length, want->length);
    }
}

}  // namespace
