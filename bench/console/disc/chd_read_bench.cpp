// Every sector of the CD image through our CHD reader, and chdman extractcd of the same file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/disc/disc.h"

namespace {

namespace fs = std::filesystem;

const fs::path dir = KORVID_DISC_BENCH_DIR;

uint64_t image_bytes(korvid::gdrom::Disc& disc) {
    uint64_t bytes = 0;
    for (const auto& t : disc.tracks) bytes += uint64_t(t.count) * t.sector_size;
    return bytes;
}

void read_every_sector(benchmark::State& state, const std::string& name) {
    std::string error;
    auto disc = korvid::gdrom::open_disc(dir / (name + ".chd"), error);
    if (!disc) {
        state.SkipWithError(error.c_str());
        return;
    }
    uint8_t sector[2352];
    for (auto _ : state) {
        // A fresh reader per pass so that no hunk stays cached from the pass before.
        disc = korvid::gdrom::open_disc(dir / (name + ".chd"), error);
        for (const auto& t : disc->tracks) {
            for (uint32_t i = 0; i < t.count; ++i) {
                if (!disc->read_sector(t.start + i, sector)) {
                    state.SkipWithError("read failed");
                    return;
                }
            }
        }
        benchmark::DoNotOptimize(sector);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image_bytes(*disc)));
}

void chdman_extractcd(benchmark::State& state, const std::string& name) {
    std::string error;
    auto disc = korvid::gdrom::open_disc(dir / (name + ".chd"), error);
    if (!disc) {
        state.SkipWithError(error.c_str());
        return;
    }
    const fs::path out = dir / ("extract-" + name);
    const std::string command = "chdman extractcd -i '" + (dir / (name + ".chd")).string() +
                                "' -o '" + out.string() + ".cue' -ob '" + out.string() +
                                ".bin' -f > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("chdman extractcd failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image_bytes(*disc)));
    fs::remove(out.string() + ".cue");
    fs::remove(out.string() + ".bin");
}

void register_all() {
    for (const char* name : {"cd", "none", "zl", "lz", "fl", "big"}) {
        benchmark::RegisterBenchmark((std::string("ChdRead/") + name).c_str(), read_every_sector,
                                     std::string(name))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("ChdmanExtractcd/") + name).c_str(),
                                     chdman_extractcd, std::string(name))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

const int registered = (register_all(), 0);

}  // namespace
BENCHMARK_MAIN();
