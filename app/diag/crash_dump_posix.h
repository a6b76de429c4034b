#pragma once

// The crash dump "crash-<time>.dmp" on POSIX hosts, a text file in this order:
//   "korvid crash dump 1"
//   "signal <number> code <si_code>"
//   "exception 0x<code> at <pc> (<module> + 0x<offset>)", or for a signal that was sent rather
//       than raised by a fault "sent by process <pid> user <uid> (<how>) at <pc> (...)" (or
//       "sent (<how>) at <pc> (...)" when the way it came names no process)
//   "access read|write of <data address>"        (access violations only)
//   "thread <id>", "time <seconds since 1970>"
//   "registers", then one "  <name> <16 hex digits>" line per general register
//   "frames", then "  <address> <module> + 0x<offset>" per frame, innermost first, at most 64:
//       the pc, the return address at the stack pointer when the crashing function has no
//       frame of its own, then the frame-pointer chain from the saved registers
//   "stack <sp> <bytes>", then "  <address>: " and four 64-bit words in hex per 32 bytes,
//       up to 16 KiB above the stack pointer, ending early at unreadable memory
//   "maps", then the process's memory map as /proc/self/maps gave it (the module list)
//   "end"
// Addresses print as "%p" does here; modules are file paths, "?" with offset 0 for none.

#include <signal.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>

#include "app/diag/crash_line.h"
#include "app/diag/proc_maps.h"

namespace korvid::diag {

constexpr unsigned kCrashMaxFrames = 64;

// Everything the handler writes into, prepared before any crash.
struct CrashScratch {
    int pipe_read = -1;
    int pipe_write = -1;
    uint64_t page_size = 4096;
    char text[MapsModuleFinder::kMaxLine + 512];
    char path[4096 + 64];
    char module[MapsModuleFinder::kMaxLine];
    char chunk[4096];
    MapsModuleFinder finder;
};

struct CrashReport {
    int signo = 0;
    int code = 0;
    ucontext_t* context = nullptr;
    uint64_t sp = 0;
    uint64_t fp = 0;
    uint64_t time = 0;
    uint64_t sender_uid = 0;  // with line.sender_pid, for a sent signal that names its sender
    CrashLine line;
};

// Opens the pipe through which memory is read safely and notes the page size.
void prepare_crash_scratch(CrashScratch& scratch);

// Fills the report's exception code, address, module, offset and access from the signal.
void describe_crash(CrashReport& report, int signo, const siginfo_t* info, ucontext_t* context,
                    CrashScratch& scratch);

// Writes the dump; false when a write failed.
bool write_crash_dump(int fd, const CrashReport& report, CrashScratch& scratch);

}  // namespace korvid::diag
