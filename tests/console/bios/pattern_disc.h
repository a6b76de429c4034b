#pragma once

#include <cstdint>
#include <cstring>

#include "console/disc/disc.h"

namespace korvid::hle::test {

// The byte at offset i of the user data of sector lba.
inline std::uint8_t pattern_byte(std::uint32_t lba, std::uint32_t i) {
    return static_cast<std::uint8_t>((lba * 131u + i * 7u + (i >> 8)) ^ (lba >> 3));
}

// A disc held in memory: one data track of 2048-byte sectors, of which only the first
// `readable` can be read.
class PatternDisc : public gdrom::Disc {
public:
    PatternDisc(std::uint32_t start, std::uint32_t count, std::uint32_t readable)
        : readable_end_(start + readable) {
        tracks.push_back({1, start, count, gdrom::user_sector_bytes, true});
        disc_type =
            start >= gdrom::high_density_start ? gdrom::disc_type_gdrom : gdrom::disc_type_cdrom_xa;
        name = "pattern";
    }

    bool read_sector(std::uint32_t lba, std::uint8_t* out) override {
        const gdrom::DiscTrack* track = gdrom::find_track(*this, lba);
        if (!track || lba >= readable_end_) return false;
        for (std::uint32_t i = 0; i < gdrom::user_sector_bytes; ++i) out[i] = pattern_byte(lba, i);
        return true;
    }

private:
    std::uint32_t readable_end_;
};

}  // namespace korvid::hle::test
