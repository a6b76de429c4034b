#pragma once

#include <cstdint>
#include <string_view>

namespace korvid::flash {

inline constexpr std::uint32_t image_size = 0x20000;  // 131,072 bytes
inline constexpr std::uint32_t block_size = 64;
inline constexpr std::uint32_t block_data_size = 60;  // between the id and the check value
inline constexpr std::uint32_t partition_count = 5;

// The system area in partition 0: "00000Dreamcast  " with the region, language and broadcast
// digits at bytes 2-4, repeated at system_text_copy.
inline constexpr std::uint32_t system_text_offset = 0x1A000;
inline constexpr std::uint32_t system_text_copy = 0x1A0A0;
inline constexpr std::uint32_t system_text_size = 16;
inline constexpr std::uint32_t region_digit = 2;  // byte of the system text
inline constexpr std::uint32_t language_digit = 3;
inline constexpr std::uint32_t broadcast_digit = 4;
inline constexpr std::uint32_t console_id_offset = 0x1A056;  // eight-byte console identifier
inline constexpr std::uint32_t console_id_size = 8;
inline constexpr std::string_view default_system_text = "00000Dreamcast  ";
// The flash counts as present when these eleven bytes sit at system_text_offset + 5.
inline constexpr std::string_view system_marker = "Dreamcast  ";

// Header of a block-structured partition (block 0): the magic, then the partition number.
inline constexpr std::string_view partition_magic = "KATANA_FLASH____";
inline constexpr std::uint32_t header_number_byte = 16;

// The one record of a synthesised image: the console settings in partition 2.
inline constexpr std::uint32_t settings_partition = 2;
inline constexpr std::uint16_t settings_block_id = 5;
inline constexpr std::uint32_t settings_language_byte = 5;  // data byte
inline constexpr std::uint32_t settings_flag_byte = 7;      // data byte, always 1

// Offset and size of partition 0-4; false, with nothing stored, for any other number.
bool flash_partition(std::uint32_t number, std::uint32_t& offset, std::uint32_t& size);

// Fills partition 0-4 with 0xFF; other numbers do nothing.
void erase_flash_partition(std::uint8_t* flash, std::uint32_t number);

// The region digit of a configuration's region name: "Japan" 0, "Europe" 2, anything else 1.
std::uint8_t region_from_name(std::string_view text);

// Synthesises a whole image: erased flash, the system text with the three digits, headers of
// partitions 2-4 and the settings record.
void build_flash(std::uint8_t* flash, std::uint8_t language, std::uint8_t region,
                 std::uint8_t broadcast, std::string_view system_text);

// Writes one record into a block-structured partition: over the last record with the same id,
// else into the lowest free block. False when the partition has no header or no free block.
bool write_flash_block(std::uint8_t* flash, std::uint32_t partition, std::uint16_t block_id,
                       const std::uint8_t* data);

}  // namespace korvid::flash
