#pragma once

#include "app/assembly.h"
#include "app/boot.h"
#include "app/options.h"

// Takes the run harness's hooks and events off the console once the run has ended, so that the
// reads of the after-run output (a --dump of a device or of an unmapped address) can neither
// stop a run that is over nor advance the guest.
void detach_run_hooks(Console& console);

// Everything written after the run, on the main thread, whatever the stop reason; program is
// the name the program was started by. Output failures never change the exit code.
void write_after_run_output(const RunSettings& settings, const char* program, BootStage& boot,
                            Console& console, double wall_seconds);
