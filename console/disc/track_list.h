#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/disc/disc.h"

// The disc behind ".gdi" and ".cue" images: tracks stored in separate files.
namespace korvid::gdrom::detail {

struct TrackFile {
    std::string path;
    uint64_t offset = 0;  // byte offset of the track's sector at start
    std::FILE* file = nullptr;
};

class GdiDisc final : public Disc {
public:
    ~GdiDisc() override;
    bool read_sector(uint32_t lba, uint8_t* out) override;

    std::map<uint32_t, TrackFile> files;
};

// Lines of a text file, a carriage return before each line feed dropped; nullopt when unreadable.
std::optional<std::vector<std::string>> read_lines(const std::string& path);

// A file name at pos: everything up to the next double quote when quoted, else one word.
std::string take_name(std::string_view line, size_t& pos);

void skip_space(std::string_view line, size_t& pos);

enum class NumberRead { none, ok, too_large };

// An unsigned decimal number after optional white space: none when no digit follows,
// too_large when it exceeds max (the digits are consumed either way).
NumberRead take_number(std::string_view line, size_t& pos, uint64_t max, uint64_t& value);

// The message for a line of a track list that cannot be used, naming the file and the line.
std::string line_error(const std::string& list, size_t line_number, const std::string& problem);

// Whether count sectors from start stay within the 32-bit LBAs.
inline bool track_fits(uint64_t start, uint64_t count) {
    return start <= UINT32_MAX && count <= (uint64_t(1) << 32) - start;
}

// The track file named in a list file: joined to the list's folder, or, when that file
// does not exist, the one entry of that folder whose name matches without regard to case.
// Returns the joined path and whether a file was found.
bool resolve_track_file(const std::filesystem::path& list_dir, const std::string& name,
                        std::filesystem::path& out);

}  // namespace korvid::gdrom::detail
