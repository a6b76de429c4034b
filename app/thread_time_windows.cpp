/*
 * Measures the calling thread's CPU use in cycles: start() stores the current count and read()
 * returns the difference, so both must run on the same thread.
 */
#include <windows.h>

#include "app/thread_time.h"

namespace {

std::uint64_t thread_cycles() {
    ULONG64 cycles = 0;
    if (!QueryThreadCycleTime(GetCurrentThread(), &cycles)) return 0;
    return static_cast<std::uint64_t>(cycles);
}

}  // namespace

ThreadCpuCounter::~ThreadCpuCounter() {
    stop();
}

void ThreadCpuCounter::stop() {}

void ThreadCpuCounter::start() {
    start_cycles_ = thread_cycles();
}

ThreadCpuTime ThreadCpuCounter::read() const {
    return ThreadCpuTime{thread_cycles() - start_cycles_, CpuTimeUnit::cycles};
}
