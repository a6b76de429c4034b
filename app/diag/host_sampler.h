#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/diag/profile_table.h"

namespace korvid::diag {

constexpr uint32_t kProfileMinInterval = 100;

// The host's sampling thread for one profiler; the platform file implements it.
class HostSampler {
public:
    virtual ~HostSampler() = default;
    // Waits for the sampling thread to end after the stop was requested.
    virtual void join() = 0;
};

// The running profiler's state. Only the sampling thread touches the table while it runs.
struct HostProfiler {
    std::string path;
    uint32_t interval_us = 1000;
    ProfileTable table;
    std::chrono::steady_clock::time_point start;
    std::atomic<bool> stop{false};
    // The table's counts, for threads other than the sampler.
    std::atomic<uint64_t> samples{0};
    std::atomic<uint64_t> failed{0};
    std::mutex wake_lock;
    std::condition_variable wake;
    std::unique_ptr<HostSampler> sampler;

    // Waits one interval, or less when the stop is requested; false once it is.
    bool wait_interval();
};

// Starts sampling the calling thread into the profiler's table; null when the host cannot.
std::unique_ptr<HostSampler> start_host_sampler(HostProfiler& profiler);

}  // namespace korvid::diag
