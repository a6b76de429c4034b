/*
 * Checks the pure helpers behind a crash report, without raising a signal. A filled CrashLine goes
 * through format_crash_line into a SafeText over a stack buffer, and the result is compared with
 * printf_line's rendering or with a literal. The remaining tests are tables of inputs and expected
 * results for the folder split, the signal-to-exception mapping and the split between sent signals
 * and faults.
 */
#include <signal.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/diag/crash_filter.h"
#include "app/diag/crash_line.h"
#include "app/diag/crash_signal_posix.h"
#include "app/diag/safe_text.h"

namespace {

using korvid::diag::CrashLine;
using korvid::diag::SafeText;

// Builds the expected line with snprintf in up to three pieces, with n marking where the next one
// starts. The line has to fit in the buffer, because snprintf returns the length it wanted, not
// the length it stored. Sent signals have no branch here, so their wording is checked against
// literals instead.
std::string printf_line(const CrashLine& l) {
    char buf[1024];
    int n = std::snprintf(
        buf, sizeof buf, "\ncrash: exception 0x%08lX at %p (%s + 0x%llx) on thread %lu",
        static_cast<unsigned long>(l.code), reinterpret_cast<void*>(l.address), l.module,
        static_cast<unsigned long long>(l.offset), static_cast<unsigned long>(l.thread));
    if (l.has_access) {
        n += std::snprintf(buf + n, sizeof buf - n, ", %s of %p", l.write ? "write" : "read",
                           reinterpret_cast<void*>(l.data_address));
    }
    std::snprintf(buf + n, sizeof buf - n, "\n");
    return buf;
}

// The handler's own formatting must print what the C library would for the same format.
TEST(DiagCrashLine, MatchesTheLibraryFormatting) {
    // The rows reach the edges of the format: a zero address, which glibc's %p prints as "(nil)",
    // a code of 0x1 that must be padded to 0x00000001, and all-ones values that need full 64-bit
    // printing. Rows without an access must end right after the thread number.
    const CrashLine lines[] = {
        {0xC0000005, 0x55d0c7a01234, "/usr/bin/tovask", 0x1234, 4242, true, false, 0},
        {0xC0000005, 0x7f0012345678, "/lib/libc.so.6", 0xabcdef, 1, true, true, 0xdeadbeef0},
        {0xC000001D, 0x401000, "?", 0, 77, false, false, 0},
        {0xC0000094, 0, "?", 0, 0, false, false, 0},
        {0x1, 0xffffffffffffffff, "/x", 0xffffffffffffffff, 4294967295u, true, true,
         0xffffffffffffffff},
    };
    for (const CrashLine& line : lines) {
        char buf[1024];
        SafeText text(buf, sizeof buf);
        korvid::diag::format_crash_line(text, line);
        EXPECT_EQ(std::string(text.data(), text.size()), printf_line(line));
    }
}

TEST(DiagSafeText, NumbersAndTruncation) {
    char buf[128];
    SafeText t(buf, sizeof buf);
    // The lowest 64-bit value is written as a subtraction because 9223372036854775808 does not fit
    // a signed literal. Its magnitude has no positive counterpart either, so it catches a
    // formatter that simply negates.
    t.dec(0).ch(' ').dec(18446744073709551615ull).ch(' ').sdec(-9223372036854775807ll - 1);
    // A width of 8 pads with zeros, so 0xABC becomes 00000ABC, while a plain zero still prints one
    // digit. hex adds no 0x prefix; ptr does, except for null.
    t.ch(' ').hex(0xABC, 8, true).ch(' ').hex(0).ch(' ').ptr(0).ch(' ').ptr(0x10);
    EXPECT_STREQ(buf, "0 18446744073709551615 -9223372036854775808 00000ABC 0 (nil) 0x10");

    // Six bytes hold five characters and the terminator. "abc" leaves room for two more, so
    // "defgh" is cut to "de", and size() reports the 5 characters kept rather than the 8 asked
    // for.
    char small[6];
    SafeText cut(small, sizeof small);
    cut.str("abc").str("defgh");
    EXPECT_EQ(cut.size(), 5u);
    EXPECT_STREQ(small, "abcde");
}

// The folder keeps its trailing separator, so a file name can be appended directly. Either kind of
// slash counts and the last one wins, as in the mixed path; a bare file name gives an empty
// folder.
TEST(DiagCrashDumpFolder, FolderPartOfTheBindingsPath) {
    const struct {
        const char* bindings;
        const char* folder;
    } cases[] = {
        {"/home/u/.local/share/korvid-recomp/korvid-recomp/bindings.txt",
         "/home/u/.local/share/korvid-recomp/korvid-recomp/"},
        {"C:\\Users\\u\\AppData\\Roaming\\korvid-recomp\\korvid-recomp\\bindings.txt",
         "C:\\Users\\u\\AppData\\Roaming\\korvid-recomp\\korvid-recomp\\"},
        {"C:\\a/b\\bindings.txt", "C:\\a/b\\"},
        {"bindings.txt", ""},
        {"", ""},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(korvid::diag::crash_dump_folder(c.bindings), c.folder) << c.bindings;
    }
}

// The signal number alone does not decide the result: SIGILL and SIGFPE split by their code. A
// SIGFPE whose code names no arithmetic fault, such as SI_USER, gets the same value as FPE_FLTINV,
// and SIGTERM maps to 0.
TEST(DiagCrashSignal, WindowsExceptionCodes) {
    const struct {
        int signo;
        int code;
        uint32_t exception;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005},
        {SIGSEGV, SEGV_ACCERR, 0xC0000005},
        {SIGBUS, BUS_ADRERR, 0xC0000005},
        {SIGILL, ILL_ILLOPN, 0xC000001D},
        {SIGILL, ILL_PRVOPC, 0xC0000096},
        {SIGFPE, FPE_INTDIV, 0xC0000094},
        {SIGFPE, FPE_INTOVF, 0xC0000095},
        {SIGFPE, FPE_FLTDIV, 0xC000008E},
        {SIGFPE, FPE_FLTOVF, 0xC0000091},
        {SIGFPE, FPE_FLTUND, 0xC0000093},
        {SIGFPE, FPE_FLTRES, 0xC000008F},
        {SIGFPE, FPE_FLTINV, 0xC0000090},
        {SIGFPE, FPE_FLTSUB, 0xC000008C},
        {SIGFPE, SI_USER, 0xC0000090},
        {SIGTERM, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(korvid::diag::exception_code_for_signal(c.signo, c.code), c.exception)
            << c.signo << " " << c.code;
    }
}

// How a signal came: user-space codes are sent signals (three of them name their sender), the
// kernel's positive codes are faults.
TEST(DiagCrashSignal, SentSignalsAreToldFromFaults) {
    const struct {
        int code;
        const char* source;  // null: a fault
        bool names_sender;
    } cases[] = {
        {SI_USER, "kill", true},
        {SI_QUEUE, "sigqueue", true},
        {SI_TKILL, "tgkill", true},
        {SI_TIMER, "timer", false},
        {SI_ASYNCIO, "asynchronous I/O", false},
        {-60, "user space", false},
        {SEGV_MAPERR, nullptr, false},
        {BUS_ADRERR, nullptr, false},
        {SI_KERNEL, nullptr, false},
    };
    for (const auto& c : cases) {
        // Adds the code to any failure below, since the assertions themselves do not say which row
        // they were checking.
        SCOPED_TRACE(c.code);
        const char* source = korvid::diag::sent_signal_source(c.code);
        if (c.source) {
            ASSERT_NE(source, nullptr);
            EXPECT_STREQ(source, c.source);
        } else {
            EXPECT_EQ(source, nullptr);
        }
        EXPECT_EQ(korvid::diag::sent_signal_names_sender(c.code), c.names_sender);
    }
}

TEST(DiagCrashLine, SentSignalNamesTheSenderInsteadOfAnAccess) {
    CrashLine line{0xC0000005, 0x55d0c7a01234, "/usr/bin/tovask", 0x1234, 4242, false, false, 0};
    line.sent = true;
    line.signal = 11;
    line.sent_by = "kill";
    line.sender_pid = 777;
    char buf[512];
    SafeText text(buf, sizeof buf);
    korvid::diag::format_crash_line(text, line);
    EXPECT_STREQ(buf,
                 "\ncrash: signal 11 sent by process 777 (kill) at 0x55d0c7a01234 "
                 "(/usr/bin/tovask + 0x1234) on thread 4242\n");
    line.sender_pid = 0;
    line.sent_by = "timer";
    // Without the clear, the second line would be appended to the first and the comparison of the
    // whole buffer would fail. A sender of 0 drops the "by process" part.
    text.clear();
    korvid::diag::format_crash_line(text, line);
    EXPECT_STREQ(buf,
                 "\ncrash: signal 11 sent (timer) at 0x55d0c7a01234 (/usr/bin/tovask + 0x1234) "
                 "on thread 4242\n");
}

}  // namespace
