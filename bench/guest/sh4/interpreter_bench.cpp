// Guest instructions per second of the interpreter on a compute-bound program (CRC-32 and an
// insertion sort) in plain RAM, the path untranslated game code takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/guest_image.h"
#include "guest/runtime/context.h"
#include "guest/runtime/memory.h"
#include "guest/runtime/runtime.h"
#include "guest/sh4/interpreter.h"

namespace {

constexpr std::uint32_t link_address = 0x8C010000;

// 16 MB of RAM reached directly; nothing else is mapped.
class BenchMemory : public korvid::Memory {
public:
    // The vector is sized once and never resized, so ram stays valid for the life of the object.
    BenchMemory() : storage_(16 * 1024 * 1024) {
        ram = storage_.data();
        fast_writes = true;
    }
    std::uint32_t read8(std::uint32_t) override { return 0; }
    std::uint32_t read16(std::uint32_t) override { return 0; }
    std::uint32_t read32(std::uint32_t) override { return 0; }
    std::uint64_t read64(std::uint32_t) override { return 0; }
    void write8(std::uint32_t, std::uint32_t) override {}
    void write16(std::uint32_t, std::uint32_t) override {}
    void write32(std::uint32_t, std::uint32_t) override {}
    void write64(std::uint32_t, std::uint64_t) override {}
    void sq_write(std::uint32_t, std::uint32_t) override {}
    void prefetch(std::uint32_t) override {}

private:
    std::vector<std::uint8_t> storage_;
};

void BM_InterpretCompute(benchmark::State& state) {
    const std::vector<char> image = korvid::bench::read_guest_image(state, "sh4_bench_compute");
    // Without an image there is nothing to run, so the function leaves before the timed loop.
    if (image.empty()) return;
    BenchMemory mem;
    // The mask turns the guest address into a RAM offset: 0x8C010000 & 0xFFFFFF = 0x010000, so the
    // image starts 64 KB in and must fit in the rest of the 16 MB.
    std::copy(image.begin(), image.end(), mem.ram + (link_address & 0xFFFFFF));

    korvid::sh4::GuestContext ctx{};
    ctx.pc = link_address;
    // The stack pointer starts 256 bytes below the end of the 16 MB and grows down, away from the
    // program.
    ctx.r[15] = 0x8CFFFF00;
    ctx.sr = 0x700000F0;
    // The largest 64-bit value, so the deadline does not cut a chunk short.
    ctx.deadline = ~std::uint64_t{0};
    korvid::sh4::set_fpscr(ctx, 0x00080000);
    korvid::sh4::InterpretLimits limits;
    korvid::sh4::InterpretStats stats;
    const std::uint64_t chunk = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        // The limit is set from the running total, not from zero: with 10,000,000 already counted,
        // the next limit is 20,000,000.
        limits.max_instructions = stats.instructions + chunk;
        const int how = korvid::sh4::interpret(ctx, mem, 0xFFFFFFFF, limits, &stats);
        // The guest program loops forever, so any result other than reaching the limit means that
        // it went wrong.
        if (how != korvid::sh4::interpret_limit) state.SkipWithError("the program stopped");
    }
    // Uses the instructions actually counted, not iterations times chunk.
    state.SetItemsProcessed(static_cast<std::int64_t>(stats.instructions));
    state.counters["guest_ips"] =
        benchmark::Counter(static_cast<double>(stats.instructions), benchmark::Counter::kIsRate);
    korvid::sh4::set_fpscr(ctx, 0);
}
BENCHMARK(BM_InterpretCompute)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
