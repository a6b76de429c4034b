/*
 * Parses the trace window from the environment on first use and keeps it for the process, then
 * logs register bytes that changed between traced samples by comparing them with a static copy.
 */
#include "sound/aica/probe.h"

#include <array>
#include <cstdlib>

#include "sound/aica/registers.h"

namespace korvid::aica::probe {

namespace {

Window read_window() {
    Window w;
    const char* text = std::getenv("KORVID_AICA_PROBE");
    if (!text || !*text) return w;
    unsigned long long first = 0;
    unsigned long long count = 0;
    char name[260] = "aica_probe.txt";
    // The file name is optional: with two fields read, name keeps its default. Fewer than two
    // leave the probe off.
    if (std::sscanf(text, "%llu,%llu,%259s", &first, &count, name) < 2) return w;
    w.file = std::fopen(name, "w");
    if (!w.file) return w;
    w.on = true;
    w.first = first;
    w.count = count;
    return w;
}

struct Snapshot {
    bool taken = false;
    std::array<std::uint8_t, reg::channel_area_end> bytes{};
};

Snapshot& snapshot() {
    static Snapshot s;
    return s;
}

}  // namespace

const Window& window() {
    static const Window w = read_window();
    return w;
}

// Call only while the window is on, as its file is null otherwise. Offset 0xA4 prints as ch01 +24.
void note_register_changes(const std::uint8_t* registers) {
    Snapshot& s = snapshot();
    if (s.taken) {
        for (std::uint32_t off = 0; off < reg::channel_area_end; ++off) {
            if (registers[off] == s.bytes[off]) continue;
            std::fprintf(window().file, "    changed ch%02u +%02X: %02X -> %02X\n", off >> 7,
                         off & 0x7F, s.bytes[off], registers[off]);
        }
    }
    for (std::uint32_t off = 0; off < reg::channel_area_end; ++off) s.bytes[off] = registers[off];
    s.taken = true;
}

}  // namespace korvid::aica::probe
