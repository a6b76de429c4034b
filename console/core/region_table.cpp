/*
 * Adding a region writes its slot number into whole-page entries or into the granules of shared
 * pages, so that a lookup is plain indexing. Entries are filled only while they are still 0, which
 * gives the earlier region priority. Granules covered in part hold a marker that sends the lookup
 * to a linear search of the region list, kept in the same order.
 */
#include "console/core/region_table.h"

#include <algorithm>
#include <stdexcept>

namespace korvid::mem {

// Lookups take the granule from the key's low 16 bits while add() counts it from the page start,
// so base must be a multiple of 64 KB.
RegionTable::RegionTable(std::uint32_t base, std::uint64_t end)
    : base_(base), end_(end), pages_(static_cast<std::size_t>((end - base) >> page_shift), 0) {}

void RegionTable::add(std::uint32_t lo, std::uint32_t hi, MmioHandler* handler) {
    regions_.push_back(MmioRegion{lo, hi, handler});
    const std::uint64_t from = std::max<std::uint64_t>(lo, base_);
    const std::uint64_t to = std::min<std::uint64_t>(hi, end_);
    if (from >= to) return;
    // Slot numbers must stay below the marker value, or a granule could not tell a region from a
    // search.
    if (slots_.size() >= search_slot) throw std::length_error("too many register regions");
    const auto slot = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back(handler);

    for (std::uint64_t page_lo = ((from - base_) & ~std::uint64_t{page_mask}) + base_; page_lo < to;
         page_lo += page_mask + 1) {
        const std::uint64_t page_hi = page_lo + page_mask + 1;
        std::uint32_t& page = pages_[static_cast<std::size_t>((page_lo - base_) >> page_shift)];
        const std::uint64_t a = std::max(from, page_lo);
        const std::uint64_t b = std::min(to, page_hi);
        if (page != 0 && !(page & fine_page)) continue;  // an earlier region holds all of it
        if (page == 0) {
            if (a == page_lo && b == page_hi) {
                page = slot;
                continue;
            }
            // The bits below the flag number the page's block in fine_: the second shared page
            // gets 1 and starts at granule 16384.
            page = fine_page | static_cast<std::uint32_t>(fine_.size() / granules);
            fine_.resize(fine_.size() + granules, 0);
        }
        std::uint16_t* fine = fine_.data() + std::size_t{page & ~fine_page} * granules;
        for (std::uint64_t g = a & ~std::uint64_t{3}; g < b; g += 4) {
            std::uint16_t& granule = fine[(g - page_lo) >> granule_shift];
            if (granule != 0) continue;  // an earlier region, or an earlier part of one
            // A region from 0x1002 to 0x1008 marks granule 0x1000 for search and stores its slot
            // in granule 0x1004.
            granule = a <= g && g + 4 <= b ? static_cast<std::uint16_t>(slot) : search_slot;
        }
    }
}

MmioHandler* RegionTable::search(std::uint32_t key) const {
    for (const MmioRegion& region : regions_) {
        if (key >= region.lo && key < region.hi) return region.handler;
    }
    return nullptr;
}

}  // namespace korvid::mem
