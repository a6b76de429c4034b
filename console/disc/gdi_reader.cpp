/*
 * Turns a GDI text file into a GdiDisc, one track per usable line. Each line gives four numbers, a
 * file name and a file offset; the sector count is not in the text but comes from the size of the
 * named file. A bad line or missing file fails the whole open with a message in error, while junk
 * lines are passed over.
 */
#include <system_error>

#include "console/disc/readers.h"
#include "console/disc/track_list.h"
#include "console/host/printable.h"

namespace korvid::gdrom::detail {

namespace fs = std::filesystem;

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
    // Starts at 1 because the first line is not a track line; its content is not used.
    for (size_t i = 1; i < lines->size(); ++i) {
        std::string_view line = (*lines)[i];
        // Returns a null pointer so that the caller can set the error and leave in one statement.
        auto fail = [&](const std::string& problem) {
            error = line_error(path, i + 1, problem);
            return nullptr;
        };
        size_t pos = 0;
        uint64_t fields[4];
        NumberRead read = NumberRead::ok;
        for (uint64_t& field : fields) {
            read = take_number(line, pos, UINT32_MAX, field);
            if (read != NumberRead::ok) break;
        }
        // Lines without the four leading numbers (blank lines, trailing junk) are skipped.
        if (read == NumberRead::none) continue;
        if (read == NumberRead::too_large) return fail("a number does not fit in 32 bits");
        const auto [number, start, type, sector_size] = fields;
        // A track without a sector size cannot be counted; such a line is junk like any other.
        if (sector_size == 0) continue;
        std::string name = take_name(line, pos);
        if (name.empty()) return fail("no track file name");
        uint64_t offset = 0;
        if (take_number(line, pos, UINT64_MAX, offset) == NumberRead::too_large) {
            return fail("the file offset does not fit in 64 bits");
        }

        fs::path file;
        if (!resolve_track_file(dir, name, file)) {
            error = "GDI track file missing: " + host::printable(file.string());
            return nullptr;
        }
        std::error_code ec;
        uint64_t size = fs::file_size(file, ec);
        if (ec) size = 0;
        // Only whole sectors count: 24000 bytes at offset 0 with 2352-byte sectors give 10. The
        // comparison keeps an offset past the end from wrapping the subtraction.
        const uint64_t count = size > offset ? (size - offset) / sector_size : 0;
        // Must come before the casts below, which would cut off larger values.
        if (!track_fits(start, count)) return fail("the track ends past the last LBA");
        DiscTrack t;
        t.number = uint32_t(number);
        t.start = uint32_t(start);
        t.count = uint32_t(count);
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
