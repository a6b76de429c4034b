/*
 * Observes guest writes and keeps the record of changed video memory pages. Tracked writes feed an
 * order-dependent running hash and a counter, with a hook for a chosen window of write indices,
 * while an address watch works independently of tracking.
 */
#include <algorithm>

#include "console/core/dc_memory.h"

namespace korvid::mem {

void DcMemory::note_write(std::uint32_t address, std::uint64_t value, std::uint32_t size) {
    if (track_writes) {
        // Dropping the top three bits makes 32-bit pointers such as 0x8C010000 and 0xAC010000 hash
        // alike, both as 0x0C010000.
        std::uint64_t v = (mask_segment && size == 4) ? (value & 0x1FFFFFFF) : value;
        std::uint64_t i = write_count;
        if (log_first <= i && i < log_end && write_log_hook) write_log_hook(i, address, v, size);
        // FNV-1a steps over address, value and size, from 0 rather than the offset basis.
        constexpr std::uint64_t prime = 0x100000001B3;
        std::uint64_t h = write_hash;
        h = (h ^ (address & 0x1FFFFFFF)) * prime;
        h = (h ^ v) * prime;
        h = (h ^ size) * prime;
        write_hash = h;
        write_count = i + 1;
    }
    std::uint32_t physical = address & 0x1FFFFFFF;
    if (watch_lo <= physical && physical < watch_hi && watch_hook) {
        watch_hook(address, static_cast<std::uint32_t>(value), size);
    }
}

void DcMemory::mark_vram_dirty(std::uint32_t offset, std::uint32_t bytes) {
    // Zero bytes would make the last-byte calculation below wrap.
    if (bytes == 0 || offset >= vram_size) return;
    std::uint32_t first = offset >> vram_page_shift;
    std::uint32_t last = std::min((offset + bytes - 1) >> vram_page_shift, vram_pages - 1);
    for (std::uint32_t page = first; page <= last; ++page) {
        // Page 70 is bit 6 of word 1.
        vram_dirty[page / 64] |= std::uint64_t{1} << (page & 63);
    }
    vram_dirty_any = true;
}

}  // namespace korvid::mem
