/*
 * Finds stretches of low RAM that copy part of the boot image and writes a relocation entry for
 * each. The image is indexed by hashed 16-byte blocks at word offsets; RAM is then walked word by
 * word, and each hit is extended to the longest match. Matches that are short, already configured,
 * or simply IP.BIN at its boot place are passed over.
 */
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "app/report/report_text.h"
#include "app/report/suggestions.h"

namespace {

constexpr std::size_t block_bytes = 16;
constexpr std::size_t min_copy = 48;             // shorter matches are chance
constexpr std::uint32_t scan_limit = 0x10000;    // low RAM the scan covers at most
constexpr std::uint32_t ip_bin_offset = 0x8000;  // where the BIOS boot puts IP.BIN
constexpr std::uint32_t ram_base = 0x8C000000;   // the alias RAM addresses are written in

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Selects candidates only; every candidate is confirmed byte by byte.
std::uint64_t block_key(const std::uint8_t* p) {
    return (load64(p) * 0x9E3779B97F4A7C15ull) ^ (load64(p + 8) + 0x632BE59BD9B4E019ull);
}

bool one_repeated_word(const std::uint8_t* p) {
    const std::uint32_t w = load32(p);
    return load32(p + 4) == w && load32(p + 8) == w && load32(p + 12) == w;
}

using BlockIndex = std::unordered_map<std::uint64_t, std::vector<std::uint32_t>>;

BlockIndex index_image(std::span<const std::uint8_t> image) {
    BlockIndex index;
    for (std::size_t i = 0; i + block_bytes <= image.size(); i += 4) {
        const std::uint8_t* p = image.data() + i;
        // Fill such as zeros would gather a huge number of offsets under one key, and each would
        // be compared for every filled RAM block.
        if (one_repeated_word(p)) continue;
        index[block_key(p)].push_back(static_cast<std::uint32_t>(i));
    }
    return index;
}

std::size_t common_prefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t n = 0;
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

bool configured(std::uint32_t address, std::span<const Relocation> relocations) {
    return std::any_of(relocations.begin(), relocations.end(), [address](const Relocation& r) {
        // Subtracting after the first test avoids the overflow that dest + size could have near
        // the top of the address range.
        return address >= r.dest && address - r.dest < r.size;
    });
}

}  // namespace

std::string suggest_relocations(const std::uint8_t* ram, std::span<const std::uint8_t> image,
                                std::uint32_t link_address, std::uint32_t load_address,
                                std::span<const std::uint8_t> ip_bin,
                                std::span<const Relocation> relocations) {
    std::string out;
    // Stops the scan below the loaded image, which would otherwise match itself: a load address of
    // 0x8C008000 gives 0x8000.
    const std::uint32_t limit = std::min(load_address & 0xFFFFFF, scan_limit);
    if (limit < block_bytes || image.size() < block_bytes) return out;
    const BlockIndex index = index_image(image);

    std::uint32_t b = 0;
    while (b + block_bytes <= limit) {
        std::size_t len = 0;
        std::size_t f = 0;
        if (auto it = index.find(block_key(ram + b)); it != index.end()) {
            for (std::uint32_t i : it->second) {
                const std::size_t n = common_prefix(
                    ram + b, image.data() + i, std::min<std::size_t>(image.size() - i, limit - b));
                // Offsets were indexed in ascending order, so on a tie the lowest one stays.
                if (n > len) {
                    len = n;
                    f = i;
                }
            }
        }
        // The tests run in this order so that neither the subtraction can wrap nor memcmp read
        // past the end of ip_bin.
        const bool at_boot = b >= ip_bin_offset && len > 0 &&
                             b + len <= ip_bin_offset + ip_bin.size() &&
                             std::memcmp(ram + b, ip_bin.data() + (b - ip_bin_offset), len) == 0;
        const std::uint32_t a = ram_base + b;
        if (at_boot || len < min_copy || configured(a, relocations)) {
            b += 4;
            continue;
        }
        const auto source = static_cast<std::uint32_t>(link_address + f);
        append_format(out,
                      "  [[relocations]]  # RAM 0x%08x reproduces image 0x%08x for %zu bytes\n"
                      "  source = 0x%08X\n  size = 0x%zX\n  dest = 0x%08X\n",
                      a, source, len, source, (len + 3) & ~std::size_t{3}, a);
        // The printed size is rounded up to whole words but the step is rounded down, keeping b
        // word-aligned: a match of 50 bytes prints 0x34 and advances 48.
        b += static_cast<std::uint32_t>(len & ~std::size_t{3});
    }
    return out;
}
