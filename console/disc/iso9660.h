#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/disc/disc.h"

namespace korvid::gdrom {

struct IsoEntry {
    std::string path;  // from the root, "/"-joined, version suffix cut
    uint32_t lba = 0;  // disc LBA of the data
    uint32_t size = 0;
    bool is_dir = false;
    uint32_t record_lba = 0;     // directory sector holding the record
    uint32_t record_offset = 0;  // of the record in that sector's user data
};

// Lists the data track's ISO 9660 tree in pre-order; false when it cannot be read whole.
bool list_iso9660(Disc& disc, std::vector<IsoEntry>& out);

}  // namespace korvid::gdrom
