#include "app/diag/crash_signal_posix.h"

#include <signal.h>

#include "app/diag/crash_line.h"

namespace korvid::diag {

uint32_t exception_code_for_signal(int signo, int code) {
    switch (signo) {
        case SIGSEGV:
        case SIGBUS:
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

}  // namespace korvid::diag
