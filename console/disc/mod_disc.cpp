/*
 * Lays replacement files from mod folders over a disc image without changing the image. apply_mods
 * matches files to the ISO 9660 listing by path, maps their contents to sectors in slices, and
 * puts edited directory sectors and zeroed blocks in patched. ModDisc::read_sector then serves
 * patched sectors first, slices second and the base image for the rest. Mod files are opened on
 * first read and kept open until the disc is destroyed.
 */
#include "console/disc/mod_disc.h"

#include <cctype>
#include <cstring>
#include <set>
#include <system_error>
#include <unordered_map>

#include "console/disc/file_io.h"
#include "console/disc/iso9660.h"

namespace korvid::gdrom {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

uint32_t get_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Each ten adds 6, moving the tens digit into the high nibble: 42 + 6 * 4 = 66 = 0x42. Holds for 0
// to 99.
uint8_t bcd(uint32_t v) {
    return uint8_t(v + 6 * (v / 10));
}

}  // namespace

ModDisc::~ModDisc() {
    for (auto& [path, f] : open_files) {
        if (f) std::fclose(f);
    }
}

bool ModDisc::read_sector(uint32_t lba, uint8_t* out) {
    // Zeroed so that a slice shorter than a sector, the tail of a file, is padded with zeros.
    uint8_t user[user_sector_bytes] = {};
    if (auto p = patched.find(lba); p != patched.end()) {
        std::memcpy(user, p->second.data(), user_sector_bytes);
    } else if (auto s = slices.find(lba); s != slices.end()) {
        const FileSlice& slice = s->second;
        // A reference into the map, so the handle opened here is kept for later reads. After a
        // failed open the entry stays null and the next read tries again.
        std::FILE*& f = open_files[slice.path];
        if (!f) f = detail::open_binary(slice.path);
        if (!f) return false;
        if (!detail::read_at(f, slice.offset, user, slice.length)) return false;
    } else {
        return base && base->read_sector(lba, out);
    }
    // The replaced data is only the 2048 user bytes, so the stored form that the track's sector
    // size promises is rebuilt around it.
    const DiscTrack* t = find_track(*this, lba);
    const uint32_t size = t ? t->sector_size : 0;
    if (size == 2352) {
        std::memset(out, 0, 2352);
        std::memset(out + 1, 0xFF, 10);
        // Header addresses run 150 sectors ahead of the LBA: 45000 becomes 45150, which is
        // 10:02:00.
        const uint32_t address = lba + 150;
        out[12] = bcd(address / 4500);
        out[13] = bcd((address / 75) % 60);
        out[14] = bcd(address % 75);
        // Mode 1 makes read_user_sector look for the data at byte 16, where it is copied next.
        out[15] = 1;
        std::memcpy(out + 16, user, user_sector_bytes);
    } else if (size == 2336) {
        std::memset(out, 0, 2336);
        // Leaves room for the 8 subheader bytes that read_user_sector skips in 2336-byte sectors.
        std::memcpy(out + 8, user, user_sector_bytes);
    } else {
        std::memcpy(out, user, user_sector_bytes);
    }
    return true;
}

