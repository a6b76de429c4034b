#pragma once

#include <cstdint>

// CD-ROM sector error correction (ECMA-130 P and Q parity) for rebuilding stripped sectors.
namespace korvid::gdrom::chd {

// Writes the sync pattern and the P and Q parity of a raw Mode 1 or Mode 2 Form 1 sector.
void regenerate_sector_ecc(uint8_t* sector);

}  // namespace korvid::gdrom::chd
