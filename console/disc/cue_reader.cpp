#include <algorithm>
#include <cctype>
#include <system_error>

#include "console/disc/readers.h"
#include "console/disc/track_list.h"
#include "console/host/printable.h"

namespace korvid::gdrom::detail {

namespace fs = std::filesystem;

namespace {

struct CueFile {
    std::string path;
    uint64_t first_lba = 0;
    uint64_t size = 0;
    uint32_t sector_size = 2352;  // of the file's latest track
    uint64_t gap = 0;             // sectors of PREGAP and POSTGAP lines met in this file so far
};

struct PendingTrack {
    uint32_t number;
    bool data;
    uint32_t sector_size;
    int file;          // index into the files, -1 before any FILE line
    uint64_t gap = 0;  // the file's gap sectors before this track's INDEX 01
    size_t line = 0;   // of the TRACK line, for messages
};

std::string take_word(std::string_view line, size_t& pos) {
    skip_space(line, pos);
    size_t begin = pos;
    while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    return std::string(line.substr(begin, pos - begin));
}

// A whole word that is an unsigned decimal number of at most 32 bits.
bool parse_u32(const std::string& word, uint32_t& value) {
    size_t pos = 0;
    uint64_t v = 0;
    if (take_number(word, pos, UINT32_MAX, v) != NumberRead::ok || pos != word.size()) {
        return false;
    }
    value = uint32_t(v);
    return true;
}

// A position "mm:ss:ff" in sectors: minutes 0-99, seconds 0-59, frames 0-74.
bool parse_msf(const std::string& word, uint32_t& sectors) {
    uint32_t parts[3];
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && (pos >= word.size() || word[pos++] != ':')) return false;
        uint64_t v = 0;
        if (take_number(word, pos, 99, v) != NumberRead::ok) return false;
        parts[i] = uint32_t(v);
    }
    if (pos != word.size() || parts[1] > 59 || parts[2] > 74) return false;
    sectors = (parts[0] * 60 + parts[1]) * 75 + parts[2];
    return true;
}

}  // namespace

std::unique_ptr<Disc> open_cue(const std::string& path, std::string& error) {
    auto disc = std::make_unique<GdiDisc>();
    disc->name = path;
    auto lines = read_lines(path);
    if (!lines) {
        error = "cannot open " + path;
        return nullptr;
    }
    const fs::path dir = fs::path(path).parent_path();
    uint64_t running = 0;
    std::vector<CueFile> cue_files;
    bool file_open = false;
    std::vector<PendingTrack> pending;
    std::map<uint32_t, uint32_t> index1;

    // The running LBA moves past a file once its tracks, and so its sector size, are known;
    // the gaps its tracks declare lie between its sectors and move everything after them.
    auto close_file = [&] {
        if (!file_open) return;
        const CueFile& f = cue_files.back();
        running = f.first_lba + f.size / f.sector_size + f.gap;
        file_open = false;
    };

    for (size_t n = 0; n < lines->size(); ++n) {
        std::string_view line = (*lines)[n];
        auto fail = [&](const std::string& problem) {
            error = line_error(path, n + 1, problem);
            return nullptr;
        };
        size_t pos = 0;
        std::string keyword = take_word(line, pos);
        for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (keyword == "FILE") {
            std::string name = take_name(line, pos);
            if (name.empty()) return fail("no file name");
            fs::path file;
            if (!resolve_track_file(dir, name, file)) {
                error = "cue track file missing: " + host::printable(file.string());
                return nullptr;
            }
            close_file();
            std::error_code ec;
            uint64_t size = fs::file_size(file, ec);
            cue_files.push_back(CueFile{file.string(), running, ec ? 0 : size, 2352, 0});
            file_open = true;
        } else if (keyword == "TRACK") {
            uint32_t number;
            if (!parse_u32(take_word(line, pos), number)) {
                return fail("the track number is not a number of at most 32 bits");
            }
            std::string type = take_word(line, pos);
            uint32_t sector_size = 2352;
            if (type.find("2048") != std::string::npos) sector_size = 2048;
            if (type.find("2336") != std::string::npos) sector_size = 2336;
            PendingTrack track{number, type != "AUDIO", sector_size, int(cue_files.size()) - 1};
            track.line = n + 1;
            if (file_open) {
                cue_files.back().sector_size = sector_size;
                track.gap = cue_files.back().gap;
            }
            pending.push_back(track);
        } else if (keyword == "INDEX") {
            if (pending.empty()) continue;
            uint32_t index, at;
            if (!parse_u32(take_word(line, pos), index)) {
                return fail("the index number is not a number of at most 32 bits");
            }
            const std::string position = take_word(line, pos);
            if (!parse_msf(position, at)) {
                return fail("index position " + host::printable(position) +
                            " is not a time from 00:00:00 to " +
                            "99:59:74");
            }
            if (index == 1) index1[pending.back().number] = at;
        } else if (keyword == "PREGAP" || keyword == "POSTGAP") {
            // Gap sectors the file does not hold: the disc places the track (for PREGAP) or
            // the tracks after it (for POSTGAP) that much further on.
            const std::string length = take_word(line, pos);
            uint32_t sectors;
            if (!parse_msf(length, sectors)) {
                return fail(keyword + " length " + host::printable(length) +
                            " is not a time from 00:00:00 to " +
                            "99:59:74");
            }
            if (file_open) {
                cue_files.back().gap += sectors;
            } else {
                running += sectors;
            }
            if (keyword == "PREGAP" && !pending.empty()) pending.back().gap += sectors;
        } else if (keyword == "REM") {
            skip_space(line, pos);
            std::string_view rest = line.substr(pos);
            if (rest.size() > 16 && rest.find("HIGH-DENSITY AREA") != std::string_view::npos) {
                close_file();
                running = high_density_start;
            }
        }
    }

    for (size_t i = 0; i < pending.size(); ++i) {
        const PendingTrack& p = pending[i];
        auto position = [&](const PendingTrack& t) -> uint64_t {
            auto it = index1.find(t.number);
            return it == index1.end() ? 0 : it->second;
        };
        const uint64_t at = position(p);
        const CueFile* f = p.file >= 0 ? &cue_files[size_t(p.file)] : nullptr;
        uint64_t size = f ? f->size : 0;
        uint64_t offset = at * p.sector_size;
        uint64_t count = size > offset ? (size - offset) / p.sector_size : 0;
        // A track runs to the end of its file, over the tracks after it in the same file,
        // unless a gap separates it from them: then it ends where the next one's data begins.
        if (i + 1 < pending.size() && pending[i + 1].file == p.file && pending[i + 1].gap > p.gap &&
            position(pending[i + 1]) >= at) {
            count = std::min(count, position(pending[i + 1]) - at);
        }
        const uint64_t start = (f ? f->first_lba : 0) + at + p.gap;
        if (!track_fits(start, count)) {
            error = line_error(path, p.line, "the track ends past the last LBA");
            return nullptr;
        }
        DiscTrack t;
        t.number = p.number;
        t.start = uint32_t(start);
        t.count = uint32_t(count);
        t.sector_size = p.sector_size;
        t.data = p.data;
        disc->tracks.push_back(t);
        disc->files[t.number] = TrackFile{f ? f->path : std::string(), offset, nullptr};
    }
    if (disc->tracks.empty()) {
        error = "cue lists no tracks";
        return nullptr;
    }
    finish_track_list(*disc);
    return disc;
}

}  // namespace korvid::gdrom::detail
