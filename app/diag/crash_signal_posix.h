#pragma once

#include <cstdint>

namespace korvid::diag {

// The Windows exception code that names a POSIX crash signal and its si_code: SIGSEGV and
// SIGBUS are access violations, SIGILL an illegal (or privileged) instruction, SIGFPE the
// integer or floating-point fault its code tells; 0 for any other signal.
uint32_t exception_code_for_signal(int signo, int code);

// How a signal with this si_code came, when a process sent it rather than the processor raising
// it for a fault: "kill", "sigqueue" or "tgkill" (these name the sending process), or another
// source that user space has ("timer", "message queue", "asynchronous I/O", "I/O readiness",
// "user space"). Null for a signal the kernel raised for a fault.
const char* sent_signal_source(int code);

// Whether a sent signal's information names the process that sent it.
bool sent_signal_names_sender(int code);

}  // namespace korvid::diag
