/*
 * Builds a console flash image in a caller's buffer of image_size bytes and writes checked records
 * into its block-structured partitions. build_flash erases the image, writes the system text and
 * partition headers, then stores the settings through write_flash_block, which refuses a partition
 * without a header. The functions keep no state of their own; what is in use is read from the
 * image's own bitmaps.
 */
#include "console/flash/flash.h"

#include <algorithm>
#include <cstring>

#include "console/flash/crc16.h"

namespace korvid::flash {
namespace {

struct Partition {
    std::uint32_t offset;
    std::uint32_t size;
};

// The five ranges cover the image without gap or overlap, and each size is a multiple of
// block_size.
constexpr Partition partitions[partition_count] = {
    {0x1A000, 0x2000},   // 0: system area and factory settings
    {0x18000, 0x2000},   // 1: reserved
    {0x1C000, 0x4000},   // 2: block records, console settings
    {0x10000, 0x8000},   // 3: block records
    {0x00000, 0x10000},  // 4: block records
};

// The bitmap fills the partition's last blocks, one bit per data block.
struct Bitmap {
    std::uint8_t* base;
    std::uint32_t first_block;  // the first bitmap block, one past the last data block

    // A 64-byte bitmap block covers 512 data blocks, counted from block 1 as block 0 is the
    // header. Block 600 is bit 599: second bitmap block, byte 10, mask 0x01.
    std::uint8_t* byte_of(std::uint32_t block) const {
        std::uint32_t i = block - 1;
        return base + (first_block + i / 512) * block_size + (i % 512) / 8;
    }
    std::uint8_t mask_of(std::uint32_t block) const {
        return static_cast<std::uint8_t>(0x80 >> ((block - 1) % 8));
    }
    // Erased flash reads 1, so a set bit is a free block.
    bool is_free(std::uint32_t block) const { return *byte_of(block) & mask_of(block); }
    void mark_used(std::uint32_t block) const {
        *byte_of(block) = static_cast<std::uint8_t>(*byte_of(block) & ~mask_of(block));
    }
};

std::uint16_t block_id_of(const std::uint8_t* block) {
    return static_cast<std::uint16_t>(block[0] | (block[1] << 8));
}

}  // namespace

bool flash_partition(std::uint32_t number, std::uint32_t& offset, std::uint32_t& size) {
    if (number >= partition_count) return false;
    offset = partitions[number].offset;
    size = partitions[number].size;
    return true;
}

void erase_flash_partition(std::uint8_t* flash, std::uint32_t number) {
    std::uint32_t offset = 0, size = 0;
    if (flash_partition(number, offset, size)) std::memset(flash + offset, 0xFF, size);
}

std::uint8_t region_from_name(std::string_view text) {
    if (text == "Japan") return 0;
    if (text == "Europe") return 2;
    return 1;
}

void build_flash(std::uint8_t* flash, std::uint8_t language, std::uint8_t region,
                 std::uint8_t broadcast, std::string_view system_text) {
    std::memset(flash, 0xFF, image_size);
    for (std::uint32_t at : {system_text_offset, system_text_copy}) {
        // A shorter text leaves 0xFF behind it and a longer one is cut. The digits are written
        // afterwards because they overwrite characters of the text.
        std::memcpy(flash + at, system_text.data(),
                    std::min<std::size_t>(system_text.size(), system_text_size));
        flash[at + region_digit] = static_cast<std::uint8_t>('0' + region);
        flash[at + language_digit] = static_cast<std::uint8_t>('0' + language);
        flash[at + broadcast_digit] = static_cast<std::uint8_t>('0' + broadcast);
    }
    for (std::uint32_t number : {2u, 3u, 4u}) {
        erase_flash_partition(flash, number);
        std::uint8_t* header = flash + partitions[number].offset;
        std::memcpy(header, partition_magic.data(), partition_magic.size());
        header[header_number_byte] = static_cast<std::uint8_t>(number);
        std::memset(header + header_number_byte + 1, 0, block_size - header_number_byte - 1);
    }
    std::uint8_t settings[block_data_size] = {};
    settings[settings_language_byte] = language;
    settings[settings_flag_byte] = 1;
    // The partition is empty, so the record takes block 1, at 0x1C040, which puts the language
    // byte at 0x1C047.
    write_flash_block(flash, settings_partition, settings_block_id, settings);
}

// data must hold block_data_size bytes. An existing record is overwritten in place, so its block
// stays marked as used.
bool write_flash_block(std::uint8_t* flash, std::uint32_t partition, std::uint16_t block_id,
                       const std::uint8_t* data) {
    if (partition >= partition_count) return false;
    std::uint8_t* base = flash + partitions[partition].offset;
    if (std::memcmp(base, partition_magic.data(), partition_magic.size()) != 0 ||
        base[header_number_byte] != partition) {
        return false;
    }
    std::uint32_t blocks = partitions[partition].size / block_size;
    // Rounds so that the bitmap covers just the data blocks: 256 blocks need 1 bitmap block and
    // leave first_block 255, while 1024 need 2 and leave 1022.
    Bitmap bitmap{base, blocks - (blocks + 384) / 512};

    // Block 0 is the header, so 0 can stand for no match.
    std::uint32_t found = 0;
    std::uint32_t block = 1;
    // Blocks are handed out in ascending order, so the search ends at the first free one; when an
    // id occurs more than once, the last match is kept.
    for (; block < bitmap.first_block && !bitmap.is_free(block); ++block) {
        if (block_id_of(base + block * block_size) == block_id) found = block;
    }
    if (found == 0) {
        if (block >= bitmap.first_block) return false;
        found = block;
        bitmap.mark_used(found);
    }

    std::uint8_t* record = base + found * block_size;
    record[0] = static_cast<std::uint8_t>(block_id);
    record[1] = static_cast<std::uint8_t>(block_id >> 8);
    std::memcpy(record + 2, data, block_data_size);
    // The check covers the id and data, 62 bytes, so it is computed after both are in place.
    std::uint16_t check = crc16_genibus(record, block_size - 2);
    record[62] = static_cast<std::uint8_t>(check);
    record[63] = static_cast<std::uint8_t>(check >> 8);
    return true;
}

}  // namespace korvid::flash
