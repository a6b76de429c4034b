#pragma once

#include <cstdint>
#include <string>

// Starts sampling the calling thread's host call stacks every interval_us microseconds (at
// least 100) into the profile file at path; does nothing while a profiler runs.
void start_host_profiler(const std::string& path, uint32_t interval_us);

// Stops the sampling and writes the profile file; does nothing when no profiler runs. Call it
// on the thread that started the profiler.
void stop_host_profiler();

// What the running profiler has done so far; zeros when none runs. Any thread may ask.
struct HostProfilerCounts {
    uint64_t samples = 0;  // stacks taken
    uint64_t failed = 0;   // samples the thread did not answer
};
HostProfilerCounts host_profiler_counts();
