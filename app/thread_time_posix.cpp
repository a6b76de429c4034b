// The thread's CPU work on POSIX hosts: on Linux its own hardware cycle counter (a perf event
// that counts this thread only) when the processor and the system's settings offer one; the
// thread's CPU-time clock otherwise, as in virtual machines without a performance unit.
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "app/thread_time.h"

#if defined(__linux__)
#include <linux/perf_event.h>
#include <sys/syscall.h>
#endif

namespace {

std::uint64_t thread_cpu_ns() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

#if defined(__linux__)
// Cycles in user mode and, where the system allows it, in the kernel on the thread's behalf.
int open_cycle_counter() {
    for (const bool user_only : {false, true}) {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_CPU_CYCLES;
        attr.read_format = PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING;
        attr.exclude_kernel = user_only ? 1 : 0;
        attr.exclude_hv = 1;
        const long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC);
        if (fd >= 0) return static_cast<int>(fd);
    }
    return -1;
}

// The count, scaled up when the counter shared the processor's counters with others.
bool read_cycles(int fd, std::uint64_t& cycles) {
    std::uint64_t values[3] = {};
    if (::read(fd, values, sizeof values) != static_cast<ssize_t>(sizeof values)) return false;
    const std::uint64_t enabled = values[1];
    const std::uint64_t running = values[2];
    if (running == 0) return false;
    cycles = running < enabled ? static_cast<std::uint64_t>(static_cast<double>(values[0]) *
                                                            static_cast<double>(enabled) /
                                                            static_cast<double>(running))
                               : values[0];
    return true;
}
#else
int open_cycle_counter() {
    return -1;
}
bool read_cycles(int, std::uint64_t&) {
    return false;
}
#endif

}  // namespace

ThreadCpuCounter::~ThreadCpuCounter() {
    stop();
}

void ThreadCpuCounter::stop() {
    if (cycle_counter_ >= 0) close(cycle_counter_);
    cycle_counter_ = -1;
}

void ThreadCpuCounter::start() {
    stop();
    start_cpu_ns_ = thread_cpu_ns();
    cycle_counter_ = open_cycle_counter();
}

ThreadCpuTime ThreadCpuCounter::read() const {
    ThreadCpuTime t;
    if (cycle_counter_ >= 0 && read_cycles(cycle_counter_, t.amount)) {
        t.unit = CpuTimeUnit::cycles;
        return t;
    }
    t.unit = CpuTimeUnit::nanoseconds;
    t.amount = thread_cpu_ns() - start_cpu_ns_;
    return t;
}
