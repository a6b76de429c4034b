#pragma once

#include <cstdint>

// The CPU time of the calling thread as the operating system counts it (cycles on Windows,
// nanoseconds elsewhere).
uint64_t current_thread_cycles();
