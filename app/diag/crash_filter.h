#pragma once

#include <string>
#include <string_view>

// Installs the process's last-chance crash handler: a crash on any thread prints one "crash: "
// line on standard error, leaves "crash-<time>.dmp" in the per-user folder and ends the process.
// Call once, first thing in main; the dump folder is fixed here, never while crashing.
void install_crash_filter();

// Gives the calling thread the handler's own stack, so that a stack overflow on it is reported
// too; the installing thread has one already.
void attach_crash_filter_to_thread();

namespace korvid::diag {

// The folder part of the bindings file's path, up to and including its last "/" or "\\";
// empty (the current folder) when there is none.
std::string crash_dump_folder(std::string_view bindings_path);

}  // namespace korvid::diag
