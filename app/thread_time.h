#pragma once

#include <cstdint>

// What a thread's CPU work is counted in.
enum class CpuTimeUnit { cycles, nanoseconds };

// The CPU work of one thread: processor cycles where the host counts them per thread, otherwise
// the thread's CPU time. An amount of 0 means nothing was measured.
struct ThreadCpuTime {
    std::uint64_t amount = 0;
    CpuTimeUnit unit = CpuTimeUnit::cycles;
};

// Counts the CPU work of the thread that starts it, from start() to read(); both are called on
// that thread.
class ThreadCpuCounter {
public:
    ThreadCpuCounter() = default;
    ~ThreadCpuCounter();
    ThreadCpuCounter(const ThreadCpuCounter&) = delete;
    ThreadCpuCounter& operator=(const ThreadCpuCounter&) = delete;

    void start();
    ThreadCpuTime read() const;

private:
    void stop();

    int cycle_counter_ = -1;          // the thread's hardware cycle counter, -1 without one
    std::uint64_t start_cycles_ = 0;  // where the host's own per-thread cycle count stood
    std::uint64_t start_cpu_ns_ = 0;  // the thread's CPU time at start
};
