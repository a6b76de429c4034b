// Sound-CPU instructions per second on a mixed driver-like program, run as the sound
// processor runs it (512 cycles a call) and in long slices.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/guest_image.h"
#include "sound/arm7/arm7.h"

namespace {

using korvid::aica::Arm7;
using korvid::aica::ArmBus;

// Copies the guest image into plain RAM behind a stub bus, points the core at its first byte and
// times batches of ten million guest instructions. The core is set up before the timed loop, so
// each iteration continues the program where the last one stopped.
constexpr std::uint32_t link_address = 0x10000;
constexpr std::uint64_t instructions_per_iteration = 10'000'000;

class BenchBus : public ArmBus {
public:
    BenchBus() : ram(Arm7::sound_ram_size) {}
    std::uint8_t* sound_ram() override { return ram.data(); }
    std::uint32_t arm_read(std::uint32_t, std::uint32_t) override { return 0; }
    void arm_write(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    std::vector<std::uint8_t> ram;
};

void BM_Arm7Mixed(benchmark::State& state) {
    const std::vector<char> image = korvid::bench::read_guest_image(state, "arm7_bench_mixed");
    if (image.empty()) return;
    BenchBus bus;
    std::copy(image.begin(), image.end(), bus.ram.begin() + link_address);
    Arm7 core(bus);
    core.reset();
    core.set_enabled(true);
    core.r[13] = 0x1FFF00;
    core.pc = link_address;

    const auto slice = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        // The core's counter runs on across iterations, so the target is relative to it. It is
        // compared only between slices, so a batch can end past its target.
        const std::uint64_t target = core.instructions + instructions_per_iteration;
        while (core.instructions < target) core.run(slice);
        if (!core.running || core.undefined_count) state.SkipWithError("the program stopped");
    }
    // The rate comes from the core's own count, which includes that overshoot.
    state.counters["arm_ips"] =
        benchmark::Counter(static_cast<double>(core.instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Arm7Mixed)->Arg(512)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
