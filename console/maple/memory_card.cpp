/*
 * Answers the bus commands sent to a memory card from a 131,072-byte image held in memory. handle
 * picks the operation and returns the reply code, while the reads append their data to reply. A
 * block write changes the image and then saves all of it to path, so load or save_as has to set
 * path before a block write can be acknowledged. format lays out an empty card in the image alone,
 * and the signature it leaves in the root block decides which media information the card reports.
 */
#include "console/maple/memory_card.h"

#include <cstdio>
#include <cstring>

#include "console/maple/card_file.h"
#include "console/maple/device_info.h"

namespace korvid::maple {

namespace {

// The function code equals what MemoryCard::function_code() returns, so the two must change
// together.
constexpr DeviceInfo card_info = {
    0x0E000000,
    {0x403F7E7E, 0x00100500, 0x00410F00},
    "Visual Memory",
    124,
    130,
    "Version 1.005,1999/04/15,315-6208-03,SEGA Visual Memory System BIOS Produced by ",
};

// Allocation-table entries.
constexpr std::uint16_t fat_free = 0xFFFC;
// Any other value in a chain is the number of the next block.
constexpr std::uint16_t fat_end = 0xFFFA;

constexpr std::uint32_t directory_first = 241;  // the directory's chain ends here
constexpr std::uint32_t directory_last = 253;   // and starts here
// Blocks 253 down to 241, both included, make 13.
constexpr std::uint32_t directory_blocks = 13;
constexpr std::uint32_t user_blocks = 200;

// Twelve 16-bit values at root-block offset 0x40: the card's geometry.
constexpr std::uint16_t root_media_info[12] = {
    255, 0, 255, MemoryCard::fat_block, 1, directory_last, directory_blocks, 5, user_blocks,
    31,  0, 128};

// What an unformatted card answers for media information.
constexpr std::uint16_t default_media_info[12] = {
    255, 0, 255, MemoryCard::fat_block, 1, directory_last, directory_blocks, 0, user_blocks,
    31,  0, 0};

constexpr std::uint8_t root_signature = 0x55;  // the first sixteen root-block bytes
constexpr std::uint8_t root_date[8] = {0x19, 0x98, 0x11, 0x27, 0x00, 0x00, 0x59, 0x04};

struct Location {
    std::uint32_t partition;
    std::uint32_t phase;
    std::uint32_t block;
};

// Byte 0 partition, byte 1 phase, bytes 2-3 the block number, high byte first.
Location decode_location(std::uint32_t word) {
    // For example, 0xF1000200 gives partition 0, phase 2 and block 0x00F1, which is 241.
    return {word & 0xFF, (word >> 8) & 0xFF, ((word >> 16) & 0xFF) << 8 | (word >> 24)};
}

// Stores the low byte first whatever the host's byte order, and drops everything above bit 15.
void put_le16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::uint8_t MemoryCard::handle(std::uint8_t command, const std::uint32_t* payload,
                                std::uint32_t count, std::vector<std::uint8_t>& reply) {
    switch (command) {
        case cmd::device_request:
            append_device_info(reply, card_info, false);
            return cmd::device_status;
        case cmd::all_status_request:
            append_device_info(reply, card_info, true);
            return cmd::device_all_status;
        case cmd::get_media_info:
            return media_info(payload, count, reply);
        case cmd::block_read:
            return block_read(payload, count, reply);
        case cmd::block_write:
            // block_write subtracts 2 from count without testing it, so this check keeps its
            // length from wrapping around.
            if (count < 2) return cmd::refused;
            if (payload[0] == function_storage) return block_write(payload, count);
            // A screen write is counted and acknowledged, but its contents are not kept.
            if (payload[0] == function_screen) {
                ++screen_writes;
                return cmd::acknowledge;
            }
            return cmd::function_unsupported;
        case cmd::get_last_error:
        case cmd::set_condition:
            return cmd::acknowledge;
        default:
            return cmd::unknown_command;
    }
}

std::uint8_t MemoryCard::media_info(const std::uint32_t* payload, std::uint32_t count,
                                    std::vector<std::uint8_t>& reply) {
    if (count < 1) return cmd::refused;
    if (payload[0] != function_storage) return cmd::function_unsupported;
    ++media_info_reads;
    put_u32(reply, function_storage);
    // A formatted card reports what its own root block holds, so a loaded image may answer
    // differently from root_media_info.
    if (is_formatted()) {
        const std::uint8_t* info = &image[root_block * block_bytes + media_info_offset];
        reply.insert(reply.end(), info, info + media_info_bytes);
    } else {
        for (std::uint16_t v : default_media_info) put_u16(reply, v);
    }
    return cmd::data_transfer;
}

std::uint8_t MemoryCard::block_read(const std::uint32_t* payload, std::uint32_t count,
                                    std::vector<std::uint8_t>& reply) {
    if (count < 2) return cmd::refused;
    if (payload[0] != function_storage) return cmd::function_unsupported;
    Location where = decode_location(payload[1]);
    // A read returns the full 512 bytes of a block, so phase and partition are ignored and the
    // block number alone has to be in range.
    if (where.block >= blocks) return cmd::refused;
    ++block_reads;
    put_u32(reply, function_storage);
    put_u32(reply, payload[1]);
    const std::uint8_t* block = &image[where.block * block_bytes];
    reply.insert(reply.end(), block, block + block_bytes);
    return cmd::data_transfer;
}

std::uint8_t MemoryCard::block_write(const std::uint32_t* payload, std::uint32_t count) {
    Location where = decode_location(payload[1]);
    // Phases are 128-byte steps inside the block: block 241, phase 2 starts at 241 * 512 + 2 * 128
    // = 123,648.
    std::uint32_t offset = where.block * block_bytes + where.phase * phase_bytes;
    // The function code and the location take the first two words and the rest is data, so a count
    // of 34 means 128 bytes.
    std::uint32_t length = 4 * (count - 2);
    // One test covers block, phase and length together. Writing 128 bytes at block 255, phase 3
    // ends exactly at 131,072 and is accepted.
    if (offset + length > image_bytes) return cmd::refused;
    std::memcpy(&image[offset], payload + 2, length);
    ++block_writes;
    // When the save fails the command is refused, yet the image in memory keeps the new data.
    return save() ? cmd::acknowledge : cmd::refused;
}

int MemoryCard::load(const std::string& file) {
    // Cleared first, so a failed load leaves the card without a file and a later save cannot
    // overwrite the one that did not load.
    path.clear();
    switch (read_card_file(file, image.data(), image.size())) {
        case CardFileStatus::missing:
            return load_missing;
        case CardFileStatus::wrong_size:
            return load_wrong_size;
        case CardFileStatus::unreadable:
            return load_unreadable;
        case CardFileStatus::ok:
            break;
    }
    path = file;
    return load_ok;
}

bool MemoryCard::save() {
    if (path.empty()) return false;
    std::string error;
    if (write_card_file(path, image.data(), image.size(), error)) return true;
    // The game hears only the refusal; the player learns which file and why.
    std::fprintf(stderr, "maple: memory card %s not saved: %s\n", path.c_str(), error.c_str());
    return false;
}

// path is set before the write and stays set if it fails, so later block writes try the same file
// again.
bool MemoryCard::save_as(const std::string& file) {
    // The caller reports a card it could not create in its own words.
    path = file;
    std::string error;
    return write_card_file(path, image.data(), image.size(), error);
}

// Changes the image only; the caller has to save it.
void MemoryCard::format() {
    image.fill(0);
    std::uint8_t* fat = &image[fat_block * block_bytes];
    // Blocks 0 to 240 become free. Entry 253 points to 252 and so on down to 241, which ends the
    // chain, while 254 and 255 are marked as ends of their own.
    for (std::uint32_t n = 0; n < blocks; ++n) {
        std::uint32_t entry = fat_free;
        if (n == directory_first || n >= fat_block) {
            entry = fat_end;
        } else if (n > directory_first) {
            entry = n - 1;
        }
        put_le16(fat + 2 * n, entry);
    }

    std::uint8_t* root = &image[root_block * block_bytes];
    std::memset(root, root_signature, 16);
    root[0x10] = 0x01;
    root[0x11] = root[0x12] = root[0x13] = 0xFF;
    root[0x14] = 0x64;
    std::memcpy(root + 0x30, root_date, sizeof root_date);
    for (std::uint32_t i = 0; i < 12; ++i)
        put_le16(root + media_info_offset + 2 * i, root_media_info[i]);
}

// An image of zeros fails at the first byte, so a new card counts as unformatted until it is
// formatted or a formatted image is loaded.
bool MemoryCard::is_formatted() const {
    const std::uint8_t* root = &image[root_block * block_bytes];
    for (std::uint32_t i = 0; i < 16; ++i) {
        if (root[i] != root_signature) return false;
    }
    return true;
}

}  // namespace korvid::maple
