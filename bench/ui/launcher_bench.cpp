// The launcher over the test disc's settings, under an X server: the time from the start of the
// launcher (SDL, the window and its renderer, the fonts, the document, the disc check) to its
// first presented frame (target: under 300 ms), and the share of one core an idle launcher
// takes over 10 s (target: under 15 %; its loop waits for events and draws only what changed).
//   cmake --build build --target launcher_bench_run
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/settings/settings_store.h"
#include "ui/launcher/launcher.h"
#include "window/sdl/render.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / "korvid-launcher-bench";
    fs::create_directories(folder);
    const fs::path settings = folder / "settings.ini";
    if (FILE* f = std::fopen(settings.c_str(), "w")) {
        std::fprintf(f, "disc = %s/tests/testdisc/disc/disc.gdi\n", KORVID_BINARY_DIR);
        std::fclose(f);
    }
    lanterix::SettingsStore store;
    store.load(settings);
    lanterix::frontend::LauncherOptions options;
    options.store = &store;
    options.config_path = std::string(KORVID_SOURCE_DIR) + "/tests/testdisc/testdisc.toml";
    options.program_dir = std::string(KORVID_BINARY_DIR) + "/bin";
    options.version = "bench";

    constexpr int kLaunches = 7;
    std::vector<double> first;
    std::string renderer;
    for (int i = 0; i < kLaunches; ++i) {
        const Clock::time_point start = Clock::now();
        lanterix::frontend::Launcher launcher(options);
        std::string error;
        if (!launcher.open(error)) {
            std::fprintf(stderr, "launcher_bench: %s\n", error.c_str());
            return 1;
        }
        while (launcher.frames() == 0) launcher.pass(0);
        first.push_back(ms_since(start));
        renderer = korvid::sdl::renderer_name(launcher.renderer()) +
                   (launcher.render().draws_on_cpu() ? ", drawn on the CPU" : "");
    }
    std::sort(first.begin(), first.end());
    std::printf(
        "launcher_bench: first presented frame %.1f ms (median of %d launches; min %.1f, "
        "max %.1f; target 300 ms) through SDL's %s renderer\n",
        first[first.size() / 2], kLaunches, first.front(), first.back(), renderer.c_str());

    lanterix::frontend::Launcher launcher(options);
    std::string error;
    if (!launcher.open(error)) {
        std::fprintf(stderr, "launcher_bench: %s\n", error.c_str());
        return 1;
    }
    // Settle: the first frames, the background disc check.
    const Clock::time_point settle = Clock::now();
    while (ms_since(settle) < 1000) launcher.pass(16);
    const uint64_t frames = launcher.frames();
    const double cpu = cpu_seconds();
    const Clock::time_point idle = Clock::now();
    uint64_t passes = 0;
    while (ms_since(idle) < 10000) {
        launcher.pass(16);
        ++passes;
    }
    const double wall = ms_since(idle) / 1000.0;
    std::printf(
        "launcher_bench: idle %.1f %% of one core over %.1f s (%llu passes, %llu frames "
        "drawn; target 15 %%)\n",
        100.0 * (cpu_seconds() - cpu) / wall, wall, (unsigned long long)passes,
        (unsigned long long)(launcher.frames() - frames));
    return 0;
}
