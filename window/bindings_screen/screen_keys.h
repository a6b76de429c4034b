#pragma once

// The window host's handling of the bindings screen: opening it on the window's bindings,
// feeding it the host keys and the captured input, installing each change in the window at
// once, and closing it with a save of what changed. `save_needed` records a change made while
// the screen is open; `escape_latch` keeps Escape the screen's until the key is released.

#include <cstddef>
#include <string>

#include "window/bindings_screen/bindings_screen.h"
#include "window/input/input_poller.h"

namespace korvid::input {

// Opens the screen on the window's active bindings; Escape no longer quits.
void open_bindings_screen(BindingsScreen& screen, InputPoller& window, bool& save_needed,
                          bool& escape_latch);

// Closes the screen, ends any capture, and saves the bindings when they changed (to `path`, or
// for this run only when there is none).
void close_bindings_screen(BindingsScreen& screen, InputPoller& window, bool& save_needed,
                           bool& escape_latch, const std::string& path);

// One present's host keys on the open screen: the captured input, else Escape, the arrows and
// Return or Z. Starts the window's capture when the screen asks for an input. True when the
// screen is to be closed.
bool handle_bindings_screen_keys(BindingsScreen& screen, InputPoller& window, size_t device_count,
                                 bool& save_needed);

}  // namespace korvid::input
