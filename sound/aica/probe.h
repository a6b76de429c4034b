#pragma once

#include <cstdint>
#include <cstdio>

// KORVID_AICA_PROBE="first,count[,file]": a text trace of the channel register writes, register
// changes and per-channel output for the samples first .. first + count - 1. Read once, at the
// first probe point of the process; the file ("aica_probe.txt" by default) stays open.
namespace korvid::aica::probe {

struct Window {
    bool on = false;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::FILE* file = nullptr;

    // Sample n (the number mixed before it) is traced.
    bool contains(std::uint64_t n) const { return on && n >= first && n - first < count; }
};

const Window& window();

// "changed" lines for every channel-register byte that differs from the copy taken at the
// previous traced sample, then a new copy; the first traced sample only takes the copy.
void note_register_changes(const std::uint8_t* registers);

}  // namespace korvid::aica::probe
