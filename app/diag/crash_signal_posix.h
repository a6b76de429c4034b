#pragma once

#include <cstdint>

namespace korvid::diag {

// The Windows exception code that names a POSIX crash signal and its si_code: SIGSEGV and
// SIGBUS are access violations, SIGILL an illegal (or privileged) instruction, SIGFPE the
// integer or floating-point fault its code tells; 0 for any other signal.
uint32_t exception_code_for_signal(int signo, int code);

}  // namespace korvid::diag
