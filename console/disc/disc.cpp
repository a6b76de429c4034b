/*
 * Chooses a reader by the file extension, ignoring case, and answers questions about the track
 * list it built. The GDI and cue readers fill disc.tracks and then call finish_track_list, which
 * sorts them and derives the disc type. Sector reads go through find_track first, because the
 * track's sector size decides where the user data lies in the stored sector.
 */
#include "console/disc/disc.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "console/disc/readers.h"

namespace korvid::gdrom {

std::unique_ptr<Disc> open_disc(const std::filesystem::path& path, std::string& error) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string name = path.string();
    if (ext.size() == 4) {
        if (ext == ".gdi") return detail::open_gdi(name, error);
        if (ext == ".cue") return detail::open_cue(name, error);
        if (ext == ".chd") return detail::open_chd(name, error);
    }
    error = "unsupported disc image type: " + ext;
    return nullptr;
}

// A track covers start up to but not including start + count. The sum is taken in 64 bits so that
// it cannot wrap, and where tracks overlap the first in the list wins.
const DiscTrack* find_track(const Disc& disc, uint32_t lba) {
    for (const DiscTrack& t : disc.tracks) {
        if (t.start <= lba && uint64_t(t.start) + t.count > lba) return &t;
    }
    return nullptr;
}

// Prefers a data track at or past LBA 45000, since a GD-ROM can also carry one in its low-density
// area.
const DiscTrack* data_track(const Disc& disc) {
    for (const DiscTrack& t : disc.tracks) {
        if (t.data && t.start >= high_density_start) return &t;
    }
    for (const DiscTrack& t : disc.tracks) {
        if (t.data) return &t;
    }
    return nullptr;
}

uint32_t end_lba(const Disc& disc) {
    if (disc.tracks.empty()) return 0;
    const DiscTrack& last = disc.tracks.back();
    return last.start + last.count;
}

bool read_user_sector(Disc& disc, uint32_t lba, uint8_t* out) {
    const DiscTrack* t = find_track(disc, lba);
    if (!t) return false;
    // Mode-2 sectors carry an 8-byte subheader before their user data.
    constexpr uint32_t subheader_bytes = 8;
    constexpr uint32_t sync_header_bytes = 16;
    constexpr uint32_t mode_byte = 15;
    if (t->sector_size != 2048 && t->sector_size != 2336 && t->sector_size != raw_sector_bytes) {
        return false;
    }
    uint8_t sector[raw_sector_bytes];
    if (!disc.read_sector(lba, sector)) return false;
    uint32_t skip = 0;
    if (t->sector_size == 2336) skip = subheader_bytes;
    if (t->sector_size == raw_sector_bytes) {
        // Audio has no header to read; a raw data sector says its mode in its header.
        skip = sync_header_bytes;
        // Mode 1 user data starts at byte 16, mode 2 at 16 + 8 = 24.
        if (t->data && sector[mode_byte] == 2) skip += subheader_bytes;
    }
    std::memcpy(out, sector + skip, user_sector_bytes);
    return true;
}

void finish_track_list(Disc& disc) {
    // Stable, so tracks that share a number keep the order in which the reader added them.
    std::stable_sort(disc.tracks.begin(), disc.tracks.end(),
                     [](const DiscTrack& a, const DiscTrack& b) { return a.number < b.number; });
    disc.disc_type = disc_type_cdrom_xa;
    for (const DiscTrack& t : disc.tracks) {
        if (t.start >= high_density_start) disc.disc_type = disc_type_gdrom;
    }
}

}  // namespace korvid::gdrom
