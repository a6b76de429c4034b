// Crashes on purpose in the way its argument names, with the crash filter installed, for the
// crash filter's tests. Before crashing it prints "fault-offset 0x<offset>", the module offset
// of the function that faults ("deep" prints "frame-offset <name> 0x<offset>" for each function
// of its call chain, innermost first; "wait" prints "waiting" and waits for a signal).
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/diag/crash_filter.h"

namespace {

int* volatile g_null = nullptr;
void (*volatile g_no_function)() = nullptr;
volatile int g_zero = 0;
volatile int g_seven = 7;
volatile bool g_never = false;
volatile int g_sink = 0;

int main_program_bias(dl_phdr_info* info, size_t, void* data) {
    *static_cast<uint64_t*>(data) = info->dlpi_addr;
    return 1;
}

unsigned long long module_offset(const void* function) {
    uint64_t bias = 0;
    dl_iterate_phdr(main_program_bias, &bias);
    return static_cast<unsigned long long>(reinterpret_cast<uint64_t>(function) - bias);
}

void print_fault_offset(const void* function) {
    std::printf("fault-offset 0x%llx\n", module_offset(function));
    std::fflush(stdout);
}

// The faults are the point here, so the undefined-behaviour checker must let them happen.
#define PROBE_FAULT __attribute__((noinline, no_sanitize("undefined")))

PROBE_FAULT int read_null() {
    return *g_null;
}
PROBE_FAULT void write_null() {
    *g_null = 1;
}
PROBE_FAULT void call_null() {
    g_no_function();
}
PROBE_FAULT void illegal() {
    __builtin_trap();
}
PROBE_FAULT int divide() {
    return g_seven / g_zero;
}

// A chain of calls down to a function that keeps no frame of its own; each caller does more
// after its call, so that none of the calls becomes a jump.
__attribute__((noinline)) void inner(int depth) {
    write_null();
    g_sink = depth;
}
__attribute__((noinline)) void outer(int depth) {
    inner(depth + 1);
    g_sink = depth;
}
__attribute__((noinline)) void deep() {
    outer(1);
    g_sink = 0;
}

__attribute__((noinline)) int recurse(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (g_never) return 0;
    return recurse(depth + 1) + pad[0];
}

// Two threads fault at the same moment; only one may report.
void crash_together() {
    std::atomic<int> ready{0};
    auto body = [&] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        write_null();
    };
    std::thread a(body);
    std::thread b(body);
    a.join();
    b.join();
}

}  // namespace

int main(int argc, char** argv) {
    install_crash_filter();
    const char* what = argc > 1 ? argv[1] : "";
    if (!std::strcmp(what, "read")) {
        print_fault_offset(reinterpret_cast<const void*>(&read_null));
        return read_null();
    }
    if (!std::strcmp(what, "write")) {
        print_fault_offset(reinterpret_cast<const void*>(&write_null));
        write_null();
    } else if (!std::strcmp(what, "call")) {
        call_null();
    } else if (!std::strcmp(what, "illegal")) {
        print_fault_offset(reinterpret_cast<const void*>(&illegal));
        illegal();
    } else if (!std::strcmp(what, "divide")) {
        print_fault_offset(reinterpret_cast<const void*>(&divide));
        return divide();
    } else if (!std::strcmp(what, "overflow")) {
        std::thread t([] {
            attach_crash_filter_to_thread();
            recurse(0);
        });
        t.join();
    } else if (!std::strcmp(what, "attach")) {
        std::thread t([] {
            attach_crash_filter_to_thread();
            attach_crash_filter_to_thread();
        });
        t.join();
        std::printf("attached\n");
    } else if (!std::strcmp(what, "together")) {
        crash_together();
    } else if (!std::strcmp(what, "deep")) {
        const struct {
            const char* name;
            const void* function;
        } chain[] = {{"write_null", reinterpret_cast<const void*>(&write_null)},
                     {"inner", reinterpret_cast<const void*>(&inner)},
                     {"outer", reinterpret_cast<const void*>(&outer)},
                     {"deep", reinterpret_cast<const void*>(&deep)}};
        for (const auto& f : chain)
            std::printf("frame-offset %s 0x%llx\n", f.name, module_offset(f.function));
        std::fflush(stdout);
        deep();
    } else if (!std::strcmp(what, "wait")) {
        std::printf("waiting\n");
        std::fflush(stdout);
        for (;;) pause();
    } else {
        std::fprintf(
            stderr, "usage: %s read|write|call|illegal|divide|overflow|attach|together|deep|wait\n",
            argv[0]);
        return 2;
    }
    return 0;
}
