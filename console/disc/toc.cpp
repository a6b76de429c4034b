/*
 * Turns a disc's track list into the table of contents a GD-ROM drive reports, and loads a boot
 * file from the disc's filesystem. The table is computed from the track fields alone, without
 * reading a sector. The boot file lookup reads sectors through the Disc: first the name if none
 * was given, then the directory entries, then the file itself.
 */
#include "console/disc/toc.h"

#include <cctype>

#include "console/disc/iso9660.h"

namespace korvid::gdrom {

namespace {

constexpr uint32_t frame_offset = 150;  // the drive's addresses start after the lead-in
constexpr uint32_t address_type = 1;    // ADR: position information

uint32_t control(const DiscTrack& t) {
    return t.data ? 4 : 0;
}

// Control goes in the top nibble, the address type in the next and the value below: a data track
// at LBA 45000 has address 45150, 0xB05E, and so the word 0x4100B05E.
uint32_t word(uint32_t control_nibble, uint32_t low24) {
    return control_nibble << 28 | address_type << 24 | (low24 & 0xFFFFFF);
}

}  // namespace

void build_gd_toc(const Disc& disc, uint32_t area, uint32_t (&toc)[toc_words]) {
    // Entries not set below stay all ones, as does the whole table on the early returns.
    for (uint32_t& w : toc) w = 0xFFFFFFFF;
    const auto& tracks = disc.tracks;
    if (tracks.empty()) return;
    const bool gdrom = disc.disc_type == disc_type_gdrom;
    if (area == 1 && !gdrom) return;
    const size_t n = tracks.size();
    // On a GD-ROM, area 0 is tracks 1 and 2 and area 1 starts at track 3.
    const size_t first = area == 1 ? 3 : 1;
    const size_t last = gdrom && area == 0 ? 2 : n;
    if (first > n || last > n) return;
    // Entries 0 to 98 belong to tracks 1 to 99; the last three hold the first track, the last
    // track and the end address.
    for (size_t t = first; t <= last && t <= 99; ++t) {
        toc[t - 1] = word(control(tracks[t - 1]), tracks[t - 1].start + frame_offset);
    }
    toc[99] = word(control(tracks[first - 1]), uint32_t(first) << 16);
    toc[100] = word(control(tracks[last - 1]), uint32_t(last & 0xFF) << 16);
    const DiscTrack& end = gdrom && area == 0 ? tracks[1] : tracks.back();
    toc[101] = word(4, end.start + end.count + frame_offset);
}

bool find_boot_file(Disc& disc, std::string name, std::vector<uint8_t>& out,
                    std::string* used_name) {
    const DiscTrack* track = data_track(disc);
    if (!track) return false;
    if (name.empty()) {
        uint8_t ip[user_sector_bytes];
        if (!read_user_sector(disc, track->start, ip)) return false;
        name.assign(reinterpret_cast<const char*>(ip + 0x60), 16);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    }
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<IsoEntry> entries;
    if (!list_iso9660(disc, entries)) return false;
    const IsoEntry* file = nullptr;
    for (const IsoEntry& e : entries) {
        if (e.is_dir) continue;
        std::string path = e.path;
        for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (path == name) {
            file = &e;
            break;
        }
    }
    if (!file) return false;
    // A forged size must not allocate more than the disc could hold.
    const uint64_t sectors = (uint64_t(file->size) + user_sector_bytes - 1) / user_sector_bytes;
    // The sum is 64-bit, so a large size or LBA cannot wrap around and pass.
    if (uint64_t(file->lba) + sectors > end_lba(disc)) return false;
    // From here on a failed read leaves out resized and only partly filled.
    out.resize(file->size);
    uint8_t block[user_sector_bytes];
    for (uint64_t o = 0; o < file->size; o += user_sector_bytes) {
        if (!read_user_sector(disc, file->lba + uint32_t(o / user_sector_bytes), block)) {
            return false;
        }
        const uint64_t n = std::min<uint64_t>(user_sector_bytes, file->size - o);
        std::copy(block, block + n, out.begin() + std::ptrdiff_t(o));
    }
    if (used_name) *used_name = name;
    return true;
}

}  // namespace korvid::gdrom
