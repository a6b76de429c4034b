#include "app/diag/crash_dump_posix.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/diag/crash_signal_posix.h"

namespace korvid::diag {

namespace {

constexpr size_t kStackBytes = 16 * 1024;
constexpr unsigned kMaxProgramHeaders = 64;

// Copies memory through the pipe: a bad address makes write(2) fail instead of faulting. The
// system call is made directly so that no checking wrapper looks at the memory first.
bool safe_read(CrashScratch& s, uint64_t address, void* out, size_t n) {
    if (s.pipe_write < 0 || n == 0 || n > 4096) return false;
    const ssize_t w = syscall(SYS_write, s.pipe_write, address, n);
    if (w <= 0) return false;
    size_t got = 0;
    char* dst = static_cast<char*>(out);
    while (got < static_cast<size_t>(w)) {
        const ssize_t r = read(s.pipe_read, dst + got, static_cast<size_t>(w) - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return static_cast<size_t>(w) == n;
}

// The load bias of the module whose first mapping the finder holds: its base less the lowest
// loaded virtual address in its ELF header, so offsets are the module's own addresses.
uint64_t load_bias(CrashScratch& s) {
    const uint64_t base = s.finder.base();
    if (!s.finder.base_readable()) return base;
    const uint64_t span = s.finder.base_end() - base;
    ElfW(Ehdr) header;
    if (span < sizeof header || !safe_read(s, base, &header, sizeof header)) return base;
    if (header.e_ident[EI_MAG0] != ELFMAG0 || header.e_ident[EI_MAG1] != ELFMAG1 ||
        header.e_ident[EI_MAG2] != ELFMAG2 || header.e_ident[EI_MAG3] != ELFMAG3 ||
        header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum > kMaxProgramHeaders) {
        return base;
    }
    const uint64_t table_end =
        static_cast<uint64_t>(header.e_phoff) + uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
    if (table_end > span) return base;
    uint64_t lowest = UINT64_MAX;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) ph;
        if (!safe_read(s, base + header.e_phoff + i * sizeof ph, &ph, sizeof ph)) return base;
        if (ph.p_type == PT_LOAD && ph.p_vaddr < lowest) lowest = ph.p_vaddr;
    }
    if (lowest == UINT64_MAX) return base;
    return base - (lowest & ~(s.page_size - 1));
}

bool read_maps(CrashScratch& s, int out_fd) {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (;;) {
        const ssize_t r = read(fd, s.chunk, sizeof s.chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        if (out_fd >= 0) {
            if (write(out_fd, s.chunk, static_cast<size_t>(r)) != r) ok = false;
        } else {
            s.finder.feed(s.chunk, static_cast<size_t>(r));
        }
    }
    close(fd);
    return ok;
}

// The module holding an address, its path in the finder; false without one.
bool find_module(CrashScratch& s, uint64_t address, uint64_t& offset) {
    s.finder.reset(address);
    read_maps(s, -1);
    s.finder.finish();
    if (!s.finder.found()) return false;
    offset = address - load_bias(s);
    return true;
}

class DumpWriter {
public:
    DumpWriter(int fd, CrashScratch& s) : fd_(fd), text_(s.text, sizeof s.text) {}

    SafeText& text() { return text_; }
    // Writes the text built so far as one line.
    void line() {
        text_.ch('\n');
        const char* p = text_.data();
        size_t n = text_.size();
        while (n) {
            const ssize_t w = write(fd_, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok_ = false;
                break;
            }
            p += w;
            n -= static_cast<size_t>(w);
        }
        text_.clear();
    }
    void fail() { ok_ = false; }
    bool ok() const { return ok_; }

private:
    int fd_;
    SafeText text_;
    bool ok_ = true;
};

// Whether an address is a return address: inside a module's executable mapping and right after
// a call instruction (a direct call, E8 and four bytes, or an indirect one, FF /2 in two to
// seven bytes).
bool follows_a_call(CrashScratch& s, uint64_t address) {
    constexpr unsigned kLongestCall = 7;
    uint64_t offset = 0;
    if (address < kLongestCall || !find_module(s, address, offset) || !s.finder.executable()) {
        return false;
    }
    uint8_t b[kLongestCall];
    if (!safe_read(s, address - kLongestCall, b, sizeof b)) return false;
    if (b[kLongestCall - 5] == 0xE8) return true;
    for (unsigned length = 2; length <= kLongestCall; ++length) {
        const unsigned at = kLongestCall - length;
        if (b[at] == 0xFF && ((b[at + 1] >> 3) & 7) == 2) return true;
    }
    return false;
}

void write_location(DumpWriter& out, CrashScratch& s, uint64_t address) {
    uint64_t offset = 0;
    out.text().ptr(address).ch(' ');
    if (find_module(s, address, offset)) {
        out.text().str(s.finder.path()).str(" + 0x").hex(offset);
    } else {
        out.text().str("? + 0x0");
    }
}

#if defined(__x86_64__)
struct NamedRegister {
    const char* name;
    int index;
};

constexpr NamedRegister kRegisters[] = {
    {"rax", REG_RAX}, {"rbx", REG_RBX},    {"rcx", REG_RCX},       {"rdx", REG_RDX},
    {"rsi", REG_RSI}, {"rdi", REG_RDI},    {"rbp", REG_RBP},       {"rsp", REG_RSP},
    {"r8", REG_R8},   {"r9", REG_R9},      {"r10", REG_R10},       {"r11", REG_R11},
    {"r12", REG_R12}, {"r13", REG_R13},    {"r14", REG_R14},       {"r15", REG_R15},
    {"rip", REG_RIP}, {"eflags", REG_EFL}, {"trapno", REG_TRAPNO}, {"err", REG_ERR},
    {"cr2", REG_CR2},
};

// The x86-64 page-fault error code's bit 1 tells a write from a read or an instruction fetch.
constexpr uint64_t kPageFaultTrap = 14;
constexpr uint64_t kPageFaultWrite = 1u << 1;
#endif

}  // namespace

void prepare_crash_scratch(CrashScratch& s) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        s.pipe_read = fds[0];
        s.pipe_write = fds[1];
    }
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) s.page_size = static_cast<uint64_t>(page);
}

