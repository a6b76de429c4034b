#pragma once

#include <cstdint>
#include <vector>

#include "console/core/mmio.h"

namespace korvid::mem {

// The regions of one address range, found by direct indexing instead of a search: a page of
// 64 KB that one region covers whole names it in one entry; a page that several regions share
// has a second level of 4-byte granules. Regions are added in mapping order and the first one
// that covers an address wins, as in a search of the list.
class RegionTable {
public:
    // Covers the keys base <= key < end.
    RegionTable(std::uint32_t base, std::uint64_t end);

    // Appends a region; the parts of it outside the covered keys are never looked up.
    void add(std::uint32_t lo, std::uint32_t hi, MmioHandler* handler);

    // The handler of the first region covering key, or null when no region does or that region
    // has no handler (the access is unmapped).
    MmioHandler* find(std::uint32_t key) const {
        const std::uint32_t page = pages_[(key - base_) >> page_shift];
        std::uint32_t slot = page;
        if (page & fine_page) {
            slot = fine_[(page & ~fine_page) * granules + ((key & page_mask) >> granule_shift)];
            if (slot == search_slot) [[unlikely]]
                return search(key);
        }
        return slots_[slot];
    }

private:
    static constexpr std::uint32_t page_shift = 16;
    static constexpr std::uint32_t page_mask = (1u << page_shift) - 1;
    static constexpr std::uint32_t granule_shift = 2;
    static constexpr std::uint32_t granules = 1u << (page_shift - granule_shift);
    static constexpr std::uint32_t fine_page = 1u << 31;
    // A granule that a region covers only in part: the region list decides.
    static constexpr std::uint16_t search_slot = 0xFFFF;

    MmioHandler* search(std::uint32_t key) const;

    std::uint32_t base_;
    std::uint64_t end_;
    // Page entries and granules hold a slot: 0 for no region, else the region's number + 1.
    std::vector<std::uint32_t> pages_;
    // The granules of every shared page, one page after the other.
    std::vector<std::uint16_t> fine_;
    std::vector<MmioHandler*> slots_{nullptr};
    std::vector<MmioRegion> regions_;
};

}  // namespace korvid::mem
