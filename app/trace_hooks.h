#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/output_file.h"

namespace korvid {
class System;
}

// One CPU sample of the "sampler" event.
struct CpuSample {
    uint64_t cycles = 0;
    uint32_t pc = 0;
    uint32_t r15 = 0;
    uint32_t r10 = 0;
    uint32_t sr = 0;  // with the T bit in bit 0
    uint32_t pr = 0;
};

// What the sampler event keeps: the sample list owned by main, its index and period.
struct CpuSampler {
    std::vector<CpuSample>* samples = nullptr;
    int32_t event = -1;
    uint64_t period = 0;
};

// The memory's write-log hook: one line per logged store.
void log_write(OutputFile& file, const korvid::System& system, uint64_t index, uint32_t address,
               uint64_t value, uint32_t size);

// The memory's watch hook: one "watch: " line on standard error per watched write.
void report_watched_write(const korvid::System& system, uint32_t address, uint32_t value,
                          uint32_t size);

// The "sampler" event: records the registers, then comes back one period later.
void sample_cpu(CpuSampler& sampler, korvid::System& system, uint64_t now);

// The watched range of KORVID_WATCH_WRITE: "ADDRESS[:LENGTH]", four bytes without a length.
void parse_watch_range(const char* text, uint32_t& lo, uint32_t& hi);

// The --sample-file text, or the first 40 and last 24 samples on out.
void write_sample_file(OutputFile& file, const std::vector<CpuSample>& samples);
void print_samples(std::FILE* out, const std::vector<CpuSample>& samples);
