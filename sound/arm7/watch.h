// KORVID_ARM7_WATCH=ADDRESS[,COUNT]: prints the core's registers the first COUNT times (8 by
// default) it is about to run the instruction at ADDRESS.
#pragma once

#include <cstdint>
#include <cstdio>

namespace korvid::aica {

struct Arm7Watch {
    std::uint32_t address = 0xFFFFFFFF;  // never a fetch address: pc stays word-aligned
    int count = 0;
};

// The settings a value of KORVID_ARM7_WATCH gives; null means the variable is not set.
Arm7Watch parse_arm7_watch(const char* text);

// The process-wide settings, read from the environment on first use.
Arm7Watch& read_arm7_watch();

class Arm7;
// One watch line: the address, r0-r14 and the mode.
void write_arm7_watch_line(std::FILE* out, const Arm7& core, std::uint32_t address);

}  // namespace korvid::aica
