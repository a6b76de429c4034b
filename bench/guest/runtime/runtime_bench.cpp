// The runtime's hot paths: an exact-start lookup that hits the entry cache, a computed call
// through call_guest, and the direct RAM path of the memory helpers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "guest/translated.h"

namespace {

using korvid::Memory;
using namespace korvid::sh4;

// Reads through the virtual accessors give zero and writes are dropped, so only accesses made
// through the ram pointer see real data.
class RamOnly : public Memory {
public:
    // Both arrays are initialised before the constructor body runs, so the pointers stored there
    // are already valid; resizing bytes later would leave ram dangling.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(16u << 20);
    uint32_t queues[16] = {};
    RamOnly() {
        ram = bytes.data();
        fast_writes = true;
        store_queues = queues;
    }
    uint32_t read8(uint32_t) override { return 0; }
    uint32_t read16(uint32_t) override { return 0; }
    uint32_t read32(uint32_t) override { return 0; }
    uint64_t read64(uint32_t) override { return 0; }
    void write8(uint32_t, uint32_t) override {}
    void write16(uint32_t, uint32_t) override {}
    void write32(uint32_t, uint32_t) override {}
    void write64(uint32_t, uint64_t) override {}
    void sq_write(uint32_t, uint32_t) override {}
    void prefetch(uint32_t) override {}
};

constexpr uint32_t leaf_start = 0x0C7A0000;

void leaf_entry(GuestContext& ctx, Memory&) {
    ctx.cycles += 2;
}

const TranslatedFunction functions[] = {
    {leaf_start, leaf_entry, nullptr, 0, leaf_start + 4, nullptr}};

// The constructor runs during static initialisation, so the table is registered before main starts
// any benchmark.
struct Registration {
    Registration() { register_translated(functions, 1); }
} registration;

void find_entry_cached(benchmark::State& state) {
    RamOnly mem;
    // The address is 0x8C000000 | 0x0C7A0000 = 0x8C7A0000, which differs from the registered start
    // only in its top bit.
    for (auto _ : state) benchmark::DoNotOptimize(find_entry(0x8C000000 | leaf_start, &mem));
}
BENCHMARK(find_entry_cached);

void call_guest_computed(benchmark::State& state) {
    RamOnly mem;
    GuestContext ctx{};
    uint32_t target = 0x8C000000 | leaf_start;
    for (auto _ : state) {
        // Makes the compiler treat target as changed on each pass, so the call cannot be
        // specialised for a constant address.
        benchmark::DoNotOptimize(target);
        call_guest(ctx, mem, target);
    }
    benchmark::DoNotOptimize(ctx.cycles);
}
BENCHMARK(call_guest_computed);

void guest_read_write32_direct(benchmark::State& state) {
    RamOnly mem;
    uint32_t addr = 0x8C001000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(addr);
        // Each pass reads the word the previous pass wrote, which chains the iterations together.
        guest_write32(mem, addr, guest_read32(mem, addr) + 1);
    }
}
BENCHMARK(guest_read_write32_direct);

}  // namespace

BENCHMARK_MAIN();
