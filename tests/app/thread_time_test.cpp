// The CPU work of the thread that runs the guest: cycles where the host counts them per thread,
// otherwise the thread's CPU time, and in either case only the work of that thread.
#include <gtest/gtest.h>

#include <time.h>

#include <cstring>
#include <thread>

#include "app/thread_time.h"

#if defined(__linux__)
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

std::uint64_t thread_cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

// Whether this host gives a thread its own cycle counter at all.
bool host_counts_thread_cycles() {
#if defined(__linux__)
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_CPU_CYCLES;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    const long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC);
    if (fd < 0) return false;
    close(static_cast<int>(fd));
    return true;
#else
    return false;
#endif
}

// Spins for about this much of the thread's CPU time.
void spin(std::uint64_t ns) {
    const std::uint64_t end = thread_cpu_ns() + ns;
    volatile std::uint64_t x = 0;
    while (thread_cpu_ns() < end) {
        for (int i = 0; i < 1000; ++i) x = x + 1;
    }
}

TEST(AppThreadCpuTime, CyclesWhereTheHostCountsThemElseCpuTime) {
    ThreadCpuCounter counter;
    const std::uint64_t before = thread_cpu_ns();
    counter.start();
    const std::uint64_t from = thread_cpu_ns();
    spin(20000000);
    const std::uint64_t to = thread_cpu_ns();
    const ThreadCpuTime t = counter.read();
    const std::uint64_t after = thread_cpu_ns();
    if (host_counts_thread_cycles()) {
        EXPECT_EQ(t.unit, CpuTimeUnit::cycles);
        // Any processor this runs on does more than 100 million cycles a second.
        EXPECT_GT(t.amount, (to - from) / 10);
    } else {
        EXPECT_EQ(t.unit, CpuTimeUnit::nanoseconds);
        EXPECT_GE(t.amount, to - from);
        EXPECT_LE(t.amount, after - before);
    }
}

TEST(AppThreadCpuTime, WorkOfOtherThreadsIsNotCounted) {
    ThreadCpuCounter counter;
    counter.start();
    std::uint64_t other = 0;
    std::thread worker([&] {
        const std::uint64_t from = thread_cpu_ns();
        spin(50000000);
        other = thread_cpu_ns() - from;
    });
    worker.join();
    const ThreadCpuTime t = counter.read();
    ASSERT_GE(other, 50000000u);
    if (t.unit == CpuTimeUnit::nanoseconds) {
        EXPECT_LT(t.amount, other / 2);
    } else {
        // At 100 million cycles a second at least, the other thread's work is 5 million cycles.
        EXPECT_LT(t.amount, 2500000u);
    }
}

}  // namespace
