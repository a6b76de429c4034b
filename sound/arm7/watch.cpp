/*
 * Turns the watch variable's text into an address and a count, keeps one process-wide copy, and
 * prints the register line. That copy is handed out by reference so the run loop can count it down
 * in place.
 */
#include "sound/arm7/watch.h"

#include <cstdlib>

#include "sound/arm7/arm7.h"

namespace korvid::aica {

Arm7Watch parse_arm7_watch(const char* text) {
    Arm7Watch watch;
    if (!text) return watch;
    // Base 0 accepts hex, octal or decimal and stops at the comma: "0x1a0,3" gives address 0x1A0,
    // count 3.
    watch.address = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0));
    watch.count = 8;
    for (const char* p = text; *p; ++p) {
        if (*p == ',') {
            watch.count = static_cast<int>(std::strtol(p + 1, nullptr, 10));
            break;
        }
    }
    return watch;
}

Arm7Watch& read_arm7_watch() {
    static Arm7Watch watch = parse_arm7_watch(std::getenv("KORVID_ARM7_WATCH"));
    return watch;
}

void write_arm7_watch_line(std::FILE* out, const Arm7& core, std::uint32_t address) {
    std::fprintf(out, "arm7 @%08x:", address);
    for (int i = 0; i < 15; ++i) std::fprintf(out, " r%d=%08x", i, core.r[i]);
    std::fprintf(out, " mode=%02x\n", core.mode);
}

}  // namespace korvid::aica
