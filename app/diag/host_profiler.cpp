#include "app/diag/host_profiler.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "app/diag/host_sampler.h"

namespace korvid::diag {

namespace {

// The one profiler of the process, null when none runs; other threads read its counts.
std::atomic<HostProfiler*> g_profiler{nullptr};
// Held while the profiler is deleted and while another thread reads its counts.
std::mutex g_lifetime;

}  // namespace

bool HostProfiler::wait_interval() {
    std::unique_lock<std::mutex> lock(wake_lock);
    // The stop wakes the sampler at once instead of after a long interval.
    return !wake.wait_for(lock, std::chrono::microseconds(interval_us),
                          [this] { return stop.load(); });
}

}  // namespace korvid::diag

void start_host_profiler(const std::string& path, uint32_t interval_us) {
    using namespace korvid::diag;
    if (g_profiler.load()) return;
    auto* profiler = new HostProfiler;
    profiler->path = path;
    profiler->interval_us = std::max(interval_us, kProfileMinInterval);
    profiler->start = std::chrono::steady_clock::now();
    g_profiler = profiler;
    profiler->sampler = start_host_sampler(*profiler);
    std::printf("profile: sampling the game thread every %u us into %s\n", profiler->interval_us,
                path.c_str());
}

void stop_host_profiler() {
    using namespace korvid::diag;
    HostProfiler* profiler = g_profiler.load();
    if (!profiler) return;
    {
        std::lock_guard<std::mutex> lock(profiler->wake_lock);
        profiler->stop.store(true);
    }
    profiler->wake.notify_all();
    if (profiler->sampler) profiler->sampler->join();
    const auto elapsed = std::chrono::steady_clock::now() - profiler->start;
    const double seconds =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
        1e9;
    finish_profile(profiler->table, profiler->path, seconds, profiler->interval_us);
    profiler->sampler.reset();
    std::lock_guard<std::mutex> lock(g_lifetime);
    g_profiler.store(nullptr);
    delete profiler;
}

HostProfilerCounts host_profiler_counts() {
    std::lock_guard<std::mutex> lock(korvid::diag::g_lifetime);
    const korvid::diag::HostProfiler* profiler = korvid::diag::g_profiler.load();
    if (!profiler) return {};
    return {profiler->samples.load(), profiler->failed.load()};
}
