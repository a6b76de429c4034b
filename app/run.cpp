#include "app/run.h"

#include <cstdio>
#include <exception>

#include "app/diag/host_profiler.h"
#include "app/stop_run.h"
#include "app/thread_time.h"
#include "guest/runtime/host_fpu.h"
#include "guest/runtime/runtime.h"
#include "guest/sh4/interpreter.h"

namespace {

ThreadCpuTime g_guest_thread_cpu_time;
// Counts the work of the thread that runs the guest, from the start of its run.
thread_local ThreadCpuCounter t_run_counter;

// The BIOS's host-implemented entry points are the only calls the interpreter hands over.
constexpr uint32_t kBiosEntriesLo = 0x8C001000;
constexpr uint32_t kBiosEntriesHi = 0x8C00100C;

void interpret_from_entry(RunContext& run) {
    korvid::System& system = *run.system;
    system.interpret_all = true;
    system.ctx.pc = run.config->entry;
    // The entry's return address (the boot's PR) is where the interpreted run ends, as the
    // translated run ends when the entry function returns; no boot ROM code waits there.
    const uint32_t return_address = system.ctx.pr;
    korvid::sh4::InterpretLimits limits;
    limits.native_lo = kBiosEntriesLo;
    limits.native_hi = kBiosEntriesHi;
    for (;;) {
        try {
            korvid::sh4::interpret(system.ctx, system.memory, return_address, limits, nullptr);
            return;
        } catch (const korvid::sh4::NonLocalReturn& nl) {
            if (nl.pc == 0) return;
            system.ctx.pc = nl.pc;
        }
    }
}

// Ends run_game's every exit, a normal return or an exception passing through.
struct FinishGuard {
    bool profiling;
    ~FinishGuard() { finish_game_thread(profiling); }
};

}  // namespace

void finish_game_thread(bool profiling) {
    const korvid::host_fpu::NearestRounding rounding;
    g_guest_thread_cpu_time = t_run_counter.read();
    if (profiling) stop_host_profiler();
}

ThreadCpuTime guest_thread_cpu_time() {
    return g_guest_thread_cpu_time;
}

void run_game(RunContext& run) {
    t_run_counter.start();
    const bool profiling = run.profile_path && !run.profile_path->empty();
    if (profiling) {
        // The sampling thread starts with this thread's floating-point modes.
        const korvid::host_fpu::NearestRounding rounding;
        start_host_profiler(*run.profile_path, run.profile_interval);
    }
    FinishGuard finish{profiling};
    try {
        if (run.interpret) {
            interpret_from_entry(run);
        } else {
            korvid::sh4::run_guest(run.system->ctx, run.system->memory, run.config->entry);
        }
    } catch (const StopRun& stop) {
        *run.stop_reason = stop.reason;
    } catch (const std::exception& e) {
        *run.stop_reason = "fault";
        std::fprintf(stderr, "fault: %s (hooks at fault: %p, system: %p)\n", e.what(),
                     static_cast<void*>(korvid::sh4::get_hooks()), static_cast<void*>(run.system));
        *run.exit_code = 1;
    }
}

void game_thread_main(RunContext& run, std::atomic<bool>& done) {
    // The main thread set the floating-point modes during assembly; this thread needs its own.
    const uint32_t fpscr = run.system->ctx.fpscr;
    korvid::host_fpu::set_round_toward_zero((fpscr & 3) != 0);
    korvid::host_fpu::set_flush_denormals((fpscr & (1u << 18)) != 0);
    run_game(run);
    done.exchange(true);
}
