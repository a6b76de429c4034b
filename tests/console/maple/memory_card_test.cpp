/*
 * Tests the memory card both through its Maple commands and through its load and save calls,
 * comparing the image in memory with the file on disk. The image is 256 blocks of 512 bytes. A
 * block write changes the image first and then saves all of it to the remembered path, so it can
 * be acknowledged only after a load or save_as has set that path. Later tests make saving fail or
 * go through links, and check that files beside or behind the card are left as they should be.
 */
#include "console/maple/memory_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files/scratch.h"

namespace korvid::maple::test {
namespace {

using korvid::test::read_bytes;
using korvid::test::write_bytes;

constexpr std::uint32_t storage = function_storage;

// Byte 0 partition, byte 1 phase, bytes 2-3 block number high byte first, in memory order.
constexpr std::uint32_t location(std::uint32_t block, std::uint32_t phase = 0) {
    // Built for a little-endian host, with partition 0: location(255, 2) is 0xFF000200, in memory
    // 00 02 00 FF. Block 256 gives 0x00010000, its high byte in byte 2.
    return phase << 8 | (block >> 8) << 16 | (block & 0xFF) << 24;
}

// Joins the bytes by hand, so neither host byte order nor alignment matters: FC FF gives 0xFFFC.
std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The names in a folder, sorted: what a save left beside the card.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}
using Names = std::vector<std::string>;

// Each test starts with its own scratch folder and an unformatted card that has no file.
class MemoryCardTest : public ::testing::Test {
protected:
    std::uint8_t call(std::uint8_t command, std::vector<std::uint32_t> payload) {
        // Without this a refused command could seem to carry the previous answer.
        reply.clear();
        return card.handle(command, payload.data(), static_cast<std::uint32_t>(payload.size()),
                           reply);
    }
    // A block write of words data words at block and phase, each word its index + seed.
    std::uint8_t write_words(std::uint32_t block, std::uint32_t phase, std::uint32_t words,
                             std::uint32_t seed) {
        // The function code and the location go before the data, so the smallest valid write has
        // two words of preamble.
        std::vector<std::uint32_t> payload = {storage, location(block, phase)};
        for (std::uint32_t i = 0; i < words; ++i) payload.push_back(seed + i);
        return call(cmd::block_write, payload);
    }
    // Returns a copy, which serves both for comparing with file contents and as a snapshot before
    // a write.
    std::vector<std::uint8_t> image() const {
        return std::vector<std::uint8_t>(card.image.begin(), card.image.end());
    }

