// Every sector of the CD image through our CHD reader, beside chdman verify (which decompresses
// every hunk and checks the SHA-1) and chdman extractcd (which writes the sectors out) of the
// same file, timed in the same run; the table's ratios are chdman's time over ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "console/disc/chd_file.h"
#include "console/disc/disc.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path dir = KORVID_DISC_BENCH_DIR;
const char* const images[] = {"cd", "none", "zl", "lz", "fl", "big"};

uint64_t image_bytes(korvid::gdrom::Disc& disc) {
    uint64_t bytes = 0;
    for (const auto& t : disc.tracks) bytes += uint64_t(t.count) * t.sector_size;
    return bytes;
}

// The best wall time of a few runs of a command, or a negative value when it fails.
double best_seconds(const std::string& command) {
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) return -1;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (best < 0 || seconds < best) best = seconds;
    }
    return best;
}

struct Figures {
    double ours = 0, verify = -1, extractcd = -1;  // seconds per pass; -1: not measured
    uint64_t bytes = 0;
};

std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> all;
    return all;
}

// chdman's times for an image, measured once per run.
void measure_chdman(const std::string& name, Figures& f) {
    if (f.extractcd >= 0) return;
    const std::string chd = "'" + (dir / (name + ".chd")).string() + "'";
    const std::string out = (dir / ("extract-" + name)).string();
    // chdman leaves the checksums of an uncompressed file empty and verifies nothing there.
    std::unique_ptr<korvid::gdrom::chd::File> file;
    const bool compressed =
        korvid::gdrom::chd::File::open((dir / (name + ".chd")).string(), file) ==
            korvid::gdrom::chd::Error::none &&
        file->header().compressors[0] != 0;
    if (compressed) f.verify = best_seconds("chdman verify -i " + chd + " > /dev/null 2>&1");
    f.extractcd = best_seconds("chdman extractcd -i " + chd + " -o '" + out + ".cue' -ob '" + out +
                               ".bin' -f > /dev/null 2>&1");
    fs::remove(out + ".cue");
    fs::remove(out + ".bin");
}

void read_every_sector(benchmark::State& state, const std::string& name) {
    std::string error;
    auto disc = korvid::gdrom::open_disc(dir / (name + ".chd"), error);
    if (!disc) {
        state.SkipWithError(error.c_str());
        return;
    }
    uint8_t sector[2352];
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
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
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    Figures& f = figures()[name];
    f.ours = seconds / double(state.iterations());
    f.bytes = image_bytes(*disc);
    measure_chdman(name, f);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
    if (f.verify > 0) state.counters["verify_x"] = f.verify / f.ours;
    if (f.extractcd > 0) state.counters["extractcd_x"] = f.extractcd / f.ours;
}

void print_summary() {
    std::printf(
        "\nCHD reading, ours against chdman on the same file (ratio = chdman's time / "
        "ours):\n");
    std::printf("%-6s %10s %14s %8s %14s %8s\n", "image", "ours ms", "verify ms", "ratio",
                "extractcd ms", "ratio");
    for (const char* name : images) {
        auto it = figures().find(name);
        if (it == figures().end() || it->second.ours <= 0) continue;
        const Figures& f = it->second;
        auto column = [&](double theirs) {
            if (theirs < 0) {
                std::printf(" %14s %8s", "-", "-");
            } else {
                std::printf(" %14.1f %7.2fx", theirs * 1e3, theirs / f.ours);
            }
        };
        std::printf("%-6s %10.1f", name, f.ours * 1e3);
        column(f.verify);
        column(f.extractcd);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (const char* name : images) {
        benchmark::RegisterBenchmark((std::string("ChdRead/") + name).c_str(), read_every_sector,
                                     std::string(name))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}