void describe_crash(CrashReport& r, int signo, const siginfo_t* info, ucontext_t* context,
                    CrashScratch& s) {
    r.signo = signo;
    r.code = info ? info->si_code : 0;
    r.context = context;
    r.line.code = exception_code_for_signal(signo, r.code);
    // A signal that was sent carries its sender in place of a fault address.
    const char* source = info ? sent_signal_source(r.code) : nullptr;
    if (source) {
        r.line.sent = true;
        r.line.signal = signo;
        r.line.sent_by = source;
        if (sent_signal_names_sender(r.code)) {
            r.line.sender_pid = info->si_pid;
            r.sender_uid = info->si_uid;
        }
    }
    uint64_t pc = 0;
    bool write = false;
#if defined(__x86_64__)
    if (context) {
        const greg_t* g = context->uc_mcontext.gregs;
        pc = static_cast<uint64_t>(g[REG_RIP]);
        r.sp = static_cast<uint64_t>(g[REG_RSP]);
        r.fp = static_cast<uint64_t>(g[REG_RBP]);
        write = static_cast<uint64_t>(g[REG_TRAPNO]) == kPageFaultTrap &&
                (static_cast<uint64_t>(g[REG_ERR]) & kPageFaultWrite) != 0;
    }
#else
    if (info && !source && signo != SIGSEGV && signo != SIGBUS) {
        pc = reinterpret_cast<uint64_t>(info->si_addr);
    }
#endif
    r.line.address = pc;
    uint64_t offset = 0;
    if (find_module(s, pc, offset)) {
        const char* p = s.finder.path();
        size_t n = 0;
        while (p[n] && n + 1 < sizeof s.module) {
            s.module[n] = p[n];
            ++n;
        }
        s.module[n] = '\0';
        r.line.module = s.module;
        r.line.offset = offset;
    } else {
        r.line.module = "?";
        r.line.offset = 0;
    }
    if (r.line.code == kAccessViolation && !r.line.sent) {
        r.line.has_access = true;
        r.line.write = write;
        r.line.data_address = info ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
    }
}