    korvid::test::ScratchDir dir{"korvid-maple"};
    MemoryCard card;
    std::vector<std::uint8_t> reply;
};

TEST_F(MemoryCardTest, FormatWritesTheAllocationTableAndRootBlock) {
    // Old content makes the test prove that format clears the blocks and does not merely rely on a
    // zeroed image.
    card.image.fill(0xEE);
    EXPECT_FALSE(card.is_formatted());
    card.format();
    EXPECT_TRUE(card.is_formatted());
    // Blocks 0 to 253 end at 254 x 512 = 0x1FC00, where the allocation table begins. The assert
    // stops at the first bad byte instead of reporting thousands.
    for (std::uint32_t i = 0; i < 254 * 512; ++i) ASSERT_EQ(card.image[i], 0) << i;

    const std::uint8_t* fat = &card.image[0x1FC00];
    for (std::uint32_t n = 0; n <= 240; ++n) EXPECT_EQ(le16(fat + 2 * n), 0xFFFC) << n;
    EXPECT_EQ(le16(fat + 2 * 241), 0xFFFA);
    // Each entry points one block down, so the chain runs from 253 to 241, where 0xFFFA ends it.
    // That is 13 blocks, matching the 253 and 13 in the media information below.
    for (std::uint32_t n = 242; n <= 253; ++n) EXPECT_EQ(le16(fat + 2 * n), n - 1) << n;
    EXPECT_EQ(le16(fat + 2 * 254), 0xFFFA);
    EXPECT_EQ(le16(fat + 2 * 255), 0xFFFA);

    const std::uint8_t* root = &card.image[0x1FE00];
    for (int i = 0; i < 16; ++i) EXPECT_EQ(root[i], 0x55) << i;
    EXPECT_EQ(root[0x10], 0x01);
    EXPECT_EQ(root[0x11], 0xFF);
    EXPECT_EQ(root[0x13], 0xFF);
    EXPECT_EQ(root[0x14], 0x64);
    const std::uint8_t date[8] = {0x19, 0x98, 0x11, 0x27, 0x00, 0x00, 0x59, 0x04};
    EXPECT_EQ(std::memcmp(root + 0x30, date, 8), 0);
    const std::uint16_t info[12] = {255, 0, 255, 254, 1, 253, 13, 5, 200, 31, 0, 128};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(le16(root + 0x40 + 2 * i), info[i]) << i;
    // Counting finds stray bytes anywhere in the root block: 16 + 5 + 6 + 10 = 37. It also covers
    // byte 0x12, which has no check of its own.
    std::uint32_t nonzero = 0;
    for (std::uint32_t i = 0; i < 512; ++i) nonzero += root[i] != 0;
    EXPECT_EQ(nonzero, 16u + 5 + 6 + 10);  // signature, 0x10-0x14, date, media information
}

TEST_F(MemoryCardTest, LoadOutcomes) {
    std::vector<std::uint8_t> good(MemoryCard::image_bytes);
    // Neighbouring bytes differ, so content that was shifted or cut short on loading would show
    // up.
    for (std::size_t i = 0; i < good.size(); ++i) good[i] = static_cast<std::uint8_t>(i * 3);
    write_bytes(dir.file("good.bin"), good);
    // One byte below and one above the required 131072, to pin the size check at both edges.
    write_bytes(dir.file("short.bin"), std::vector<std::uint8_t>(131071, 0x11));
    write_bytes(dir.file("long.bin"), std::vector<std::uint8_t>(131073, 0x22));
    std::filesystem::create_directory(dir.file("folder.bin"));

    EXPECT_EQ(card.load(dir.file("good.bin")), MemoryCard::load_ok);
    EXPECT_EQ(card.path, dir.file("good.bin"));
    EXPECT_EQ(image(), good);

    struct Case {
        const char* file;
        int result;
    };
    const Case cases[] = {
        {"missing.bin", MemoryCard::load_missing},
        {"short.bin", MemoryCard::load_wrong_size},
        {"long.bin", MemoryCard::load_wrong_size},
        {"folder.bin", MemoryCard::load_unreadable},
    };
    // A failed load forgets the old path, so a later block write cannot be saved over the card
    // loaded before, while the image keeps its data.
    for (const Case& c : cases) {
        EXPECT_EQ(card.load(dir.file(c.file)), c.result) << c.file;
        EXPECT_TRUE(card.path.empty()) << c.file;
        EXPECT_EQ(image(), good) << c.file;  // a refused file is never read
    }
    EXPECT_EQ(read_bytes(dir.file("short.bin")), std::vector<std::uint8_t>(131071, 0x11));
    EXPECT_EQ(read_bytes(dir.file("long.bin")), std::vector<std::uint8_t>(131073, 0x22));
}

TEST_F(MemoryCardTest, MediaInformationFormattedAndBlank) {
    // Even an unformatted card answers. The 200 and 13 below are filled in by the card, since its
    // root block is still all zero.
    ASSERT_EQ(call(cmd::get_media_info, {storage}), cmd::data_transfer);
    // The function code takes 4 bytes and the media information 24, which is why the offsets below
    // start at 4.
    ASSERT_EQ(reply.size(), 28u);
    EXPECT_EQ(le16(&reply[4 + 0x0E]), 0u);  // blank card: root bytes 0x4E and 0x56 read 0
    EXPECT_EQ(le16(&reply[4 + 0x16]), 0u);
    EXPECT_EQ(le16(&reply[4 + 0x10]), 200u);
    EXPECT_EQ(le16(&reply[4 + 0x0C]), 13u);

    card.format();
    ASSERT_EQ(call(cmd::get_media_info, {storage}), cmd::data_transfer);
    EXPECT_EQ(reply[0], 0x00);
    EXPECT_EQ(reply[3], 0x02);  // function code 0x02000000, little-endian
    EXPECT_EQ(std::memcmp(&reply[4], &card.image[0x1FE40], 24), 0);
    EXPECT_EQ(le16(&reply[4 + 0x0E]), 5u);
    EXPECT_EQ(le16(&reply[4 + 0x16]), 128u);
    EXPECT_EQ(card.media_info_reads, 2u);

    // A missing function code is refused and another function is unsupported; neither raises the
    // read counter.
    EXPECT_EQ(call(cmd::get_media_info, {}), cmd::refused);
    EXPECT_EQ(call(cmd::get_media_info, {function_screen}), cmd::function_unsupported);
    EXPECT_EQ(card.media_info_reads, 2u);
}

TEST_F(MemoryCardTest, BlockReads) {
    card.format();
    // The phase does not shift a read: asking for phase 2 still returns the whole block from 255 x
    // 512 = 0x1FE00.
    ASSERT_EQ(call(cmd::block_read, {storage, location(255, 2)}), cmd::data_transfer);
    ASSERT_EQ(reply.size(), 8u + 512);
    std::uint32_t echoed;
    // Copied out with memcpy because the byte buffer promises no alignment for a 32-bit read.
    std::memcpy(&echoed, &reply[4], 4);
    EXPECT_EQ(echoed, location(255, 2));
    EXPECT_EQ(std::memcmp(&reply[8], &card.image[0x1FE00], 512), 0);
    EXPECT_EQ(card.block_reads, 1u);

    // Blocks run from 0 to 255, so 256 is the first one outside the card.
    EXPECT_EQ(call(cmd::block_read, {storage, location(256)}), cmd::refused);
    EXPECT_EQ(call(cmd::block_read, {storage}), cmd::refused);
    EXPECT_EQ(call(cmd::block_read, {function_screen, location(0)}), cmd::function_unsupported);
    EXPECT_EQ(card.block_reads, 1u);
}

TEST_F(MemoryCardTest, BlockWritesSaveTheWholeImage) {
    // Creates the file and also sets the path that later block writes save to.
    ASSERT_TRUE(card.save_as(dir.file("card.bin")));
    EXPECT_EQ(read_bytes(dir.file("card.bin")), image());

    // Phase 3 of block 255 with 128 bytes ends exactly at the end of the card.
    ASSERT_EQ(write_words(255, 3, 32, 0x01020304), cmd::acknowledge);
    std::uint32_t first;
    // 0x1FFFF - 127 = 0x1FF80, the same as 255 x 512 + 3 x 128.
    std::memcpy(&first, &card.image[0x1FFFF - 127], 4);
    EXPECT_EQ(first, 0x01020304u);
    EXPECT_EQ(read_bytes(dir.file("card.bin")), image());
    // No temporary file may stay behind after a successful save.
    EXPECT_EQ(names_in(dir.path()), Names{"card.bin"});
    EXPECT_EQ(card.block_writes, 1u);

    std::vector<std::uint8_t> before = image();
    // 33 words are 132 bytes and would end 4 bytes beyond the card. The whole write is refused,
    // with no part of it copied.
    EXPECT_EQ(write_words(255, 3, 33, 0), cmd::refused);  // one word past the end
    EXPECT_EQ(image(), before);
    EXPECT_EQ(card.block_writes, 1u);

    ASSERT_EQ(write_words(7, 1, 4, 0xAA000000), cmd::acknowledge);
    std::uint32_t at;
    // A phase is 128 bytes, so the data begins at 7 x 512 + 128; 12 bytes further lies word 3,
    // which holds the seed plus 3.
    std::memcpy(&at, &card.image[7 * 512 + 128 + 12], 4);
    EXPECT_EQ(at, 0xAA000003u);
    EXPECT_EQ(read_bytes(dir.file("card.bin")), image());
    EXPECT_EQ(call(cmd::block_write, {storage}), cmd::refused);
    EXPECT_EQ(call(cmd::block_write, {0x00010000, location(0)}), cmd::function_unsupported);
}

TEST_F(MemoryCardTest, CardWithoutAFileRefusesWritesButKeepsTheData) {
    EXPECT_FALSE(card.save());
    EXPECT_EQ(write_words(3, 0, 2, 0x5150), cmd::refused);
    // The image changes before the save is tried, so the low byte of 0x5150 is already there. The
    // counter therefore includes writes that reached memory but no file.
    EXPECT_EQ(card.image[3 * 512], 0x50);
    EXPECT_EQ(card.block_writes, 1u);
}

TEST_F(MemoryCardTest, ScreenWritesAndOtherCommands) {
    card.format();
    std::vector<std::uint8_t> before = image();
    // A screen write is acknowledged and counted separately, and must not touch the storage image
    // even though its location names block 0.
    EXPECT_EQ(call(cmd::block_write, {function_screen, location(0), 0xFFFFFFFF}), cmd::acknowledge);
    EXPECT_EQ(card.screen_writes, 1u);
    EXPECT_EQ(image(), before);
    EXPECT_EQ(call(cmd::get_last_error, {}), cmd::acknowledge);
    EXPECT_EQ(call(cmd::set_condition, {}), cmd::acknowledge);
    for (std::uint8_t c : {3, 4, 5, 9, 15, 200})
        EXPECT_EQ(call(c, {storage}), cmd::unknown_command);

    EXPECT_EQ(call(cmd::device_request, {}), cmd::device_status);
    ASSERT_EQ(reply.size(), 112u);
    // The name starts at byte 18 of the device information; only its 13 visible characters are
    // compared, not the padding.
    EXPECT_EQ(std::string(reply.begin() + 18, reply.begin() + 31), "Visual Memory");
    EXPECT_EQ(call(cmd::all_status_request, {}), cmd::device_all_status);
    ASSERT_EQ(reply.size(), 192u);
    EXPECT_EQ(std::string(reply.begin() + 112, reply.begin() + 125), "Version 1.005");
}

TEST_F(MemoryCardTest, ASaveThatFailsDuringTheWriteLeavesTheOldFileAndAnswersRefused) {
    card.format();
    ASSERT_TRUE(card.save_as(dir.file("card.bin")));
    // The last good contents, which must survive the failed save.
    const std::vector<std::uint8_t> saved = read_bytes(dir.file("card.bin"));

    ::testing::internal::CaptureStderr();
    {
        // The disk fills up a quarter of the way through the card's bytes.
        korvid::test::DiskFullAfter full(MemoryCard::image_bytes / 4);
        // 128 words fill block 10 completely. The disk limit lasts only for this inner scope, so
        // the write at the end of the test has room again.
        EXPECT_EQ(write_words(10, 0, 128, 0x77), cmd::refused);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(read_bytes(dir.file("card.bin")), saved);
    EXPECT_EQ(card.image[10 * 512], 0x77);  // the image keeps the new data
    // The partly written file has been removed, not left beside the card.
    EXPECT_EQ(names_in(dir.path()), Names{"card.bin"});
    // One line names the card and the reason; the game hears the refusal.
    const std::string line = "maple: memory card " + dir.file("card.bin") + " not saved: ";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the reason may vary.
    EXPECT_EQ(err.rfind(line + "cannot write ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    // With room again the next write saves everything, including the earlier data.
    EXPECT_EQ(write_words(11, 0, 1, 0x88), cmd::acknowledge);
    // Each save writes the whole image, so block 10 from the refused write reaches the disk
    // together with block 11.
    EXPECT_EQ(read_bytes(dir.file("card.bin")), image());
}

// A link planted beside the card where a temporary file would go is neither written through nor
// in the way.
TEST_F(MemoryCardTest, ASaveNeverWritesThroughAPlantedLink) {
    namespace fs = std::filesystem;
    card.format();
    ASSERT_TRUE(card.save_as(dir.file("card.bin")));
    const std::vector<std::uint8_t> victim(64, 0x42);
    write_bytes(dir.file("victim"), victim);
    std::error_code ec;
    // The error code overload does not throw, so a system that forbids symbolic links skips the
    // test instead of failing it.
    fs::create_symlink(dir.file("victim"), dir.file("card.bin.tmp"), ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();

    EXPECT_EQ(write_words(12, 0, 4, 0x31), cmd::acknowledge);
    EXPECT_EQ(read_bytes(dir.file("card.bin")), image());
    // Had the save opened the planted name for writing, these 64 bytes would have been overwritten
    // with card data.
    EXPECT_EQ(read_bytes(dir.file("victim")), victim);
    // symlink_status looks at the link itself, where status would follow it to the victim.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.file("card.bin.tmp"))));
    EXPECT_EQ(names_in(dir.path()), (Names{"card.bin", "card.bin.tmp", "victim"}));
}

TEST_F(MemoryCardTest, SaveNeverReplacesAFileOfAnotherSize) {
    const std::vector<std::uint8_t> other(100, 0x42);
    // An existing file of 100 bytes cannot be a card image, so save_as must leave it alone.
    write_bytes(dir.file("notes.txt"), other);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(card.save_as(dir.file("notes.txt")));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_bytes(dir.file("notes.txt")), other);
    EXPECT_EQ(names_in(dir.path()), Names{"notes.txt"});
    // A size refusal prints nothing, unlike a write that fails partway.
    EXPECT_EQ(err, "");

    std::filesystem::create_directory(dir.file("folder"));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(card.save_as(dir.file("folder")));
    ::testing::internal::GetCapturedStderr();
    // The captured output is dropped unchecked here; what counts is that the folder is still a
    // folder.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
}

TEST_F(MemoryCardTest, SavingThroughASymbolicLinkReplacesTheCardItNames) {
    namespace fs = std::filesystem;
    card.format();
    ASSERT_TRUE(card.save_as(dir.file("real.bin")));
    std::error_code ec;
    fs::create_symlink(dir.file("real.bin"), dir.file("link.bin"), ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();

    // Loading through the link makes the link's name the path for later saves.
    ASSERT_EQ(card.load(dir.file("link.bin")), MemoryCard::load_ok);
    EXPECT_EQ(write_words(3, 1, 4, 0x99), cmd::acknowledge);
    // Renaming a new file onto the link's name would replace the link and leave real.bin stale.
    // The save has to resolve the link first.
    EXPECT_TRUE(fs::is_symlink(dir.file("link.bin")));
    EXPECT_EQ(read_bytes(dir.file("real.bin")), image());
    EXPECT_EQ(names_in(dir.path()), (Names{"link.bin", "real.bin"}));
}

TEST_F(MemoryCardTest, AWriteProtectedCardIsNotReplaced) {
    namespace fs = std::filesystem;
    card.format();
    ASSERT_TRUE(card.save_as(dir.file("card.bin")));
    std::vector<std::uint8_t> saved = read_bytes(dir.file("card.bin"));
    // All three write bits go, since any one of them left set could still make the file count as
    // writable.
    fs::permissions(dir.file("card.bin"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    // On POSIX systems a rename needs write permission on the folder only, so a read-only card
    // would be replaced unless the save looks at the file's own permissions.
    EXPECT_EQ(write_words(12, 0, 1, 0x55), cmd::refused);
    EXPECT_EQ(read_bytes(dir.file("card.bin")), saved);
    EXPECT_EQ(names_in(dir.path()), Names{"card.bin"});
    // Windows can refuse to delete read-only files, so the owner's write permission is put back.
    fs::permissions(dir.file("card.bin"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(MemoryCardTest, ASavedCardKeepsItsPermissions) {
    namespace fs = std::filesystem;
#ifdef _WIN32
    GTEST_SKIP() << "files carry only a read-only flag here";
#endif
    card.format();
    ASSERT_TRUE(card.save_as(dir.file("card.bin")));
    // Narrower than the usual permissions of a new file, so a replacement that did not copy them
    // from the old card would differ.
    const fs::perms wanted = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(dir.file("card.bin"), wanted, fs::perm_options::replace);

    EXPECT_EQ(write_words(12, 0, 1, 0x55), cmd::acknowledge);
    // The mask leaves only the read, write and execute bits in the comparison.
    EXPECT_EQ(fs::status(dir.file("card.bin")).permissions() & fs::perms::all, wanted);
}

}  // namespace
}  // namespace korvid::maple::test
