// What one guest access costs through the memory object on a console mapped as the run harness
// maps it: device registers (each with the scheduler catch-up before it) and a RAM word; and the
// real-time factor of a guest that waits for every field by polling a register, run by the
// interpreter on that console.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/support/guest_image.h"
#include "console/core/register_stubs.h"
#include "console/core/serial_capture.h"
#include "console/core/system.h"
#include "guest/runtime/runtime.h"

namespace {

constexpr std::uint32_t tcnt0 = 0xFFD8000C;
constexpr std::uint32_t tcr0 = 0xFFD80010;
constexpr std::uint32_t tstr = 0xFFD80004;
constexpr std::uint32_t spg_status = 0xA05F810C;
constexpr std::uint32_t scftdr2 = 0xFFE8000C;
constexpr std::uint32_t ram_word = 0x8C001000;
// Guest cycles between two accesses of a polling loop.
constexpr std::uint64_t cycles_per_access = 8;

// A System with every region the run harness maps, in its order; register blocks that live in
// other libraries are stood in for by plain register files of the same extent.
class MappedConsole {
public:
    MappedConsole() {
        korvid::mem::DcMemory& m = system.memory;
        m.map(0x005F8000, 0x005FA000, stub(0x005F8000, 0x2000));   // PowerVR registers
        m.map(0x10000000, 0x12000000, &null);                      // TA FIFO and texture paths
        m.map_p4(0xFFA00000, 0xFFA00044, stub(0xFFA00000, 0x44));  // DMA controller
        m.map(0x005F6800, 0x005F6900, stub(0x005F6800, 0x100));    // system block
        m.map(0x005F6940, 0x005F6960, stub(0x005F6940, 0x20));
        m.map(0x005F7400, 0x005F7500, stub(0x005F7400, 0x100));  // G1 interface
        m.map(0x005F7800, 0x005F7900, stub(0x005F7800, 0x100));  // G2 DMA
        m.map(0x005F7C00, 0x005F7D00, stub(0x005F7C00, 0x100));
        m.map_p4(0xF0000000, 0xF8000000, &null);
        m.map_p4(0xFF800000, 0xFF800050, stub(0xFF800000, 0x50));
        m.map_p4(0xFF200000, 0xFF200024, stub(0xFF200000, 0x24));
        m.map_p4(0xFFC00000, 0xFFC00010, stub(0xFFC00000, 0x10));
        m.map_p4(0xFFC80000, 0xFFC80040, stub(0xFFC80000, 0x40));
        m.map_p4(0xFFE80000, 0xFFE80028, &serial);
        m.map(0x005F6C00, 0x005F6D00, stub(0x005F6C00, 0x100));  // Maple bus
        system.install();
    }

    korvid::System system;
    korvid::mem::SerialCapture serial;

private:
    korvid::mem::RegisterFile* stub(std::uint32_t base, std::uint32_t size) {
        stubs_.push_back(std::make_unique<korvid::mem::RegisterFile>(base, size));
        return stubs_.back().get();
    }

    korvid::mem::NullRegion null;
    std::vector<std::unique_ptr<korvid::mem::RegisterFile>> stubs_;
};

// Building the console: its memories must come zeroed without a pass over them. Registered
// first, so that its first construction is the process's first, which pays for fresh pages.
void BM_SystemConstruction(benchmark::State& state) {
    static double first_us = -1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto system = std::make_unique<korvid::System>();
        benchmark::DoNotOptimize(system->memory.main_ram);
        if (first_us < 0) {
            first_us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count();
        }
    }
    state.counters["first_us"] = first_us;
}
BENCHMARK(BM_SystemConstruction)->Unit(benchmark::kMicrosecond);

void report_per_access(benchmark::State& state) {
    state.counters["ns_per_access"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The guest polls a register while its clock moves on: the running timer 0, or SPG_STATUS while
// it waits for vertical blank.
void BM_RegisterReadClockAdvancing(benchmark::State& state, std::uint32_t address) {
    MappedConsole c;
    korvid::Memory& mem = c.system.memory;
    mem.write16(tcr0, 0);  // 16 cycles a count
    mem.write8(tstr, 1);
    for (auto _ : state) {
        c.system.ctx.cycles += cycles_per_access;
        benchmark::DoNotOptimize(mem.read32(address));
    }
    report_per_access(state);
}
BENCHMARK_CAPTURE(BM_RegisterReadClockAdvancing, TCNT0, tcnt0);
BENCHMARK_CAPTURE(BM_RegisterReadClockAdvancing, SPG_STATUS, spg_status);

// The guest prints through the serial port, whose region is the last one of the P4 list.
void BM_SerialPortWrite(benchmark::State& state) {
    MappedConsole c;
    korvid::Memory& mem = c.system.memory;
    std::uint64_t n = 0;
    for (auto _ : state) {
        c.system.ctx.cycles += cycles_per_access;
        mem.write8(scftdr2, 'A');
        if (++n % 4096 == 0) c.serial.clear();
    }
    report_per_access(state);
}
BENCHMARK(BM_SerialPortWrite);

// A RAM word through the virtual read, the path of devices and of code without the direct path.
void BM_RamWordThroughTheMemoryObject(benchmark::State& state) {
    MappedConsole c;
    korvid::Memory& mem = c.system.memory;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mem.read32(ram_word));
    }
    report_per_access(state);
}
BENCHMARK(BM_RamWordThroughTheMemoryObject);

// The polling guest waits for ten fields a run and prints a line of eleven bytes after each; the
// factor is guest seconds per host second (1 is the console's own speed).
void BM_BusyPollingGuest(benchmark::State& state) {
    constexpr std::uint32_t load_address = 0x8C010000;
    constexpr std::uint32_t return_address = 0x8C000100;
    constexpr std::uint32_t stack_top = 0x8C00F000;
    constexpr std::uint32_t fields_per_run = 10;
    const std::vector<char> image = korvid::bench::read_guest_image(state, "console_core_busy_poll");
    if (image.empty()) return;
    MappedConsole c;
    korvid::System& system = c.system;
    std::copy(image.begin(), image.end(), system.memory.main_ram + (load_address & 0xFFFFFF));
    korvid::sh4::GuestContext& ctx = system.ctx;
    const std::uint64_t start = ctx.cycles;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        ctx.r[4] = fields_per_run;
        ctx.r[15] = stack_top;
        ctx.pr = return_address;
        korvid::sh4::run_guest(ctx, system.memory, load_address);
        bytes += ctx.r[0];
        c.serial.clear();
    }
    const double guest_seconds =
        static_cast<double>(ctx.cycles - start) / korvid::sh4::cycles_per_second;
    state.counters["real_time_factor"] =
        benchmark::Counter(guest_seconds, benchmark::Counter::kIsRate);
    state.counters["serial_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BusyPollingGuest)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
