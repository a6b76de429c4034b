#include <cctype>
#include <cstdio>
#include <system_error>

#include "console/disc/readers.h"
#include "console/disc/track_list.h"

namespace korvid::gdrom::detail {

namespace fs = std::filesystem;

namespace {

struct CueFile {
    std::string path;
    uint32_t first_lba = 0;
    uint64_t size = 0;
    uint32_t sector_size = 2352;  // of the file's latest track
};

struct PendingTrack {
    uint32_t number;
    bool data;
    uint32_t sector_size;
    int file;  // index into the files, -1 before any FILE line
};

std::string take_word(std::string_view line, size_t& pos) {
    skip_space(line, pos);
    size_t begin = pos;
    while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    return std::string(line.substr(begin, pos - begin));
}

bool parse_u32(const std::string& word, uint32_t& value) {
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return false;
    uint64_t v = 0;
    for (char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        v = v * 10 + uint64_t(c - '0');
        if (v > UINT32_MAX) return false;
    }
    value = uint32_t(v);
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
    uint32_t running = 0;
    std::vector<CueFile> cue_files;
    bool file_open = false;
    std::vector<PendingTrack> pending;
    std::map<uint32_t, uint32_t> index1;

    // The running LBA moves past a file once its tracks, and so its sector size, are known.
    auto close_file = [&] {
        if (!file_open) return;
        const CueFile& f = cue_files.back();
        running = f.first_lba + uint32_t(f.size / f.sector_size);
        file_open = false;
    };

    for (const std::string& text : *lines) {
        std::string_view line = text;
        size_t pos = 0;
        std::string keyword = take_word(line, pos);
        for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (keyword == "FILE") {
            std::string name = take_name(line, pos);
            fs::path file;
            if (!resolve_track_file(dir, name, file)) {
                error = "cue track file missing: " + file.string();
                return nullptr;
            }
            close_file();
            std::error_code ec;
            uint64_t size = fs::file_size(file, ec);
            cue_files.push_back(CueFile{file.string(), running, ec ? 0 : size, 2352});
            file_open = true;
        } else if (keyword == "TRACK") {
            uint32_t number;
            if (!parse_u32(take_word(line, pos), number)) continue;
            std::string type = take_word(line, pos);
            uint32_t sector_size = 2352;
            if (type.find("2048") != std::string::npos) sector_size = 2048;
            if (type.find("2336") != std::string::npos) sector_size = 2336;
            pending.push_back(
                PendingTrack{number, type != "AUDIO", sector_size, int(cue_files.size()) - 1});
            if (file_open) cue_files.back().sector_size = sector_size;
        } else if (keyword == "INDEX") {
            if (pending.empty()) continue;
            uint32_t index;
            if (!parse_u32(take_word(line, pos), index) || index != 1) continue;
            std::string position = take_word(line, pos);
            unsigned m = 0, s = 0, f = 0;
            std::sscanf(position.c_str(), "%u:%u:%u", &m, &s, &f);
            index1[pending.back().number] = (m * 60 + s) * 75 + f;
        } else if (keyword == "REM") {
            skip_space(line, pos);
            std::string_view rest = line.substr(pos);
            if (rest.size() > 16 && rest.find("HIGH-DENSITY AREA") != std::string_view::npos) {
                close_file();
                running = high_density_start;
            }
        }
    }

    for (const PendingTrack& p : pending) {
        auto it = index1.find(p.number);
        uint64_t at = it == index1.end() ? 0 : it->second;
        const CueFile* f = p.file >= 0 ? &cue_files[size_t(p.file)] : nullptr;
        uint64_t size = f ? f->size : 0;
        uint64_t offset = at * p.sector_size;
        DiscTrack t;
        t.number = p.number;
        t.start = uint32_t((f ? f->first_lba : 0) + at);
        t.count = uint32_t(size > offset ? (size - offset) / p.sector_size : 0);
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
