#include "app/report/image_compare.h"

#include <algorithm>
#include <cstddef>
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

namespace {

// The longest common prefix of the pattern with the pattern from each even offset on (the
// pattern's Z values at even offsets), worked out as far as they are asked for. Every byte
// comparison moves the right end of the known stretch forward, so all of them together cost
// one pass over the pattern.
class EvenPrefixTable {
public:
    EvenPrefixTable(const std::uint8_t* pattern, std::size_t size) : p_(pattern), size_(size) {}

    // The common prefix of the pattern with the pattern from offset d on (d even, 0 < d < size).
    std::size_t at(std::size_t d) {
        for (; next_ <= d; next_ += 2) compute(next_);
        return z_[d / 2 - 1];
    }

private:
    void compute(std::size_t i) {
        std::size_t n = 0;
        // Inside the stretch [left_, right_) the pattern repeats its own start.
        if (i < right_) n = std::min<std::size_t>(z_[(i - left_) / 2 - 1], right_ - i);
        if (i + n >= right_) {
            while (i + n < size_ && p_[i + n] == p_[n]) ++n;
            left_ = i;
            right_ = i + n;
        }
        z_.push_back(static_cast<std::uint32_t>(n));
    }

    const std::uint8_t* p_;
    std::size_t size_;
    std::vector<std::uint32_t> z_;  // entry k is the value at offset 2k + 2 (RAM is 16 MB)
    std::size_t next_ = 2;
    std::size_t left_ = 0;
    std::size_t right_ = 0;
};

}  // namespace

std::optional<ImageMatch> find_image_match(std::span<const std::uint8_t> image,
                                           const std::uint8_t* ram, std::uint32_t target) {
    if ((target & 0x1C000000) != 0x0C000000 || image.size() < window) return std::nullopt;
    const std::size_t o = target & 0xFFFFFF;
    if (o > ram_size - window) return std::nullopt;
    // A match is a prefix of RAM from the target, up to the end of RAM and never longer than
    // the image.
    const std::uint8_t* p = ram + o;
    const std::size_t limit = std::min(image.size(), ram_size - o);
    const std::boyer_moore_horspool_searcher searcher(p, p + window);
    EvenPrefixTable prefixes(p, limit);

    std::optional<ImageMatch> best;
    // The image bytes [box_start, box_end) are known to equal RAM from the target, so a match
    // from an offset inside them is read off the prefix table instead of compared again; only
    // what lies past box_end is ever compared, once. Code sits at even addresses, so only even
    // image offsets count.
    std::size_t box_start = 0;
    std::size_t box_end = 0;
    std::size_t k = 0;
    while (k + window <= image.size()) {
        std::size_t n = 0;
        if (k < box_end) {
            const std::size_t known = box_end - k;
            n = prefixes.at(k - box_start);
            if (n >= known) n = known;
        } else {
            const auto found =
                searcher(image.begin() + static_cast<std::ptrdiff_t>(k), image.end());
            if (found.first == image.end()) break;
            k = static_cast<std::size_t>(found.first - image.begin());
            if (k % 2 != 0) {
                ++k;
                continue;
            }
            n = window;
        }
        if (k + n >= box_end) {
            while (k + n < image.size() && n < limit && image[k + n] == p[n]) ++n;
            box_start = k;
            box_end = k + n;
        }
        if (n >= window && (!best || n > best->length)) best = ImageMatch{k, n};
        k += 2;
    }
    return best;
}
