// The host profiler's sampler on POSIX threads. The sampling thread sends SIGPROF to the
// sampled thread at each interval; the handler, on that thread, walks the frame-pointer chain
// from the interrupted context into a fixed slot and posts a semaphore; the sampling thread
// names the frames and counts the stack. The handler only reads the sampled thread's own stack
// between its stack pointer and the stack's top, so a broken chain cannot fault.
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "app/diag/host_sampler.h"
#include "app/diag/module_table_posix.h"

namespace korvid::diag {

namespace {

// A sample that the sampled thread does not take within this time is counted as failed.
constexpr long kSampleTimeoutNs = 100 * 1000 * 1000;

enum SlotState : int { kIdle, kRequested, kBusy, kDone };

// The one sample in flight, shared with the signal handler.
struct SampleSlot {
    std::atomic<int> state{kIdle};
    std::atomic<long> thread{0};
    uint64_t stack_lo = 0;
    uint64_t stack_hi = 0;
    uint64_t frames[kProfileMaxFrames];
    unsigned count = 0;
};

SampleSlot g_slot;
sem_t g_slot_done;
std::once_flag g_handler_once;
bool g_handler_ready = false;

bool context_registers(void* context, uint64_t& pc, uint64_t& sp, uint64_t& fp) {
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    pc = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
    sp = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
    fp = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RBP]);
    return true;
#elif defined(__aarch64__)
    pc = uc->uc_mcontext.pc;
    sp = uc->uc_mcontext.sp;
    fp = uc->uc_mcontext.regs[29];
    return true;
#else
    (void)uc;
    pc = sp = fp = 0;
    return false;
#endif
}

// Each frame holds the caller's frame pointer and then the return address. The walk reads
// whatever the chain points at inside the stack, which no memory checker should judge.
__attribute__((no_sanitize("address"))) void walk_stack(void* context) {
    uint64_t pc, sp, fp;
    unsigned n = 0;
    if (context_registers(context, pc, sp, fp) && pc) {
        g_slot.frames[n++] = pc;
        const bool on_stack = sp >= g_slot.stack_lo && sp < g_slot.stack_hi;
        while (on_stack && n < kProfileMaxFrames && (fp & 7) == 0 && fp >= sp &&
               fp + 16 <= g_slot.stack_hi) {
            const auto* frame = reinterpret_cast<const uint64_t*>(fp);
            const uint64_t ret = frame[1];
            if (ret == 0) break;
            g_slot.frames[n++] = ret;
            if (frame[0] <= fp) break;
            fp = frame[0];
        }
    }
    g_slot.count = n;
}

void sample_handler(int, siginfo_t*, void* context) {
    const int saved_errno = errno;
    int expected = kRequested;
    if (static_cast<long>(syscall(SYS_gettid)) == g_slot.thread.load() &&
        g_slot.state.compare_exchange_strong(expected, kBusy)) {
        walk_stack(context);
        g_slot.state.store(kDone);
        sem_post(&g_slot_done);
    }
    errno = saved_errno;
}

// The handler stays installed for the process's life: a request that timed out may still be
// delivered after the profiler stopped, and then finds the slot idle.
void install_handler() {
    if (sem_init(&g_slot_done, 0, 0) != 0) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = sample_handler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    g_handler_ready = sigaction(SIGPROF, &action, nullptr) == 0;
}

// Waits for the posted sample; false when the time ran out.
bool wait_done(long timeout_ns) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += timeout_ns;
    deadline.tv_sec += deadline.tv_nsec / 1000000000;
    deadline.tv_nsec %= 1000000000;
    for (;;) {
        if (sem_timedwait(&g_slot_done, &deadline) == 0) return true;
        if (errno != EINTR) return false;
    }
}

class PosixSampler : public HostSampler {
public:
    PosixSampler(HostProfiler& profiler, pthread_t target)
        : profiler_(profiler), target_(target), thread_([this] { run(); }) {}

    void join() override {
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        // The sampler keeps its period best at the highest priority the host grants.
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

        ModuleTable modules;
        uint64_t frames[kProfileMaxFrames];
        while (!profiler_.stop.load()) {
            if (!profiler_.wait_interval()) break;
            const unsigned count = take_sample(frames);
            if (count == 0) {
                profiler_.table.add_failure();
                profiler_.failed.fetch_add(1);
                continue;
            }
            profiler_.table.add_sample(frames, count, modules);
            profiler_.samples.fetch_add(1);
        }
    }

    unsigned take_sample(uint64_t* frames) {
        g_slot.count = 0;
        g_slot.state.store(kRequested);
        if (pthread_kill(target_, SIGPROF) != 0) {
            g_slot.state.store(kIdle);
            return 0;
        }
        if (!wait_done(kSampleTimeoutNs)) {
            int expected = kRequested;
            if (g_slot.state.compare_exchange_strong(expected, kIdle)) return 0;
            // The handler has begun and is about to post.
            while (sem_wait(&g_slot_done) != 0 && errno == EINTR) {
            }
        }
        const unsigned count = g_slot.count;
        std::memcpy(frames, g_slot.frames, count * sizeof frames[0]);
        g_slot.state.store(kIdle);
        return count;
    }

    HostProfiler& profiler_;
    pthread_t target_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<HostSampler> start_host_sampler(HostProfiler& profiler) {
    std::call_once(g_handler_once, install_handler);
    if (!g_handler_ready) return nullptr;

    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
            g_slot.stack_lo = reinterpret_cast<uint64_t>(addr);
            g_slot.stack_hi = g_slot.stack_lo + size;
        }
        pthread_attr_destroy(&attr);
    }
    g_slot.thread.store(static_cast<long>(syscall(SYS_gettid)));
    try {
        return std::make_unique<PosixSampler>(profiler, pthread_self());
    } catch (const std::system_error&) {
        return nullptr;
    }
}

}  // namespace korvid::diag
