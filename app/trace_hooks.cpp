/*
 * Turns guest state into trace text. Writes are formatted at once with the pc and pr of the
 * moment, while CPU samples collect in a vector through an event that re-arms itself, and the two
 * sample writers later format that vector.
 */
#include "app/trace_hooks.h"

#include <algorithm>
#include <cstring>

#include "console/core/system.h"
#include "guest/runtime/env.h"

namespace {

constexpr uint32_t kPhysicalMask = 0x1FFFFFFF;
constexpr size_t kFirstSamples = 40;
constexpr size_t kLastSamples = 24;

void print_sample(std::FILE* out, const CpuSample& s) {
    std::fprintf(out, "  %12llu pc %08x r15 %08x r10 %08x sr %08x pr %08x\n",
                 static_cast<unsigned long long>(s.cycles), s.pc, s.r15, s.r10, s.sr, s.pr);
}

}  // namespace

void log_write(OutputFile& file, const korvid::System& system, uint64_t index, uint32_t address,
               uint64_t value, uint32_t size) {
    file.print("%llu %08x %u %016llx pc %08x pr %08x\n", static_cast<unsigned long long>(index),
               address, size, static_cast<unsigned long long>(value), system.ctx.pc, system.ctx.pr);
}

void report_watched_write(const korvid::System& system, uint32_t address, uint32_t value,
                          uint32_t size) {
    const korvid::sh4::GuestContext& ctx = system.ctx;
    std::fprintf(stderr,
                 "watch: write%u 0x%08x = 0x%08x at pc 0x%08x pr 0x%08x r15 0x%08x frame %llu\n",
                 size * 8, address, value, ctx.pc, ctx.pr, ctx.r[15],
                 static_cast<unsigned long long>(system.spg.frame_count));
}

void sample_cpu(CpuSampler& sampler, korvid::System& system, uint64_t now) {
    const korvid::sh4::GuestContext& ctx = system.ctx;
    CpuSample s;
    s.cycles = now;
    s.pc = ctx.pc;
    s.r15 = ctx.r[15];
    s.r10 = ctx.r[10];
    // The T bit lives in ctx.t, apart from ctx.sr, so it is merged into bit 0 here: sr 0x400000F0
    // with t 1 is recorded as 0x400000F1.
    s.sr = (ctx.sr & ~1u) | (ctx.t & 1u);
    s.pr = ctx.pr;
    sampler.samples->push_back(s);
    // An event fires once per scheduling, so without this call sampling would end after one
    // sample.
    system.scheduler.schedule(sampler.event, sampler.period);
}

void parse_watch_range(const char* text, uint32_t& lo, uint32_t& hi) {
    const char* end = nullptr;
    // The mask drops the top three address bits, so 0x8C001000 and 0xAC001000 both give
    // 0x0C001000.
    lo = static_cast<uint32_t>(korvid::parse_number(text, &end)) & kPhysicalMask;
    const char* colon = std::strchr(text, ':');
    const uint32_t length = colon ? static_cast<uint32_t>(korvid::parse_number(colon + 1)) : 4;
    // hi is the first address after the range: lo 0x0C001000 with length 4 gives 0x0C001004.
    hi = lo + length;
}

void write_sample_file(OutputFile& file, const std::vector<CpuSample>& samples) {
    for (const CpuSample& s : samples) {
        file.print("%llu %08x %08x %08x %08x %08x\n", static_cast<unsigned long long>(s.cycles),
                   s.pc, s.r15, s.r10, s.sr, s.pr);
    }
}

void print_samples(std::FILE* out, const std::vector<CpuSample>& samples) {
    if (samples.empty()) return;
    std::fputs("samples (first 40):\n", out);
    for (size_t i = 0; i < samples.size() && i < kFirstSamples; ++i) print_sample(out, samples[i]);
    // The minimum keeps the start index below from wrapping on short lists. The two parts may
    // overlap: 50 samples print as 0 to 39, then 26 to 49.
    const size_t last = std::min(kLastSamples, samples.size());
    std::fprintf(out, "samples (last %zu):\n", last);
    for (size_t i = samples.size() - last; i < samples.size(); ++i) print_sample(out, samples[i]);
}
