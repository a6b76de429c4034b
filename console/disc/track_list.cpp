/*
 * Serves sectors of a disc whose tracks lie in separate files, and supplies the text helpers for
 * parsing the list that names those files. The parsing helpers work on one line and a position
 * that each call moves forward, so a line is read by calling them in field order. GdiDisc opens a
 * track's file on the first read from it and keeps it open until the disc is destroyed.
 */
#include "console/disc/track_list.h"

#include <cctype>
#include <fstream>
#include <system_error>

#include "console/disc/file_io.h"

namespace korvid::gdrom::detail {

namespace fs = std::filesystem;

GdiDisc::~GdiDisc() {
    for (auto& [number, tf] : files) {
        if (tf.file) std::fclose(tf.file);
    }
}

bool GdiDisc::read_sector(uint32_t lba, uint8_t* out) {
    const DiscTrack* t = find_track(*this, lba);
    if (!t) return false;
    auto it = files.find(t->number);
    if (it == files.end()) return false;
    TrackFile& tf = it->second;
    if (!tf.file) {
        tf.file = open_binary(tf.path);
        if (!tf.file) return false;
    }
    // Widened to 64 bits before multiplying, since a track file may exceed 4 GiB. With start
    // 45000, 2352-byte sectors and offset 0, LBA 45010 is at byte 23520.
    uint64_t at = tf.offset + uint64_t(lba - t->start) * t->sector_size;
    // The sector is delivered as stored, so out must have room for raw_sector_bytes.
    return t->sector_size <= raw_sector_bytes && read_at(tf.file, at, out, t->sector_size);
}

std::optional<std::vector<std::string>> read_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

static bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

void skip_space(std::string_view line, size_t& pos) {
    while (pos < line.size() && is_space(line[pos])) ++pos;
}

// On none, value is untouched and pos is past the white space; on too_large, value holds the
// leading digits that still fitted.
NumberRead take_number(std::string_view line, size_t& pos, uint64_t max, uint64_t& value) {
    skip_space(line, pos);
    if (pos >= line.size() || !std::isdigit(static_cast<unsigned char>(line[pos]))) {
        return NumberRead::none;
    }
    bool too_large = false;
    value = 0;
    for (; pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos])); ++pos) {
        const uint64_t digit = uint64_t(line[pos] - '0');
        // Tests before multiplying so that nothing overflows; max must be at least 9. With max 255
        // and value 25, digit 5 passes as 25 <= 250 / 10, but digit 6 fails as 25 > 249 / 10 = 24.
        if (too_large || value > (max - digit) / 10) {
            too_large = true;
        } else {
            value = value * 10 + digit;
        }
    }
    return too_large ? NumberRead::too_large : NumberRead::ok;
}

std::string line_error(const std::string& list, size_t line_number, const std::string& problem) {
    return list + " line " + std::to_string(line_number) + ": " + problem;
}

std::string take_name(std::string_view line, size_t& pos) {
    skip_space(line, pos);
    size_t begin = pos;
    if (pos < line.size() && line[pos] == '"') {
        begin = ++pos;
        while (pos < line.size() && line[pos] != '"') ++pos;
        std::string name(line.substr(begin, pos - begin));
        // Steps over the closing quote; an unclosed name runs to the end of the line.
        if (pos < line.size()) ++pos;
        return name;
    }
    while (pos < line.size() && !is_space(line[pos])) ++pos;
    return std::string(line.substr(begin, pos - begin));
}

static std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool resolve_track_file(const fs::path& list_dir, const std::string& name, fs::path& out) {
    std::error_code ec;
    out = list_dir / fs::path(name);
    // An existing entry of any kind is accepted under the exact name, before looser matches are
    // tried.
    if (fs::status(out, ec).type() != fs::file_type::not_found && !ec) return true;
    // Images made on case-insensitive file systems often name their track files loosely.
    const std::string wanted = lower(out.filename().string());
    if (wanted.empty()) return false;
    fs::path best;
    for (fs::directory_iterator
             it(out.parent_path().empty() ? fs::path(".") : out.parent_path(), ec),
         end;
         !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        if (lower(candidate.filename().string()) != wanted) continue;
        // Directory order is unspecified, so the smallest name wins and the choice stays the same
        // on each run.
        if (best.empty() || candidate.filename() < best.filename()) best = candidate;
    }
    if (best.empty()) return false;
    out = out.parent_path() / best.filename();
    return true;
}

}  // namespace korvid::gdrom::detail
