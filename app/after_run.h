#pragma once

#include "app/assembly.h"
#include "app/boot.h"
#include "app/options.h"

// Everything written after the run, on the main thread, whatever the stop reason.
void write_after_run_output(const RunSettings& settings, BootStage& boot, Console& console,
                            double wall_seconds);
