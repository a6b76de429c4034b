#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korvid::gdrom {

// First LBA of a GD-ROM's high-density area, which holds the game's data track.
inline constexpr uint32_t high_density_start = 45000;

// Disc-type codes the drive reports.
inline constexpr uint32_t disc_type_unknown = 0x10;
inline constexpr uint32_t disc_type_cdrom_xa = 0x20;
inline constexpr uint32_t disc_type_gdrom = 0x80;

// Largest stored sector; every read_sector buffer holds this many bytes.
inline constexpr uint32_t raw_sector_bytes = 2352;
inline constexpr uint32_t user_sector_bytes = 2048;

struct DiscTrack {
    uint32_t number = 0;
    uint32_t start = 0;        // LBA of the first readable sector
    uint32_t count = 0;        // sectors from start
    uint32_t sector_size = 0;  // bytes per stored sector: 2048, 2336 or 2352
    bool data = false;         // false for audio
};

class Disc {
public:
    virtual ~Disc() = default;
    // Reads the stored sector at lba (sector_size bytes of its track) into out[2352].
    virtual bool read_sector(uint32_t lba, uint8_t* out) = 0;

    std::vector<DiscTrack> tracks;  // sorted by number
    uint32_t disc_type = disc_type_unknown;
    std::string name;
};

std::unique_ptr<Disc> open_disc(const std::filesystem::path& path, std::string& error);

const DiscTrack* find_track(const Disc& disc, uint32_t lba);
const DiscTrack* data_track(const Disc& disc);
uint32_t end_lba(const Disc& disc);
bool read_user_sector(Disc& disc, uint32_t lba, uint8_t* out);

// Sorts the tracks by number and sets disc_type from their start LBAs.
void finish_track_list(Disc& disc);

}  // namespace korvid::gdrom
