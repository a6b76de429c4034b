#include <algorithm>
#include <vector>

#include "app/report/report_text.h"
#include "app/report/suggestions.h"

namespace {

// Clears the region bits and main RAM's area bits, so the P0-P3 aliases of a RAM byte give one
// value.
constexpr std::uint32_t alias_mask = 0x13FFFFFF;
constexpr std::uint32_t ram_area = 0x0C000000;

struct Target {
    std::uint32_t link_space = 0;  // the 0x0C000000 alias
    std::uint64_t count = 0;
};

}  // namespace

std::string suggest_call_targets(const korvid::System& system, std::uint32_t link_address,
                                 std::uint64_t image_size, std::span<const std::uint32_t> extra) {
    // The link address is brought into the same alias as the targets, so an image linked
    // at a cached address still contains the targets it holds.
    const std::uint64_t image_lo = (link_address & alias_mask) + ram_area;
    const std::uint64_t image_hi = image_lo + image_size;
    std::vector<Target> kept;
    for (const korvid::mem::FaultLog::Record& r : system.untranslated_targets.entries()) {
        const std::uint32_t c = r.address & alias_mask;
        const std::uint32_t t = c + ram_area;
        if (t < image_lo || t >= image_hi) continue;
        const bool listed = std::any_of(extra.begin(), extra.end(),
                                        [c](std::uint32_t e) { return (e & alias_mask) == c; });
        if (!listed) kept.push_back({t, r.count});
    }
    if (kept.empty()) return {};
    std::sort(kept.begin(), kept.end(), [](const Target& a, const Target& b) {
        return a.link_space != b.link_space ? a.link_space < b.link_space : a.count < b.count;
    });

    std::string out =
        "# Call targets this run reached that the translator had not found. Paste into the "
        "game's\n"
        "# TOML, rebuild, and run again: each one seeds discovery, which usually finds more "
        "than\n"
        "# the one function. Addresses are in link space, which is what [functions] expects.\n"
        "[functions]\n";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto address =
            static_cast<std::uint32_t>(link_address + (kept[i].link_space - image_lo));
        append_format(out, "%s0x%08X%s  # called %llu time%s\n", i == 0 ? "extra = [" : "         ",
                      address, i + 1 == kept.size() ? "]" : ",",
                      static_cast<unsigned long long>(kept[i].count),
                      kept[i].count == 1 ? "" : "s");
    }
    return out;
}
