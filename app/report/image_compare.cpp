#include "app/report/image_compare.h"

#include <algorithm>
#include <functional>

#include "console/core/dc_memory.h"

namespace {

constexpr std::size_t ram_size = korvid::mem::main_ram_size;
constexpr std::uint32_t range_gap = 8;  // how far past a range's last difference it still grows
constexpr std::size_t window = 32;      // bytes of RAM a match must start with

}  // namespace

std::vector<ChangedRange> changed_ranges(std::span<const std::uint8_t> image,
                                         const std::uint8_t* ram, std::uint32_t link_address) {
    std::vector<ChangedRange> ranges;
    const std::size_t base = link_address & 0xFFFFFF;
    const std::uint8_t* r = ram + base;
    // The part of an image that would lie past the end of RAM is not compared.
    const std::size_t n = std::min(image.size(), ram_size - base);
    for (std::size_t i = 0; i < n; ++i) {
        if (r[i] == image[i]) continue;
        const auto offset = static_cast<std::uint32_t>(i);
        if (ranges.empty() || offset > ranges.back().last + range_gap) {
            ranges.push_back({offset, offset});
        } else {
            ranges.back().last = offset;
        }
    }
    return ranges;
}

std::optional<ImageMatch> find_image_match(std::span<const std::uint8_t> image,
                                           const std::uint8_t* ram, std::uint32_t target) {
    if ((target & 0x1C000000) != 0x0C000000 || image.size() < window) return std::nullopt;
    const std::size_t o = target & 0xFFFFFF;
    if (o > ram_size - window) return std::nullopt;
    const std::uint8_t* w = ram + o;
    const std::boyer_moore_horspool_searcher searcher(w, w + window);
    std::optional<ImageMatch> best;
    for (auto from = image.begin();;) {
        const auto found = searcher(from, image.end()).first;
        if (found == image.end()) break;
        from = found + 1;
        const auto k = static_cast<std::size_t>(found - image.begin());
        // Code sits at even addresses, so only even image offsets count.
        if (k % 2 != 0) continue;
        std::size_t n = window;
        while (k + n < image.size() && o + n < ram_size && image[k + n] == ram[o + n]) ++n;
        if (!best || n > best->length) best = ImageMatch{k, n};
    }
    return best;
}
