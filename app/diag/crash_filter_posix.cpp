// The crash filter on POSIX signals. Everything the handler runs is async-signal-safe: the
// dump folder, the alternate stack and every buffer are prepared when the filter is installed,
// output goes through write(2), modules are found by reading /proc/self/maps (not through the
// dynamic loader, whose lock the crashing thread may hold), and memory the crash may have
// spoiled is read through a pipe so that a bad address fails instead of faulting again.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "app/diag/crash_dump_posix.h"
#include "app/diag/crash_filter.h"
#include "app/diag/crash_line.h"
#include "app/diag/crash_signal_posix.h"
#include "window/input/bindings_path.h"

namespace korvid::diag {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr size_t kAltStackSize = 256 * 1024;
constexpr size_t kMaxFolder = 4096;
// Dumps of processes that crashed in one second: "crash-<time>.dmp", then "-1" to "-99".
constexpr unsigned kMaxDumpNames = 100;

// Exchanged to 1 by the first crash; never cleared.
std::atomic<int> g_entered{0};
// The thread that reports the crash, and whether its report is finished.
std::atomic<long> g_reporting_thread{0};
std::atomic<bool> g_report_done{false};
bool g_installed = false;
char g_dump_folder[kMaxFolder];
CrashScratch g_scratch;

long current_thread_id() {
    return static_cast<long>(syscall(SYS_gettid));
}

void write_all(int fd, const char* data, size_t n) {
    while (n) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        data += w;
        n -= static_cast<size_t>(w);
    }
}

// Ends the process with the signal's default action once the handler returns.
void pass_on(int signo) {
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
    // A fault repeats when its instruction runs again; a sent signal needs sending again.
    raise(signo);
}

// A second crash waits for the first report to finish (which ends the process), unless it
// comes from the reporting thread itself or the report takes more than ten seconds.
void wait_for_report() {
    const long me = current_thread_id();
    for (int i = 0; i < 1000; ++i) {
        if (g_report_done.load() || g_reporting_thread.load() == me) return;
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

// The dump's name: "crash-<time>.dmp", or "crash-<time>-<n>.dmp" when a process that crashed
// in the same second took that name.
void dump_name(SafeText& path, uint64_t time, unsigned n) {
    path.clear();
    path.str(g_dump_folder).str("crash-").dec(time);
    if (n) path.ch('-').dec(n);
    path.str(".dmp");
}

// Writes the dump into a temporary file of this process, syncs it, and links it under the
// first free name, so that a dump is never left half written under its name nor replaces
// another one. True with the name in path when the dump was written whole.
bool write_dump_file(CrashReport& report, SafeText& path) {
    char temp_buffer[sizeof g_scratch.path];
    SafeText temp(temp_buffer, sizeof temp_buffer);
    temp.str(g_dump_folder).str("crash-").dec(report.time).ch('-').dec(getpid()).str(".tmp");
    const int fd = open(temp.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = write_crash_dump(fd, report, g_scratch);
    written = fsync(fd) == 0 && written;
    written = close(fd) == 0 && written;
    bool named = false;
    for (unsigned n = 0; written && n < kMaxDumpNames && !named; ++n) {
        dump_name(path, report.time, n);
        if (link(temp.data(), path.data()) == 0) {
            named = true;
        } else if (errno != EEXIST) {
            // A file system without hard links: the name was free a moment ago.
            named = rename(temp.data(), path.data()) == 0;
            break;
        }
    }
    unlink(temp.data());
    return named;
}

void crash_handler(int signo, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    if (g_entered.exchange(1) != 0) {
        wait_for_report();
        pass_on(signo);
        errno = saved_errno;
        return;
    }
    g_reporting_thread.store(current_thread_id());

    CrashReport report;
    describe_crash(report, signo, info, static_cast<ucontext_t*>(context), g_scratch);
    report.line.thread = static_cast<uint64_t>(current_thread_id());

    SafeText text(g_scratch.text, sizeof g_scratch.text);
    format_crash_line(text, report.line);
    write_all(STDERR_FILENO, text.data(), text.size());

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    report.time = static_cast<uint64_t>(now.tv_sec);
    SafeText path(g_scratch.path, sizeof g_scratch.path);
    if (write_dump_file(report, path)) {
        text.clear();
        text.str("crash: minidump written to ").str(path.data()).ch('\n');
        write_all(STDERR_FILENO, text.data(), text.size());
    }

    // Standard output is unbuffered and standard error always is, so nothing waits in a stream.
    g_report_done.store(true);
    pass_on(signo);
    errno = saved_errno;
}

void give_thread_alt_stack() {
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= kAltStackSize) {
        return;
    }
    void* mem =
        mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return;
    stack_t stack;
    stack.ss_sp = mem;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) munmap(mem, kAltStackSize);
}

// Takes the calling thread's alternate stack back when the thread ends.
struct ThreadAltStack {
    bool owned = false;
    ~ThreadAltStack() {
        if (!owned) return;
        stack_t current;
        if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE)) return;
        stack_t off;
        std::memset(&off, 0, sizeof off);
        off.ss_flags = SS_DISABLE;
        if (sigaltstack(&off, nullptr) == 0) munmap(current.ss_sp, current.ss_size);
    }
};

}  // namespace

}  // namespace korvid::diag

void install_crash_filter() {
    using namespace korvid::diag;
    if (g_installed) return;
    g_installed = true;

    const std::string folder = crash_dump_folder(korvid::input::bindings_path());
    // A folder too long for the buffer would be cut into another path; the current one is safer.
    if (folder.size() < sizeof g_dump_folder) {
        std::memcpy(g_dump_folder, folder.c_str(), folder.size() + 1);
    } else {
        g_dump_folder[0] = '\0';
    }
    prepare_crash_scratch(g_scratch);
    give_thread_alt_stack();

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = crash_handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kCrashSignals) sigaddset(&action.sa_mask, s);
    for (int s : kCrashSignals) sigaction(s, &action, nullptr);
}

void attach_crash_filter_to_thread() {
    using namespace korvid::diag;
    thread_local ThreadAltStack owner;
    if (owner.owned) return;
    stack_t before;
    const bool had = sigaltstack(nullptr, &before) == 0 && !(before.ss_flags & SS_DISABLE);
    give_thread_alt_stack();
    stack_t after;
    owner.owned = sigaltstack(nullptr, &after) == 0 && !(after.ss_flags & SS_DISABLE) &&
                  (!had || after.ss_sp != before.ss_sp);
}
