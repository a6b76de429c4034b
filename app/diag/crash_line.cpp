/*
 * Builds the crash line by appending to the caller's SafeText, without writing it out; the crash
 * handler then sends the finished text to standard error.
 */
#include "app/diag/crash_line.h"

namespace korvid::diag {

void format_crash_line(SafeText& out, const CrashLine& line) {
    if (line.sent) {
        // The leading newline keeps the report off the end of any unfinished line already printed.
        out.str("\ncrash: signal ").sdec(line.signal).str(" sent");
        if (line.sender_pid != 0) out.str(" by process ").sdec(line.sender_pid);
        out.str(" (").str(line.sent_by).ch(')');
    } else {
        out.str("\ncrash: exception 0x").hex(line.code, 8, true);
    }
    out.str(" at ").ptr(line.address);
    out.str(" (").str(line.module ? line.module : "?").str(" + 0x").hex(line.offset);
    out.str(") on thread ").dec(line.thread);
    if (line.has_access) {
        out.str(", ").str(line.write ? "write" : "read").str(" of ").ptr(line.data_address);
    }
    out.ch('\n');
}

}  // namespace korvid::diag
