#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvid::maple {

enum class CardFileStatus { ok, missing, wrong_size, unreadable };

// Reads exactly size bytes of the file at path into data; a file of another size is not read.
CardFileStatus read_card_file(const std::string& path, std::uint8_t* data, std::size_t size);

// Replaces the file at path (or the file a symbolic link at path names) with size bytes through
// the checked writer, so that a failed write leaves the old file whole; refuses to replace
// anything but a writable file of exactly size bytes. On failure error says why.
bool write_card_file(const std::string& path, const std::uint8_t* data, std::size_t size,
                     std::string& error);

}  // namespace korvid::maple
