#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvid {
class System;
}
namespace korvid::pvr {
class Core;
}

// What the display-list capture keeps between renders, and the options it was given.
struct TaCapture {
    uint64_t render = 0;        // renders seen, counted from 1
    bool vram_written = false;  // the video-memory snapshot was taken
    bool done = false;          // nothing more is captured this run
    uint64_t frame = 0;         // --dump-ta-frame, 0 when not given
    uint64_t at_frame = 0;      // --dump-ta-at-frame, 0 when not given
    uint32_t count = 1;         // --dump-ta-count
    std::string path;           // --dump-ta
    std::string vram_path;      // --dump-vram, empty when not given
    korvid::System* system = nullptr;
    korvid::pvr::Core* pvr = nullptr;
};

// The PowerVR core's render hook: writes the TA words of the chosen renders to files.
void capture_ta_list(TaCapture& state, const std::vector<uint32_t>& words);

// Writes the 8 MB of video memory to path and the 2048 PowerVR register words to regs_path; a
// file that cannot be written is named on standard error. Returns whether the video-memory file
// was written.
bool write_vram_files(const std::string& path, const std::string& regs_path, const uint8_t* vram,
                      const uint32_t* regs);
