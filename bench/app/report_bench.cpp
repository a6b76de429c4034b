// The end-of-run report for a 16 MB boot image whose untranslated call target lies in zeroed
// RAM that the image's own zero fill matches for megabytes: how long the report takes, and how
// many plain passes over the image that is (a compare of the image with RAM, timed in the same
// run). The report must appear within a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

#include "tests/report/report_fixture.h"

namespace {

constexpr std::uint32_t kLinkAddress = 0x8C010000;
constexpr std::size_t kImageBytes = 16 * 1024 * 1024;

// zero_bytes of zero fill in the middle of the image's code-like bytes (all of it zero when it
// is the whole image), in RAM as far as RAM reaches; the target is zeroed RAM below the image.
std::unique_ptr<ReportFixture> make_console(std::size_t zero_bytes) {
    auto f = std::make_unique<ReportFixture>(kLinkAddress, kImageBytes);
    const std::size_t zeros_at = (kImageBytes - zero_bytes) / 2;
    std::memset(f->image.data() + zeros_at, 0, zero_bytes);
    const std::size_t offset = kLinkAddress & 0xFFFFFF;
    std::memcpy(f->ram(kLinkAddress), f->image.data(), korvid::mem::main_ram_size - offset);
    f->system.untranslated_targets.record(0x8C000100, 4, false);
    return f;
}

void report_of_16mb_image(benchmark::State& state) {
    const std::unique_ptr<ReportFixture> f = make_console(static_cast<std::size_t>(state.range(0)));

    // The reference: one byte-by-byte compare of the whole image with RAM.
    const auto ref_start = std::chrono::steady_clock::now();
    std::size_t differing = 0;
    const std::uint8_t* ram = f->system.memory.main_ram;
    for (std::size_t i = 0; i < kImageBytes; ++i) differing += f->image[i] != ram[i];
    benchmark::DoNotOptimize(differing);
    const double pass_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - ref_start).count();

    double report_seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string text = f->report("fault", 1.0);
        report_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(text);
    }
    report_seconds /= static_cast<double>(state.iterations());
    state.counters["report_ms"] = report_seconds * 1e3;
    state.counters["one_pass_ms"] = pass_seconds * 1e3;
    state.counters["passes"] = pass_seconds > 0 ? report_seconds / pass_seconds : 0;
    state.counters["within_1s"] = report_seconds < 1.0 ? 1 : 0;
}

}  // namespace

// The zero fill: 1 MB in the middle of the image, and the whole image.
BENCHMARK(report_of_16mb_image)
    ->Arg(1 << 20)
    ->Arg(kImageBytes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
