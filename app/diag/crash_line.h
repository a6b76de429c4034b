#pragma once

#include <cstdint>

#include "app/diag/safe_text.h"

namespace korvid::diag {

// The Windows exception codes a crash is reported with, whatever the host.
constexpr uint32_t kAccessViolation = 0xC0000005;
constexpr uint32_t kArrayBoundsExceeded = 0xC000008C;
constexpr uint32_t kFltDivideByZero = 0xC000008E;
constexpr uint32_t kFltInexactResult = 0xC000008F;
constexpr uint32_t kFltInvalidOperation = 0xC0000090;
constexpr uint32_t kFltOverflow = 0xC0000091;
constexpr uint32_t kFltUnderflow = 0xC0000093;
constexpr uint32_t kIntDivideByZero = 0xC0000094;
constexpr uint32_t kIntOverflow = 0xC0000095;
constexpr uint32_t kPrivilegedInstruction = 0xC0000096;
constexpr uint32_t kIllegalInstruction = 0xC000001D;

// What the one crash line on standard error names.
struct CrashLine {
    uint32_t code = 0;
    uint64_t address = 0;      // the faulting instruction
    const char* module = "?";  // the module's path, "?" when the address lies in none
    uint64_t offset = 0;       // address minus the module's base, 0 without a module
    uint64_t thread = 0;
    bool has_access = false;  // access violations also name the access and the data address
    bool write = false;
    uint64_t data_address = 0;
    // A crash signal that another process (or the program itself) sent: no fault happened, and
    // address is only where the thread was when the signal came.
    bool sent = false;
    int signal = 0;
    const char* sent_by = "";  // how it was sent: "kill", "sigqueue", "tgkill"; "" when unknown
    int64_t sender_pid = 0;    // 0 when the way it was sent names no process
};

// "\ncrash: exception 0x%08lX at %p (%s + 0x%llx) on thread %lu[, read|write of %p]\n", or for
// a sent signal "\ncrash: signal %d sent by process %lld (%s) at %p (%s + 0x%llx) on thread %lu\n"
// ("signal %d sent (%s) at ..." when no process is named), built without the C library's
// formatting.
void format_crash_line(SafeText& out, const CrashLine& line);

}  // namespace korvid::diag