bool write_crash_dump(int fd, const CrashReport& r, CrashScratch& s) {
    DumpWriter out(fd, s);
    out.text().str("korvid crash dump 1");
    out.line();
    out.text().str("signal ").dec(static_cast<uint64_t>(r.signo)).str(" code ").sdec(r.code);
    out.line();
    if (r.line.sent) {
        out.text().str("sent");
        if (r.line.sender_pid != 0) {
            out.text().str(" by process ").sdec(r.line.sender_pid).str(" user ").dec(r.sender_uid);
        }
        out.text().str(" (").str(r.line.sent_by).ch(')');
    } else {
        out.text().str("exception 0x").hex(r.line.code, 8, true);
    }
    out.text().str(" at ").ptr(r.line.address);
    out.text().str(" (").str(r.line.module).str(" + 0x").hex(r.line.offset).ch(')');
    out.line();
    if (r.line.has_access) {
        out.text().str("access ").str(r.line.write ? "write" : "read").str(" of ");
        out.text().ptr(r.line.data_address);
        out.line();
    }
    out.text().str("thread ").dec(r.line.thread);
    out.line();
    out.text().str("time ").dec(r.time);
    out.line();

    out.text().str("registers");
    out.line();
#if defined(__x86_64__)
    if (r.context) {
        for (const NamedRegister& reg : kRegisters) {
            const uint64_t v = static_cast<uint64_t>(r.context->uc_mcontext.gregs[reg.index]);
            out.text().str("  ").str(reg.name).ch(' ').hex(v, 16);
            out.line();
        }
    }
#endif

    out.text().str("frames");
    out.line();
    if (r.line.address) {
        out.text().str("  ");
        write_location(out, s, r.line.address);
        out.line();
    }
    // The frame-pointer chain from the saved registers: each frame holds the caller's frame
    // pointer, then the return address; frames lie at rising, aligned addresses.
    uint64_t fp = r.fp;
    unsigned n = 1;
#if defined(__x86_64__)
    // A function that calls nothing sets up no frame, and neither has one that crashed before
    // setting it up (an overflowing stack faults at the first push): its caller's return
    // address is then the word at the stack pointer, which the chain would skip.
    uint64_t link[2] = {0, 0};
    if (!fp || (fp & 7) != 0 || !safe_read(s, fp, link, sizeof link)) link[1] = 0;
    uint64_t at_sp = 0;
    if (r.sp && safe_read(s, r.sp, &at_sp, sizeof at_sp) && at_sp != link[1] &&
        follows_a_call(s, at_sp)) {
        out.text().str("  ");
        write_location(out, s, at_sp);
        out.line();
        ++n;
    }
#endif
    for (; n < kCrashMaxFrames && fp && (fp & 7) == 0; ++n) {
        uint64_t frame[2];
        if (!safe_read(s, fp, frame, sizeof frame) || frame[1] == 0) break;
        out.text().str("  ");
        write_location(out, s, frame[1]);
        out.line();
        if (frame[0] <= fp) break;
        fp = frame[0];
    }

    out.text().str("stack ").ptr(r.sp).ch(' ');
    uint64_t words[4];
    size_t readable = 0;
    while (r.sp && readable < kStackBytes && safe_read(s, r.sp + readable, words, sizeof words)) {
        readable += sizeof words;
    }
    out.text().dec(readable);
    out.line();
    for (size_t at = 0; at < readable; at += sizeof words) {
        if (!safe_read(s, r.sp + at, words, sizeof words)) break;
        out.text().str("  ").hex(r.sp + at, 16).str(":");
        for (uint64_t w : words) out.text().ch(' ').hex(w, 16);
        out.line();
    }

    out.text().str("maps");
    out.line();
    if (!read_maps(s, fd)) out.fail();
    out.text().str("end");
    out.line();
    return out.ok();
}

}  // namespace korvid::diag
