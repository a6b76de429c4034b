// Flat images of the guest programs built for the benchmarks (name.bin in the guest-program
// folder), loaded at their link address by each benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korvid::bench {

// The image's bytes; empty, with the benchmark marked skipped, when it cannot be read.
inline std::vector<char> read_guest_image(benchmark::State& state, const std::string& name) {
    const std::string path = std::string(KORVID_GUEST_DIR) + "/" + name + ".bin";
    std::ifstream in(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.empty()) state.SkipWithError(("cannot read " + path).c_str());
    return image;
}

}  // namespace korvid::bench
