/*
 * Lists the ISO 9660 file system on a disc's data track by reading its volume descriptor and
 * walking the directories down from the root. Images differ in what their recorded extents count
 * from, so list_iso9660 first finds a bias that turns them into disc LBAs. Walk then applies that
 * bias to every extent and shares its block and record counters across the whole recursion.
 */
#include "console/disc/iso9660.h"

#include <cstring>

namespace korvid::gdrom {

namespace {

// Directory record fields (little-endian halves of the both-endian numbers).
constexpr int rec_length = 0;
constexpr int rec_extent = 2;
constexpr int rec_size = 10;
constexpr int rec_flags = 25;
constexpr int rec_name_length = 32;
constexpr int rec_name = 33;
constexpr uint8_t flag_directory = 0x02;
constexpr int pvd_root_record = 156;

constexpr int max_depth = 16;
// A directory that points back into the tree must not make the walk run away.
constexpr uint32_t max_records = 1u << 18;
// Also stops a walk over blocks that hold no records, which max_records would not count. The limit
// equals 128 MiB of directory data.
constexpr uint32_t max_blocks = 1u << 16;

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Walk {
    Disc& disc;
    std::vector<IsoEntry>& out;
    int64_t bias;
    uint32_t records = 0;
    uint32_t blocks = 0;

    // Takes a signed 64-bit LBA because a bias can push it below zero or past 32 bits; both are
    // refused before the cast.
    bool read(int64_t lba, uint8_t* block) {
        return lba >= 0 && lba <= UINT32_MAX && read_user_sector(disc, uint32_t(lba), block);
    }

    // Takes the extent as recorded, without the bias, and adds each entry before descending into
    // it. A false from any level ends the whole walk, leaving the entries found so far in out.
    bool directory(uint32_t extent, uint32_t size, const std::string& prefix, int depth) {
        if (depth > max_depth) return false;
        uint8_t block[user_sector_bytes];
        // The offset is 64-bit because a size near UINT32_MAX would wrap a 32-bit one back to 0
        // and the loop would not end.
        for (uint64_t o = 0; o < size; o += user_sector_bytes) {
            if (++blocks > max_blocks) return false;
            const int64_t lba = int64_t(extent) + int64_t(o / user_sector_bytes) + bias;
            if (!read(lba, block)) return false;
            for (uint32_t pos = 0; pos <= user_sector_bytes - 34;) {
                const uint8_t* r = block + pos;
                const uint32_t len = r[rec_length];
                // Records do not cross blocks, so a zero length means the rest of this one is
                // padding.
                if (len == 0) break;
                const uint32_t name_len = r[rec_name_length];
                // A record or name running past its block ends the block.
                if (len < 34 || pos + len > user_sector_bytes || rec_name + name_len > len) break;
                if (++records > max_records) return false;
                // Names of a single byte 0 or 1 are the directory itself and its parent;
                // descending into them would loop.
                if (name_len == 1 && (r[rec_name] == 0 || r[rec_name] == 1)) {
                    pos += len;
                    continue;
                }
                std::string name(reinterpret_cast<const char*>(r + rec_name), name_len);
                // "GAME.BIN;1" becomes "GAME.BIN"; a name without a semicolon stays whole.
                name = name.substr(0, name.find(';'));
                IsoEntry e;
                e.path = prefix.empty() ? name : prefix + "/" + name;
                e.lba = uint32_t(int64_t(le32(r + rec_extent)) + bias);
                e.size = le32(r + rec_size);
                e.is_dir = (r[rec_flags] & flag_directory) != 0;
                e.record_lba = uint32_t(lba);
                e.record_offset = pos;
                out.push_back(e);
                if (e.is_dir && !directory(le32(r + rec_extent), e.size, e.path, depth + 1)) {
                    return false;
                }
                pos += len;
            }
        }
        return true;
    }
};

}  // namespace

bool list_iso9660(Disc& disc, std::vector<IsoEntry>& out) {
    out.clear();
    const DiscTrack* track = data_track(disc);
    if (!track) return false;
    uint8_t pvd[user_sector_bytes];
    if (!read_user_sector(disc, track->start + 16, pvd)) return false;
    if (std::memcmp(pvd + 1, "CD001", 5) != 0) return false;
    const uint32_t root = le32(pvd + pvd_root_record + rec_extent);
    const uint32_t root_size = le32(pvd + pvd_root_record + rec_size);

    Walk walk{disc, out, 0};
    const int64_t start = track->start;
    // The root must lie on the data track itself: another track's file system can hold a
    // root record at the same recorded LBA.
    auto fits = [&](int64_t bias) {
        const int64_t lba = int64_t(root) + bias;
        if (lba < start || lba >= start + int64_t(track->count)) return false;
        uint8_t block[user_sector_bytes];
        // A directory's first record describes itself, so it must repeat the root's extent under
        // the name byte 0.
        return walk.read(lba, block) && le32(block + rec_extent) == root &&
               block[rec_name_length] == 1 && block[rec_name] == 0;
    };
    int64_t bias;
    // With the track at 45000 and the root at disc LBA 45020, a recorded 45020 needs bias 0, 45170
    // needs -150, 20 needs 45000 and 170 needs 44850.
    if (fits(0)) {
        bias = 0;
    } else if (root >= 150 && fits(-150)) {
        bias = -150;
    } else if (fits(start)) {
        bias = start;
    } else if (int64_t(root) + start - 150 >= 0 && fits(start - 150)) {
        bias = start - 150;
    } else {
        return false;
    }
    walk.bias = bias;
    return walk.directory(root, root_size, "", 0);
}

}  // namespace korvid::gdrom
