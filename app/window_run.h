#pragma once

#include "app/boot.h"
#include "app/options.h"

struct Console;

// With --window: builds and opens the window host, loads the texture pack, the dump folder and
// the bindings, hands it the overlay extensions and wraps the render and vertical-blank hooks.
// Returns -1 to go on with the run, or the exit code after printing the failure.
int open_window_host(const RunSettings& settings, const GameConfig& config, Console& console);

// The window host's statistics and reports after the run; then the host is destroyed.
void close_window_host(Console& console);

// The guest on the game thread while the main thread pumps the window's events; false when the
// run is to stay on the main thread (no window, or KORVID_SINGLE_THREAD).
bool run_threaded(Console& console, struct RunContext& run);
