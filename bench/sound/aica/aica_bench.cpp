// One guest second of the sound processor (44,101 sample ticks) with its ARM7 running a driver
// loop: all 64 channels looping PCM and ADPCM through their filters with a full 128-step effect
// program, and a light case of 16 channels without one. The figure is the real-time factor:
// guest seconds mixed per host second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/core/system.h"
#include "sound/aica/aica.h"

namespace {

constexpr std::uint32_t kTicksPerGuestSecond = 44101;
constexpr std::uint32_t kBase = 0x00700000;

struct Rig {
    explicit Rig(std::uint32_t channels, bool dsp) {
        load_driver();
        fill_samples();
        w(0x2800, 15);
        for (std::uint32_t ch = 0; ch < channels; ++ch) set_channel(ch);
        if (dsp) load_program();
        for (std::uint32_t ch = 0; ch < channels; ++ch) {
            w(0x80 * ch, reg(0x80 * ch) | 0xC000);
        }
        w(0x2C00, 0);  // release the ARM7
        aica.sample_sink = [this](std::int16_t l, std::int16_t r) { sum += l + r; };
    }

    void w(std::uint32_t off, std::uint32_t v) { aica.write(kBase + off, v, 2); }
    std::uint32_t reg(std::uint32_t off) const {
        return aica.registers[off] | std::uint32_t{aica.registers[off + 1]} << 8;
    }

    void load_driver() {
        std::ifstream in(std::string(KORVID_GUEST_DIR) + "/bench_sound_driver.bin",
                         std::ios::binary);
        const std::vector<char> image((std::istreambuf_iterator<char>(in)), {});
        if (image.empty()) std::fprintf(stderr, "bench_sound_driver.bin is missing\n");
        std::memcpy(system.memory.sound_ram, image.data(), image.size());
    }

    void fill_samples() {
        std::uint32_t x = 1;
        for (std::uint32_t i = 0x20000; i < 0x100000; ++i) {
            x = x * 1103515245u + 12345u;
            system.memory.sound_ram[i] = static_cast<std::uint8_t>(x >> 24);
        }
    }

    // Four kinds in turn, each looping over its own 16 KB with its own pitch, send and filter.
    void set_channel(std::uint32_t ch) {
        const std::uint32_t b = 0x80 * ch;
        const std::uint32_t kind = ch & 3;
        const std::uint32_t start = 0x20000 + 0x4000 * ch;
        w(b + 0x00, 0x200 | kind << 7 | start >> 16);
        w(b + 0x04, start & 0xFFFF);
        w(b + 0x08, 100 + ch);
        w(b + 0x0C, 0x3000 + 7 * ch);
        w(b + 0x10, 31);
        w(b + 0x14, 15 << 10 | 31);
        w(b + 0x18, ((ch & 1) ? 15u << 11 : 0u) | ((ch * 37) & 0x3FF));  // octave 0 or -1
        w(b + 0x1C, (ch & 1) ? (20 << 10 | 2 << 8 | 3 << 5 | 2 << 3 | 3) : 0);
        w(b + 0x20, 12 << 4 | (ch & 15));
        w(b + 0x24, 12 << 8 | (ch & 0x1F));
        w(b + 0x28, 24 << 8 | 8);  // TL 24, filter on, Q 8
        for (std::uint32_t i = 0; i < 5; ++i) w(b + 0x2C + 4 * i, 0x0800 + 0x100 * i + ch);
        w(b + 0x40, 20 << 8 | 10);
        w(b + 0x44, 8 << 8 | 12);
    }

    // Every step does work: inputs from MIXS and MEMS through coefficients into TEMP, ring reads
    // and writes on the odd steps, and the 16 effect outputs.
    void load_program() {
        w(0x2804, 0x0040 | 1 << 13);  // ring at 0x20000, 16K words
        for (std::uint32_t k = 0; k < 64; ++k) w(0x3200 + 4 * k, (k * 263) & 0x3FFF);
        for (std::uint32_t i = 0; i < 128; ++i) {
            const std::uint32_t w0 = ((i * 3) & 0x7F) << 9 | 1 << 8 | (i & 0x7F) << 1;
            const std::uint32_t w1 =
                1u << 15 | 1u << 13 | (i % 48) << 7 | ((i & 3) == 1 ? 1u << 6 | (i & 31) << 1 : 0);
            std::uint32_t w2 = (i & 1) ? ((i & 2) ? 1u << 14 : 1u << 13) : 0;
            if ((i & 7) == 7) w2 |= 1u << 12 | ((i >> 3) & 15) << 8;
            w2 |= (i & 2) ? 1u : 0u;  // B from the accumulator
            const std::uint32_t w3 = (i & 63) << 9 | ((i & 4) ? 1u << 8 : 0);
            w(0x3400 + 16 * i, w0);
            w(0x3404 + 16 * i, w1);
            w(0x3408 + 16 * i, w2);
            w(0x340C + 16 * i, w3);
            w(0x3000 + 4 * i, static_cast<std::uint16_t>(((i * 977) & 0x7FFF) - 0x4000));
        }
        for (std::uint32_t n = 0; n < 16; ++n) w(0x2000 + 4 * n, 10 << 8 | n);
    }

    korvid::System system;
    korvid::aica::Aica aica{system.scheduler, system.holly_intc, system.memory};
    std::int64_t sum = 0;
};

void run_guest_second(benchmark::State& state, std::uint32_t channels, bool dsp) {
    Rig rig(channels, dsp);
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kTicksPerGuestSecond; ++i) rig.aica.sample_tick();
        benchmark::DoNotOptimize(rig.sum);
    }
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["voices"] = rig.aica.generator.active_voices();
    state.counters["arm_instructions"] =
        static_cast<double>(rig.aica.arm.instructions) / static_cast<double>(state.iterations());
}

void BM_AicaFull(benchmark::State& state) {
    run_guest_second(state, 64, true);
}
BENCHMARK(BM_AicaFull)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AicaLight(benchmark::State& state) {
    run_guest_second(state, 16, false);
}
BENCHMARK(BM_AicaLight)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
