#include <cctype>
#include <system_error>

#include "console/disc/readers.h"
#include "console/disc/track_list.h"

namespace korvid::gdrom::detail {

namespace fs = std::filesystem;

// An unsigned decimal number after optional white space; false when there are no digits or
// it overflows 64 bits.
static bool take_number(std::string_view line, size_t& pos, uint64_t& value) {
    skip_space(line, pos);
    if (pos >= line.size() || !std::isdigit(static_cast<unsigned char>(line[pos]))) return false;
    value = 0;
    while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
        uint64_t digit = uint64_t(line[pos++] - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

std::unique_ptr<Disc> open_gdi(const std::string& path, std::string& error) {
    auto disc = std::make_unique<GdiDisc>();
    disc->name = path;
    auto lines = read_lines(path);
    if (!lines) {
        error = "cannot open " + path;
        return nullptr;
    }
    if (lines->empty()) {
        error = "empty GDI";
        return nullptr;
    }
    const fs::path dir = fs::path(path).parent_path();
    for (size_t i = 1; i < lines->size(); ++i) {
        std::string_view line = (*lines)[i];
        size_t pos = 0;
        uint64_t number, start, type, sector_size;
        if (!take_number(line, pos, number) || !take_number(line, pos, start) ||
            !take_number(line, pos, type) || !take_number(line, pos, sector_size)) {
            continue;
        }
        // A track without a sector size cannot be counted; such a line is junk like any other.
        if (sector_size == 0 || number > UINT32_MAX || start > UINT32_MAX ||
            sector_size > UINT32_MAX) {
            continue;
        }
        std::string name = take_name(line, pos);
        uint64_t offset = 0;
        if (!take_number(line, pos, offset)) offset = 0;

        fs::path file;
        if (!resolve_track_file(dir, name, file)) {
            error = "GDI track file missing: " + file.string();
            return nullptr;
        }
        std::error_code ec;
        uint64_t size = fs::file_size(file, ec);
        if (ec) size = 0;
        DiscTrack t;
        t.number = uint32_t(number);
        t.start = uint32_t(start);
        t.count = uint32_t(size > offset ? (size - offset) / sector_size : 0);
        t.sector_size = uint32_t(sector_size);
        t.data = type == 4;
        disc->tracks.push_back(t);
        disc->files[t.number] = TrackFile{file.string(), offset, nullptr};
    }
    if (disc->tracks.empty()) {
        error = "GDI lists no tracks";
        return nullptr;
    }
    finish_track_list(*disc);
    return disc;
}

}  // namespace korvid::gdrom::detail
