// An idle guest waiting for VBlank, run on the System by the interpreter: how many guest
// seconds pass per host second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/core/system.h"

namespace {

constexpr std::uint32_t load_address = 0x8C010000;
constexpr std::uint32_t return_address = 0x8C000100;
constexpr std::uint32_t mode_sleep = 2;
constexpr std::uint32_t fields_per_run = 10;

// A file that cannot be opened yields an empty vector, which idle_guest reports as a skipped
// benchmark.
std::vector<std::uint8_t> read_program() {
    std::string path = std::string(KORVID_GUEST_DIR) + "/console_core_idle.bin";
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

// mode 0 spins on the interrupt count, mode_sleep waits with SLEEP between checks.
void idle_guest(benchmark::State& state, std::uint32_t mode) {
    std::vector<std::uint8_t> image = read_program();
    if (image.empty()) {
        state.SkipWithError("guest program missing");
        return;
    }
    korvid::System system;
    // The mask turns the load address into an offset in main RAM: 0x8C010000 becomes 0x10000.
    std::copy(image.begin(), image.end(), system.memory.main_ram + (load_address & 0xFFFFFF));
    system.install();
    korvid::sh4::GuestContext& ctx = system.ctx;
    // The system is built once and its clock runs on through all iterations, so the guest time is
    // the difference from this start.
    std::uint64_t start = ctx.cycles;
    std::uint64_t runs = 0;
    for (auto _ : state) {
        // The arguments and the return address are set again for each run, because the guest
        // program may have changed these registers in the run before.
        ctx.r[4] = mode;
        ctx.r[5] = fields_per_run;
        ctx.pr = return_address;
        korvid::sh4::run_guest(ctx, system.memory, load_address);
        ++runs;
    }
    // The rate counter divides the guest seconds by the elapsed time, which is wall time because
    // of UseRealTime below: 20 guest seconds in 4 host seconds give 5.
    double guest_seconds = static_cast<double>(ctx.cycles - start) / korvid::sh4::cycles_per_second;
    state.counters["guest_s_per_host_s"] =
        benchmark::Counter(guest_seconds, benchmark::Counter::kIsRate);
    state.counters["fields"] = static_cast<double>(runs * fields_per_run);
}

void BM_IdleSpinUntilVBlank(benchmark::State& state) {
    idle_guest(state, 0);
}
void BM_IdleSleepUntilVBlank(benchmark::State& state) {
    idle_guest(state, mode_sleep);
}

BENCHMARK(BM_IdleSpinUntilVBlank)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleSleepUntilVBlank)->UseRealTime()->Unit(benchmark::kMillisecond);

// A budget check with nothing due: the cost translated code pays at every deadline.
void BM_BudgetCheckNothingDue(benchmark::State& state) {
    korvid::System system;
    korvid::sh4::GuestContext& ctx = system.ctx;
    for (auto _ : state) {
        // Moves the guest clock by one cycle per pass, so that successive checks do not all see
        // the same time.
        ctx.cycles += 1;
        system.budget_exhausted(ctx, system.memory);
        benchmark::DoNotOptimize(ctx.deadline);
        if (ctx.cycles > 10'000'000) ctx.cycles = system.scheduler.now;
    }
}
BENCHMARK(BM_BudgetCheckNothingDue);

}  // namespace

BENCHMARK_MAIN();
