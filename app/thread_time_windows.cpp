#include <windows.h>

#include "app/thread_time.h"

uint64_t current_thread_cycles() {
    ULONG64 cycles = 0;
    if (!QueryThreadCycleTime(GetCurrentThread(), &cycles)) return 0;
    return static_cast<uint64_t>(cycles);
}