// Takes ownership of the image and hands it back untouched when it has no readable file system or
// no mod file applies. Earlier folders win over later ones for the same path.
std::unique_ptr<Disc> apply_mods(std::unique_ptr<Disc> image, const std::vector<fs::path>& folders,
                                 std::string& log) {
    if (!image || folders.empty()) return image;
    std::vector<IsoEntry> listing;
    if (!list_iso9660(*image, listing)) return image;
    std::unordered_map<std::string, IsoEntry> index;
    for (const IsoEntry& e : listing) {
        if (!e.is_dir) index[upper(e.path)] = e;
    }

    auto mod = std::make_unique<ModDisc>();
    // Not null here, since list_iso9660 succeeds only when there is a data track.
    const DiscTrack* data = data_track(*image);
    // Relocated files go behind the data track, or behind the whole disc when other tracks
    // follow it, so that they never cover another track's sectors.
    uint32_t grown = data->number;
    uint32_t cursor = data->start + data->count;
    for (const DiscTrack& t : image->tracks) {
        if (t.start + t.count > cursor) {
            cursor = t.start + t.count;
            grown = t.number;
        }
    }

    std::set<std::string> claimed;
    int applied = 0;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink,
                                            ec),
            end;
        if (ec) {
            log += "mods: cannot read " + folder.string() + ": " + ec.message() + "\n";
            continue;
        }
        for (; it != end; it.increment(ec)) {
            if (ec) {
                log += "mods: cannot read " + folder.string() + ": " + ec.message() + "\n";
                break;
            }
            std::error_code fec;
            if (!it->is_regular_file(fec)) continue;
            const fs::path file = it->path();
            // Forward slashes match the paths in the listing, and upper case on both sides makes
            // the match ignore case.
            const std::string rel = file.lexically_relative(folder).generic_string();
            const std::string key = upper(rel);
            if (claimed.count(key)) continue;
            auto found = index.find(key);
            if (found == index.end()) {
                log += "mods: ignored " + rel + " (not on the disc)\n";
                continue;
            }
            const uint64_t full_size = fs::file_size(file, fec);
            if (fec) {
                log += "mods: cannot read " + file.string() + ": " + fec.message() + "\n";
                continue;
            }
            // Claimed only once the file matches and its size is known, so a later folder can
            // still supply a file that failed here.
            claimed.insert(key);
            const IsoEntry& e = found->second;
            const uint32_t s = uint32_t(full_size);
            const uint32_t n = uint32_t((uint64_t(s) + 2047) / 2048);
            const uint32_t m = uint32_t((uint64_t(e.size) + 2047) / 2048);
            // Compares blocks, not bytes: 3000 bytes fit in place of 2100, as both take 2 blocks.
            const bool in_place = n <= m;
            uint32_t lba = e.lba;
            if (!in_place) {
                lba = cursor;
                cursor += n;
            }
            for (uint32_t i = 0; i < n; ++i) {
                const uint64_t offset = uint64_t(i) * 2048;
                // A 5000-byte file gives slices of 2048, 2048 and 904 bytes.
                mod->slices[lba + i] = FileSlice{file.string(), offset,
                                                 uint32_t(std::min<uint64_t>(2048, s - offset))};
            }
            if (in_place) {
                // Blocks the shorter file no longer fills read as zeros instead of the old
                // contents.
                for (uint32_t i = n; i < m; ++i) {
                    mod->patched[lba + i].assign(user_sector_bytes, 0);
                    mod->slices.erase(lba + i);
                }
            }
            // Files whose records share a directory sector edit one copy, so it is read from the
            // image only the first time.
            auto [rec, created] = mod->patched.try_emplace(e.record_lba);
            if (created) {
                rec->second.assign(user_sector_bytes, 0);
                if (!read_user_sector(*image, e.record_lba, rec->second.data())) {
                    std::fill(rec->second.begin(), rec->second.end(), 0);
                }
            }
            uint8_t* r = rec->second.data() + e.record_offset;
            // Moving the recorded extent by the same distance keeps the image's bias. Recorded 20
            // at LBA 45020, relocated to 50000, becomes 20 + 4980 = 5000.
            const uint32_t extent = get_le32(r + 2) + (lba - e.lba);
            put_le32(r + 2, extent);
            put_be32(r + 6, extent);
            put_le32(r + 10, s);
            put_be32(r + 14, s);
            log += "mods: " + rel + " <- " + file.string() + " (" + std::to_string(s) + " bytes" +
                   (in_place ? ", in place" : ", relocated") + ")\n";
            ++applied;
        }
    }
    if (applied == 0) return image;
    mod->tracks = image->tracks;
    for (DiscTrack& t : mod->tracks) {
        // Stretches the track over the relocated files so that find_track covers them. With
        // nothing relocated, cursor is still its old end.
        if (t.number == grown) t.count = cursor - t.start;
    }
    mod->disc_type = image->disc_type;
    mod->name = image->name;
    // Moved last, because the lines above still read from image.
    mod->base = std::move(image);
    return mod;
}

}  // namespace korvid::gdrom
