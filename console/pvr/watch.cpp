/*
 * Reports register writes on stderr when their offset is on a list read from the KORVID_PVR_WATCH
 * environment variable. The list is parsed once, on the first call, so later changes to the
 * variable have no effect.
 */
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/pvr/core.h"
#include "guest/runtime/env.h"

namespace korvid::pvr {

namespace {

constexpr std::uint64_t watch_line_limit = 2000;

// Hexadecimal offsets, each followed by one separator; reading stops at the first non-number.
std::vector<std::uint32_t> parse_watch_list(const char* text) {
    std::vector<std::uint32_t> offsets;
    if (!text) return offsets;
    const char* p = text;
    while (*p) {
        char* end = nullptr;
        unsigned long value = std::strtoul(p, &end, 16);
        // Two separators in a row end the list: "10,,20" yields only 0x10.
        if (end == p) break;
        offsets.push_back(static_cast<std::uint32_t>(value));
        // Checked before the step over the separator, which would otherwise move past the
        // terminator.
        if (*end == '\0') break;
        p = end + 1;
    }
    return offsets;
}

}  // namespace

void watch_register_write(std::uint32_t offset, std::uint32_t value, std::uint32_t size,
                          std::uint64_t renders) {
    static const std::vector<std::uint32_t> watched =
        parse_watch_list(env_text("KORVID_PVR_WATCH"));
    static std::uint64_t printed = 0;
    if (watched.empty() || printed >= watch_line_limit) return;
    for (std::uint32_t w : watched) {
        if (w != offset) continue;
        // One count serves all offsets together.
        ++printed;
        std::fprintf(stderr, "pvr watch: +%03X <- %08X (size %u, renders %llu)\n", offset, value,
                     size, static_cast<unsigned long long>(renders));
        return;
    }
}

}  // namespace korvid::pvr
