#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "app/game_config.h"
#include "app/thread_time.h"
#include "console/core/system.h"
#include "guest/runtime/registry.h"

// What main hands to the run body, as pointers into its own frame.
struct RunContext {
    const std::string* profile_path = nullptr;
    uint32_t profile_interval = 1000;
    bool interpret = false;
    korvid::System* system = nullptr;
    const GameConfig* config = nullptr;
    korvid::sh4::EntryFn entry = nullptr;
    const char** stop_reason = nullptr;
    int* exit_code = nullptr;
};

// Runs the guest from the entry function to its stop; records the reason and the exit code.
void run_game(RunContext& run);

// The game thread's body: the run, then done set.
void game_thread_main(RunContext& run, std::atomic<bool>& done);

// Stores the CPU work the calling thread did since run_game began on it and, when profiling,
// stops the host profiler.
void finish_game_thread(bool profiling);

// The CPU work of the thread that ran the guest, an amount of 0 until a run ended.
ThreadCpuTime guest_thread_cpu_time();
