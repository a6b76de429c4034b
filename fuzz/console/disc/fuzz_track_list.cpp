// Track lists: byte 0 picks .gdi or .cue, the rest is the list; the folder holds track files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/disc/disc.h"

namespace fs = std::filesystem;

// The folder is made once per process, on the first call; the process id in its name keeps
// parallel fuzzers apart.
static fs::path folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("korvid-fuzz-tracks-" + std::to_string(getpid()));
        fs::create_directories(d);
        std::ofstream(d / "track01.bin", std::ios::binary) << std::string(2352 * 3, 'A');
        // 2 * 2048 + 5 = 4101 bytes, so the file ends in a partial sector, unlike track01.bin with
        // its three whole 2352-byte sectors.
        std::ofstream(d / "Track02.RAW", std::ios::binary) << std::string(2048 * 2 + 5, 'B');
        return d;
    }();
    return dir;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const fs::path list = folder() / ((data[0] & 1) ? "disc.cue" : "disc.gdi");
    {
        // The inner block closes the stream, which flushes the list to disk before open_disc reads
        // it.
        std::ofstream out(list, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    std::string error;
    auto disc = korvid::gdrom::open_disc(list, error);
    if (!disc) return 0;
    uint8_t sector[2352], user[2048];
    for (const auto& t : disc->tracks) {
        // The list can influence t.count, so reading at most four sectors per track bounds the
        // time of one run.
        for (uint32_t i = 0; i < 4 && i < t.count; ++i) {
            disc->read_sector(t.start + i, sector);
            korvid::gdrom::read_user_sector(*disc, t.start + i, user);
        }
    }
    korvid::gdrom::data_track(*disc);
    korvid::gdrom::end_lba(*disc);
    return 0;
}
