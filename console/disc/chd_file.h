#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/disc/chd_codec.h"

// A read-only reader of version-5 CHD files as chdman writes them, without parent images.
namespace korvid::gdrom::chd {

enum class Error {
    none,
    file_not_found,
    read_error,
    truncated,
    invalid_file,
    invalid_header,
    unsupported_version,
    requires_parent,
    unsupported_codec,
    invalid_map,
    map_crc_mismatch,
    hunk_out_of_range,
    decompression_error,
    hunk_crc_mismatch,
    metadata_not_found,
};

const char* error_string(Error error);

constexpr uint32_t make_tag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
           uint32_t(uint8_t(d));
}

struct Header {
    uint32_t version = 0;
    std::array<uint32_t, 4> compressors{};  // codec tags; 0 = unused
    uint64_t logical_bytes = 0;
    uint64_t map_offset = 0;
    uint64_t meta_offset = 0;
    uint32_t hunk_bytes = 0;
    uint32_t unit_bytes = 0;
    uint32_t hunk_count = 0;
    std::array<uint8_t, 20> raw_sha1{};
    std::array<uint8_t, 20> sha1{};
    std::array<uint8_t, 20> parent_sha1{};
};

// One hunk's place in the file, as the map records it.
struct HunkEntry {
    uint64_t offset = 0;  // file offset, or the source hunk of a copy
    uint32_t length = 0;  // stored bytes
    uint16_t crc = 0;     // CRC-16 of the decompressed hunk
    uint8_t type = 0;     // 0-3 codec slot, 4 raw, 5 copy of hunk `offset`, 15 zeros
};

class File {
public:
    static Error open(const std::string& path, std::unique_ptr<File>& out);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    const Header& header() const { return header_; }

    // Copies the payload of the index-th entry with this tag (at most capacity bytes) and
    // reports its full length, tag and flags.
    Error get_metadata(uint32_t tag, uint32_t index, void* out, uint32_t capacity, uint32_t* length,
                       uint32_t* found_tag, uint8_t* flags) const;

    // Decompresses one whole hunk (hunk_bytes) into out, checking its CRC.
    Error read_hunk(uint32_t hunk, uint8_t* out);

private:
    File() = default;
    Error read_header();
    Error read_metadata_index();
    Error read_raw_map();
    Error read_compressed_map();
    Error decode(uint32_t hunk, uint8_t* out);
    bool read_at(uint64_t offset, void* out, size_t size) const;

    struct MetaEntry {
        uint32_t tag;
        uint8_t flags;
        uint32_t length;
        uint64_t offset;  // of the payload
    };

    std::FILE* file_ = nullptr;
    uint64_t file_size_ = 0;
    Header header_;
    std::vector<HunkEntry> map_;
    std::vector<MetaEntry> meta_;
    std::array<std::unique_ptr<Codec>, 4> codecs_;
    std::vector<uint8_t> compressed_;
    // The source of the latest copied hunk, since chdman stores long runs of equal hunks
    // (a GD-ROM's gap) as copies of one.
    std::vector<uint8_t> copy_source_;
    uint32_t copy_source_hunk_ = UINT32_MAX;
};

}  // namespace korvid::gdrom::chd
