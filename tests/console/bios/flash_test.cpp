/*
 * Builds flash images in memory with build_flash and checks them at fixed offsets, then changes
 * them through write_flash_block and erase_flash_partition. A partition with a header is cut into
 * 64-byte blocks: the header first, then records, then a bitmap of free blocks at the end. The
 * record tests share a fixture whose fresh image has no records in partition 3, so block numbers
 * and bitmap values follow from each test's own writes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/flash/crc16.h"
#include "console/flash/flash.h"

namespace korvid::flash {
namespace {

// The buffer starts as zeros, so an 0xFF that a test finds was written by build_flash and is not
// left over from the allocation.
std::vector<std::uint8_t> synthesised(std::uint8_t language, std::uint8_t region,
                                      std::uint8_t broadcast) {
    std::vector<std::uint8_t> image(image_size, 0);
    build_flash(image.data(), language, region, broadcast, default_system_text);
    return image;
}

std::string text_at(const std::vector<std::uint8_t>& image, std::uint32_t offset,
                    std::uint32_t size) {
    return std::string(image.begin() + offset, image.begin() + offset + size);
}

// The CRC covers the id and data in bytes 0 to 61 and is stored low byte first in bytes 62 and 63.
bool record_is_valid(const std::uint8_t* block) {
    std::uint16_t stored = static_cast<std::uint16_t>(block[62] | (block[63] << 8));
    return crc16_genibus(block, 62) == stored;
}

std::uint16_t record_id(const std::uint8_t* block) {
    return static_cast<std::uint16_t>(block[0] | (block[1] << 8));
}

TEST(FlashCrc, StandardCheckValue) {
    const char* check = "123456789";
    EXPECT_EQ(crc16_genibus(reinterpret_cast<const std::uint8_t*>(check), 9), 0xD64E);
    // Zero bytes leave the CRC's initial 0xFFFF unchanged, and the final inversion turns it into
    // 0x0000; the null pointer is not read.
    EXPECT_EQ(crc16_genibus(nullptr, 0), 0x0000);
}

TEST(FlashLayout, PartitionTable) {
    struct Case {
        std::uint32_t number, offset, size;
    };
    // Numbers do not follow addresses: in address order the partitions are 4, 3, 1, 0, 2, and they
    // fill 0x00000 to 0x1FFFF without gaps.
    for (Case c : {Case{0, 0x1A000, 8192}, Case{1, 0x18000, 8192}, Case{2, 0x1C000, 16384},
                   Case{3, 0x10000, 32768}, Case{4, 0x00000, 65536}}) {
        std::uint32_t offset = 0, size = 0;
        EXPECT_TRUE(flash_partition(c.number, offset, size)) << c.number;
        EXPECT_EQ(offset, c.offset) << c.number;
        EXPECT_EQ(size, c.size) << c.number;
    }
    // Non-zero starting values show that a failed lookup leaves both outputs alone.
    std::uint32_t offset = 123, size = 456;
    EXPECT_FALSE(flash_partition(5, offset, size));
    EXPECT_EQ(offset, 123u);
    EXPECT_EQ(size, 456u);
}

TEST(FlashLayout, RegionFromName) {
    struct Case {
        const char* name;
        std::uint8_t region;
    };
    // Names must match exactly, including case and trailing spaces; anything else falls back to 1.
    for (Case c : {Case{"Japan", 0}, Case{"Europe", 2}, Case{"USA", 1}, Case{"japan", 1},
                   Case{"EUROPE", 1}, Case{"Europe ", 1}, Case{"", 1}}) {
        EXPECT_EQ(region_from_name(c.name), c.region) << '"' << c.name << '"';
    }
}

TEST(FlashBuild, SystemTextPerRegion) {
    struct Case {
        std::uint8_t language, region, broadcast;
        const char* text;
    };
    // The digits after "00" are region, language and broadcast: language 4, region 2, broadcast 1
    // gives "00241".
    for (Case c : {Case{1, 0, 0, "00010Dreamcast  "}, Case{1, 1, 0, "00110Dreamcast  "},
                   Case{1, 2, 1, "00211Dreamcast  "}, Case{4, 2, 1, "00241Dreamcast  "}}) {
        std::vector<std::uint8_t> image = synthesised(c.language, c.region, c.broadcast);
        EXPECT_EQ(text_at(image, 0x1A000, 16), c.text);
        EXPECT_EQ(text_at(image, 0x1A0A0, 16), c.text);
        EXPECT_EQ(text_at(image, 0x1A056, 8), std::string(8, '\xFF'));
        // Partition 2 starts at 0x1C000 and its block 0 is the header, so the first record is 64
        // bytes further on.
        const std::uint8_t* record = image.data() + 0x1C040;
        EXPECT_EQ(record_id(record), settings_block_id);
        for (std::uint32_t i = 0; i < block_data_size; ++i) {
            std::uint8_t expected = i == 5 ? c.language : i == 7 ? 1 : 0;
            EXPECT_EQ(record[2 + i], expected) << "data byte " << i;
        }
        EXPECT_TRUE(record_is_valid(record));
    }
}

TEST(FlashBuild, PartitionHeadersAndBitmaps) {
    std::vector<std::uint8_t> image = synthesised(1, 1, 0);
    struct Case {
        std::uint32_t number, offset, first_bitmap_byte;
        // A set bit means a free block, highest bit first, so 0x7F says that block 1 is taken. One
        // 64-byte bitmap block covers 512 blocks, enough for the 32 KB of partition 3, while the
        // 1024 blocks of partition 4 need two.
        std::uint8_t bitmap;
    };
    // Only partition 2 holds a record; the bitmaps of 3 (one block) and 4 (two blocks) are free.
    for (Case c : {Case{2, 0x1C000, 0x1FFC0, 0x7F}, Case{3, 0x10000, 0x17FC0, 0xFF},
                   Case{4, 0x00000, 0x0FF80, 0xFF}}) {
        EXPECT_EQ(text_at(image, c.offset, 16), partition_magic) << c.number;
        EXPECT_EQ(image[c.offset + 16], c.number);
        for (std::uint32_t i = 17; i < 64; ++i) EXPECT_EQ(image[c.offset + i], 0) << c.number;
        EXPECT_EQ(image[c.first_bitmap_byte], c.bitmap) << c.number;
    }
    EXPECT_EQ(image[0x10040], 0xFF);  // partition 3 block 1 is still erased
    // Partitions 0 and 1 carry no header.
    EXPECT_NE(text_at(image, 0x1A000, 16), partition_magic);
    EXPECT_EQ(text_at(image, 0x18000, 16), std::string(16, '\xFF'));
}

// partition3 points into the vector's storage, so image must be declared before it and must not be
// resized or replaced while a test uses block().
class FlashRecords : public ::testing::Test {
protected:
    std::vector<std::uint8_t> image = synthesised(1, 1, 0);
    std::uint8_t* partition3 = image.data() + 0x10000;

    static std::vector<std::uint8_t> data(std::uint8_t fill) {
        return std::vector<std::uint8_t>(block_data_size, fill);
    }
    const std::uint8_t* block(std::uint32_t j) const { return partition3 + j * 64; }
};

TEST_F(FlashRecords, NewIdsTakeTheNextFreeBlock) {
    ASSERT_TRUE(write_flash_block(image.data(), 3, 0x1234, data(0xA1).data()));
    ASSERT_TRUE(write_flash_block(image.data(), 3, 0x0042, data(0xB2).data()));
    EXPECT_EQ(record_id(block(1)), 0x1234);
    EXPECT_EQ(record_id(block(2)), 0x0042);
    EXPECT_EQ(block(2)[2], 0xB2);
    EXPECT_TRUE(record_is_valid(block(1)));
    EXPECT_TRUE(record_is_valid(block(2)));
    // Two blocks taken clear the top two bits: 0xFF becomes 0x3F.
    EXPECT_EQ(image[0x17FC0], 0x3F);
}

TEST_F(FlashRecords, AKnownIdReplacesItsLastRecord) {
    ASSERT_TRUE(write_flash_block(image.data(), 3, 7, data(1).data()));
    ASSERT_TRUE(write_flash_block(image.data(), 3, 8, data(2).data()));
    ASSERT_TRUE(write_flash_block(image.data(), 3, 9, data(3).data()));
    // Changing the id's low byte from 8 to 7 leaves the stored CRC stale, so the later validity
    // check passes only if the whole record was written again.
    partition3[2 * 64] = 7;  // block 2 now also carries id 7
    ASSERT_TRUE(write_flash_block(image.data(), 3, 7, data(0x55).data()));
    EXPECT_EQ(block(1)[2], 1);
    EXPECT_EQ(block(2)[2], 0x55);
    EXPECT_TRUE(record_is_valid(block(2)));
    EXPECT_EQ(block(4)[0], 0xFF);  // no new block taken
    EXPECT_EQ(image[0x17FC0], 0x1F);
}

TEST_F(FlashRecords, RefusedWrites) {
    std::vector<std::uint8_t> before = image;
    EXPECT_FALSE(write_flash_block(image.data(), 0, 1, data(0).data()));  // no header
    EXPECT_FALSE(write_flash_block(image.data(), 1, 1, data(0).data()));
    EXPECT_FALSE(write_flash_block(image.data(), 5, 1, data(0).data()));
    image[0x10000 + 16] = 4;  // a header naming another partition
    EXPECT_FALSE(write_flash_block(image.data(), 3, 1, data(0).data()));
    image[0x10000 + 16] = 3;
    EXPECT_EQ(image, before);

    // Every data block of partition 3 used, none with the id asked for.
    std::memset(image.data() + 0x17FC0, 0, 64);
    // Block 511 is the bitmap, so the loop stops at 510; going further would mark a block as free
    // again.
    for (std::uint32_t j = 1; j < 511; ++j) partition3[j * 64] = 0x77;
    before = image;
    EXPECT_FALSE(write_flash_block(image.data(), 3, 0x99, data(0).data()));
    EXPECT_EQ(image, before);
}

TEST_F(FlashRecords, ErasePartition) {
    erase_flash_partition(image.data(), 2);
    for (std::uint32_t i = 0x1C000; i < 0x20000; ++i) ASSERT_EQ(image[i], 0xFF) << i;
    EXPECT_EQ(text_at(image, 0x10000, 16), partition_magic);
    std::vector<std::uint8_t> before = image;
    // An unknown partition number must change nothing.
    erase_flash_partition(image.data(), 5);
    EXPECT_EQ(image, before);
}

}  // namespace
}  // namespace korvid::flash
