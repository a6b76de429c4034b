#include "app/program.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "app/after_run.h"
#include "app/assembly.h"
#include "app/boot.h"
#include "app/diag/crash_filter.h"
#include "app/options.h"
#include "app/run.h"
#include "app/window_run.h"
#include "console/host/extension.h"
#include "guest/runtime/host_fpu.h"

int tovask_main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    install_crash_filter();
    prepare_arguments(argc, argv);

    RunSettings settings;
    if (const int code = parse_command_line(argc, argv, settings); code >= 0) return code;

    // Declared before the console so that the disc outlives the devices that read it.
    BootStage boot;
    if (const int code = prepare_boot(settings, boot); code >= 0) return code;

    Console console;
    if (const int code = assemble_console(settings, boot, console); code >= 0) return code;
    korvid::System& system = *console.system;

    RunContext run;
    run.profile_path = &settings.profile;
    run.profile_interval = settings.profile_interval;
    run.interpret = settings.interpret;
    run.system = &system;
    run.config = &boot.config;
    run.entry = console.entry;
    run.stop_reason = &console.stop_reason;
    run.exit_code = &console.exit_code;

    // With a window the guest runs on a game thread of its own while this thread keeps the
    // window's events flowing; without one it always runs here.
    const auto start = std::chrono::steady_clock::now();
    if (!run_threaded(console, run)) run_game(run);
    // A run on this thread left the guest's floating-point modes on it.
    const korvid::host_fpu::NearestRounding rounding;
    detach_run_hooks(console);
    for (korvid::host::Extension* e : korvid::host::extensions()) {
        e->on_stop(system, console.stop_reason);
    }
    const auto end = std::chrono::steady_clock::now();
    const double wall_seconds = std::chrono::duration<double>(end - start).count();

    write_after_run_output(settings, argv[0], boot, console, wall_seconds);

    if (console.exit_code == 0 && settings.stop_on_ta && !console.ta_seen) console.exit_code = 1;
    return console.exit_code;
}
