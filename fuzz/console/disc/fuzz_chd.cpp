// CHD files: the container, its map, metadata and codecs, read through the disc reader.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/disc/chd_file.h"
#include "console/disc/disc.h"

namespace fs = std::filesystem;

// Puts the input in a temporary file, as the readers take a path, then reads it both as a bare
// container and as a disc. The process id in the name keeps parallel fuzzing processes apart.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path path =
        fs::temp_directory_path() / ("korvid-fuzz-" + std::to_string(getpid()) + ".chd");
    {
        // The inner scope closes the stream, so the bytes are in the file before it is opened for
        // reading.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::unique_ptr<korvid::gdrom::chd::File> file;
    if (korvid::gdrom::chd::File::open(path.string(), file) == korvid::gdrom::chd::Error::none) {
        std::vector<uint8_t> hunk(file->header().hunk_bytes);
        // The count comes from the input, so the cap bounds the work.
        for (uint32_t h = 0; h < file->header().hunk_count && h < 16; ++h) {
            file->read_hunk(h, hunk.data());
        }
    }
    std::string error;
    auto disc = korvid::gdrom::open_disc(path, error);
    if (!disc) return 0;
    uint8_t sector[2352];
    int reads = 0;
    for (const auto& t : disc->tracks) {
        // Offsets go 0, 1, 3, 7, 15 and so on, reaching far into a long track in few reads. The
        // limit of 64 is shared by all tracks.
        for (uint32_t i = 0; i < t.count && reads < 64; i += 1 + i, ++reads) {
            disc->read_sector(t.start + i, sector);
        }
    }
    return 0;
}
