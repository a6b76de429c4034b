// ISO 9660 trees: the input is the data track from sector 16 on; byte 0 picks its start LBA.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/disc/disc.h"
#include "console/disc/iso9660.h"
#include "console/disc/toc.h"

namespace {

// Presents the input as a disc with a single data track. It keeps only a pointer, so the bytes
// must outlive it.
class FuzzDisc final : public korvid::gdrom::Disc {
public:
    FuzzDisc(const uint8_t* data, size_t size, uint32_t start) : data_(data), size_(size) {
        // Rounds up to whole sectors after the 16 leading ones: 3000 bytes take 2, giving 18.
        const uint32_t sectors = uint32_t(16 + (size + 2047) / 2048);
        tracks.push_back({1, start, sectors, 2048, true});
        korvid::gdrom::finish_track_list(*this);
    }
    bool read_sector(uint32_t lba, uint8_t* out) override {
        const auto& t = tracks[0];
        // The first comparison keeps the subtraction from wrapping below zero.
        if (lba < t.start || lba - t.start >= t.count) return false;
        // Cleared first, so the 16 leading sectors and the rest of a partly filled last one read
        // as zeros.
        std::memset(out, 0, 2048);
        const uint32_t s = lba - t.start;
        if (s < 16) return true;
        const size_t at = size_t(s - 16) * 2048;
        if (at < size_) std::memcpy(out, data_ + at, std::min<size_t>(2048, size_ - at));
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // Only the lowest bit of byte 0 counts.
    FuzzDisc disc(data + 1, size - 1, (data[0] & 1) ? 45000 : 0);
    std::vector<korvid::gdrom::IsoEntry> entries;
    korvid::gdrom::list_iso9660(disc, entries);
    std::vector<uint8_t> file;
    // Runs whether or not the listing above succeeded.
    korvid::gdrom::find_boot_file(disc, "1ST_READ.BIN", file);
    return 0;
}
