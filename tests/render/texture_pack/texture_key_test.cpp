/*
 * Checks how a texture gets the 64-bit key that ties it to a replacement image, and how that key
 * travels in file names. A blob is built from the texture's parameters, its top-level bytes and,
 * for palette formats, the colours in use; the key is the hash of that blob. The fixture supplies
 * fixed random video memory and a palette, and tests alter them to see which changes reach the
 * key. The last tests go from key to dump file name and back through the pack name parser.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "render/texture/texture.h"
#include "render/texture_pack/texture_pack.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"

namespace korvid::render {
namespace {

constexpr std::uint32_t vram_bytes = 0x800000;

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is made unsigned before the shift, because a promoted int would be shifted into
    // its sign bit. The other three stay below 2^24. At least four bytes must remain from at
    // onward.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

class TextureKeyTest : public ::testing::Test {
protected:
    std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(vram_bytes);
    std::array<std::uint32_t, palette_size> palette{};

    void SetUp() override {
        std::mt19937 rng(3);
        for (auto& b : vram) b = static_cast<std::uint8_t>(rng());
        // Every entry is a different colour, so a test can tell from the value alone which entry
        // was read: entry 33 is 0xFF212121.
        for (std::uint32_t i = 0; i < palette_size; ++i) palette[i] = 0xFF000000u | i * 0x010101u;
    }
    std::vector<std::uint8_t> blob(const TextureInfo& info) {
        return texture_key_blob(info, vram.data(), vram.size(), palette.data());
    }
    std::uint64_t key(const TextureInfo& info) {
        std::uint64_t k = 0;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. If no key is made, the test is marked failed and 0 comes back.
        EXPECT_TRUE(texture_key(info, vram.data(), vram.size(), palette.data(), k));
        return k;
    }
};

// Hashes the same blob with an outside program, which ties the key to standard XXH64 and not just
// to itself. The test fails where xxhsum is not installed.
TEST_F(TextureKeyTest, HashAgreesWithTheXxhsumTool) {
    const TextureInfo info{.address = 0x4000, .width = 32, .height = 16, .format = texture_565};
    const std::vector<std::uint8_t> bytes = blob(info);
    ASSERT_FALSE(bytes.empty());
    test::ScratchDir dir;
    const std::string file = dir.file("blob.bin");
    test::write_bytes(file, bytes);

    FILE* pipe = popen(("xxhsum -H1 '" + file + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    ASSERT_TRUE(read && status == 0) << "xxhsum (Debian package xxhash) did not run";
    // The tool prints the hash first, as 16 hex digits, followed by the file name. The check above
    // comes first because stoull throws on text that is not a number.
    const std::uint64_t tool = std::stoull(std::string(line, 16), nullptr, 16);
    EXPECT_EQ(key(info), tool);
}

TEST_F(TextureKeyTest, BlobHoldsParametersAndTopLevelBytes) {
    const TextureInfo info{.address = 0x2000,
                           .width = 16,
                           .height = 8,
                           .format = texture_4444,
                           .twiddled = false,
                           .mipmapped = true,
                           .stride_select = true};
    const std::vector<std::uint8_t> b = blob(info);
    ASSERT_EQ(b.size(), 20u + 16 * 8 * 2);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "DCTX");
    EXPECT_EQ(le32(b, 4), 1u);
    EXPECT_EQ(le32(b, 8), 16u);
    EXPECT_EQ(le32(b, 12), 8u);
    // The low bits hold the format, here 2 for 4444; bit 5 marks mipmaps and bit 6 the stride.
    // Bits 3 and 4, for twiddled and VQ, stay clear.
    EXPECT_EQ(le32(b, 16), 2u | 1u << 5 | 1u << 6);
    // The top level of a 16-wide chain starts after 1 + 4 + 16 + 64 texels and 3 more.
    const std::size_t skip = (85 + 3) * 2;
    EXPECT_TRUE(std::equal(b.begin() + 20, b.end(), vram.begin() + 0x2000 + skip));
}

TEST_F(TextureKeyTest, VqBlobHoldsCodebookAndIndices) {
    const TextureInfo info{
        .address = 0x8000, .width = 32, .height = 32, .vq = true, .mipmapped = true};
    const std::vector<std::uint8_t> b = blob(info);
    // One index byte for each 2x2 block of the 32x32 top level. The indices of the smaller levels
    // lie between the codebook and these and are left out: 341 / 4 + 1 = 86 bytes.
    ASSERT_EQ(b.size(), 20u + 2048 + 16 * 16);
    EXPECT_EQ(le32(b, 16), 1u << 3 | 1u << 4 | 1u << 5);
    EXPECT_TRUE(std::equal(b.begin() + 20, b.begin() + 20 + 2048, vram.begin() + 0x8000));
    const std::size_t skip = (1 + 4 + 16 + 64 + 256) / 4 + 1;
    EXPECT_TRUE(std::equal(b.begin() + 20 + 2048, b.end(), vram.begin() + 0x8000 + 2048 + skip));
}

struct NoKeyCase {
    std::string name;
    TextureInfo info;
    bool with_vram = true, with_palette = true;
};

void PrintTo(const NoKeyCase& row, std::ostream* os) {
    *os << row.name;
}

// TextureKeyTest is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class TextureWithoutKey : public TextureKeyTest, public ::testing::WithParamInterface<NoKeyCase> {};

// A refused texture must also leave the caller's key as it was.
TEST_P(TextureWithoutKey, GetsNone) {
    const NoKeyCase& c = GetParam();
    std::uint64_t k = 0x1234;
    EXPECT_FALSE(texture_key(c.info, c.with_vram ? vram.data() : nullptr, vram.size(),
                             c.with_palette ? palette.data() : nullptr, k));
    EXPECT_EQ(k, 0x1234u);
}

// Rows without a size use the default 8x8. That takes 128 bytes at 16 bits, where PastTheEnd has
// 127, or 16 VQ index bytes, where only 15 are left.
INSTANTIATE_TEST_SUITE_P(
    TextureKey, TextureWithoutKey,
    ::testing::Values(
        NoKeyCase{"NoVideoMemory", {.width = 8, .height = 8}, false},
        NoKeyCase{"Reserved", {.width = 8, .height = 8, .format = texture_reserved}},
        NoKeyCase{"PastTheEnd", {.address = vram_bytes - 127, .width = 8, .height = 8}},
        NoKeyCase{"VqCodebookPastTheEnd", {.address = vram_bytes - 2047, .vq = true}},
        NoKeyCase{"VqIndicesPastTheEnd", {.address = vram_bytes - 2048 - 15, .vq = true}},
        NoKeyCase{"PaletteWithoutPalette", {.format = texture_pal8}, true, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(TextureKeyTest, PaletteKeysFollowOnlyTheColoursInUse) {
    // A pal4 texture whose texels use indices 1 and 2 only.
    const TextureInfo info{
        .address = 0x1000, .width = 8, .height = 8, .format = texture_pal4, .palette_base = 32};
    for (std::uint32_t i = 0; i < 32; ++i) vram[0x1000 + i] = (i & 1) ? 0x21 : 0x12;
    const std::vector<std::uint8_t> b = blob(info);
    ASSERT_EQ(b.size(), 20u + 32 + 2 * 4);
    // Colours follow the 32 texel bytes in order of index, not of first use: the first texel, the
    // low half of 0x12, uses index 2, yet the colour of index 1 comes first.
    EXPECT_EQ(le32(b, 52), palette[33]);
    EXPECT_EQ(le32(b, 56), palette[34]);
    const std::uint64_t original = key(info);

    palette[32] = 0x12345678;  // index 0: unused
    palette[47] = 0x12345678;
    palette[40] = 0;
    EXPECT_EQ(key(info), original);
    palette[34] = 0x12345678;  // index 2: used
    EXPECT_NE(key(info), original);
    palette[34] = 0xFF000000u | 34 * 0x010101u;
    EXPECT_EQ(key(info), original);
    TextureInfo other = info;
    // The texel bytes are unchanged, but indices 1 and 2 now mean entries 49 and 50, which hold
    // other colours.
    other.palette_base = 48;
    EXPECT_NE(key(other), original);

    // pal8 texels that all use index 0 append one colour; entries past the palette read as 0.
    const TextureInfo pal8{
        .address = 0x3000, .width = 8, .height = 8, .format = texture_pal8, .palette_base = 1023};
    std::fill(vram.begin() + 0x3000, vram.begin() + 0x3000 + 64, 0);
    EXPECT_EQ(blob(pal8).size(), 20u + 64 + 4);
    // Index 5 on base 1023 would be entry 1028, beyond the last one. It still adds its four bytes,
    // as zero.
    vram[0x3000] = 5;
    const std::vector<std::uint8_t> past = blob(pal8);
    ASSERT_EQ(past.size(), 20u + 64 + 8);
    EXPECT_EQ(le32(past, 84), palette[1023]);
    EXPECT_EQ(le32(past, 88), 0u);
}

TEST(TextureNames, FormatAndDumpNames) {
    EXPECT_EQ(texture_format_name({.format = texture_565}), "565");
    EXPECT_EQ(texture_format_name({.format = texture_1555, .vq = true, .mipmapped = true}),
              "vq1555mm");
    EXPECT_EQ(texture_format_name({.format = texture_pal8, .mipmapped = true}), "pal8mm");
    EXPECT_EQ(dump_file_name({.width = 256, .height = 128, .format = texture_yuv422},
                             0x00ab0000000000cdull),
              "256x128_yuv422_00ab0000000000cd.png");
    // Even a texture of reserved format gets a dump name the pack parser accepts, with the key
    // intact.
    std::uint64_t k = 0;
    EXPECT_TRUE(parse_pack_file_name(dump_file_name({.format = texture_reserved}, 42), k));
    EXPECT_EQ(k, 42u);
}

struct NameCase {
    std::string name;
    bool matches;
    std::uint64_t key;
};

void PrintTo(const NameCase& row, std::ostream* os) {
    *os << row.name;
}

class PackFileName : public ::testing::TestWithParam<NameCase> {};

// On a name that does not match, k must keep its starting 7, so the row's key is ignored.
TEST_P(PackFileName, Parses) {
    const NameCase& c = GetParam();
    std::uint64_t k = 7;
    EXPECT_EQ(parse_pack_file_name(c.name, k), c.matches) << c.name;
    EXPECT_EQ(k, c.matches ? c.key : 7u) << c.name;
}

// A match needs an underscore, exactly 16 hex digits and the png extension, with letters in either
// case; the text before the underscore may be empty. With 17 digits, the last 16 follow a digit
// instead of the underscore. These names hold dots, and one is empty, so they cannot serve
// directly as GoogleTest names as in the other suites.
INSTANTIATE_TEST_SUITE_P(
    TexturePack, PackFileName,
    ::testing::Values(NameCase{"_0123456789abcdef.png", true, 0x0123456789abcdefull},
                      NameCase{"grass_0123456789ABCDEF.PNG", true, 0x0123456789abcdefull},
                      NameCase{"x_y_ffffffffffffffff.PnG", true, 0xffffffffffffffffull},
                      NameCase{"_123456789abcdef.png", false, 0},
                      NameCase{"a_0123456789abcdef0.png", false, 0},
                      NameCase{"a0123456789abcdef.png", false, 0},
                      NameCase{"a_0123456789abcdeg.png", false, 0},
                      NameCase{"a_0123456789abcdef.bmp", false, 0},
                      NameCase{"a_0123456789abcdef.pngx", false, 0}, NameCase{"", false, 0}),
    korvid::test::RowName());

}  // namespace
}  // namespace korvid::render
