/*
 * Classifies a signal from its number and si_code alone, with switches over constants and no
 * state, so the crash handler can call it at any point. describe_crash takes the exception code
 * first, then asks whether the signal was sent, and only for a sent one whether the sender's ids
 * may be read.
 */
#include "app/diag/crash_signal_posix.h"

#include <signal.h>

#include "app/diag/crash_line.h"

namespace korvid::diag {

uint32_t exception_code_for_signal(int signo, int code) {
    // The signal has to be chosen before its code, because the code values overlap: on Linux
    // ILL_PRVOPC and FPE_FLTUND are both 5.
    switch (signo) {
        case SIGSEGV:
        case SIGBUS:
            // A SIGSEGV sent by kill gets this code too; describe_crash tests line.sent before it
            // reports a data access.
            return kAccessViolation;
        case SIGILL:
            return code == ILL_PRVOPC ? kPrivilegedInstruction : kIllegalInstruction;
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    return kIntDivideByZero;
                case FPE_INTOVF:
                    return kIntOverflow;
                case FPE_FLTDIV:
                    return kFltDivideByZero;
                case FPE_FLTOVF:
                    return kFltOverflow;
                case FPE_FLTUND:
                    return kFltUnderflow;
                case FPE_FLTRES:
                    return kFltInexactResult;
                case FPE_FLTSUB:
                    return kArrayBoundsExceeded;
                // An invalid operation, or a floating-point fault the kernel did not classify.
                default:
                    return kFltInvalidOperation;
            }
        default:
            return 0;
    }
}

const char* sent_signal_source(int code) {
    // The kernel raises faults with positive codes; everything sent from user space is 0 or less.
    if (code > 0) return nullptr;
    switch (code) {
        case SI_USER:
            return "kill";
        case SI_QUEUE:
            return "sigqueue";
        case SI_TKILL:
            return "tgkill";
        case SI_TIMER:
            return "timer";
        case SI_MESGQ:
            return "message queue";
        case SI_ASYNCIO:
            return "asynchronous I/O";
        case SI_SIGIO:
            return "I/O readiness";
        default:
            // Still not null, since callers take null to mean a real fault.
            return "user space";
    }
}

bool sent_signal_names_sender(int code) {
    // siginfo_t overlays its fields in a union, so for a code such as SI_TIMER the bytes of si_pid
    // hold something else.
    return code == SI_USER || code == SI_QUEUE || code == SI_TKILL;
}

}  // namespace korvid::diag
