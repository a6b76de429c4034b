/*
 * Runs the host profiler on threads whose behaviour the tests control, then reads back the file it
 * wrote. A test starts the profiler on the thread to be sampled, stops it, and only then passes
 * the file through read_file, parse and parse_header. Frames are matched by module offset against
 * the bounds of two dedicated sections. The profiler is shared by the whole process, so a test
 * must stop it before the next one starts it.
 */
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/diag/host_profiler.h"

// The linker defines these bounds for a section whose name is a valid C identifier, which is why
// the section names have no leading dot. They are declared as arrays so that the name itself is
// the address; the stop symbol lies one past the last byte.
extern "C" const char __start_diag_spin[];
extern "C" const char __stop_diag_spin[];
extern "C" const char __start_diag_spin_caller[];
extern "C" const char __stop_diag_spin_caller[];

namespace {

// The empty asm takes x as an input, so the call has an effect the compiler must keep.
__attribute__((noinline)) void spin_tick(uint64_t x) {
    asm volatile("" ::"r"(x));
}

// The spinning function and its caller sit in sections of their own, so a frame's offset
// tells which of them it lies in. The spinner calls out now and then: a leaf function may be
// built without a frame, and its caller would then be missing from the chain.
__attribute__((noinline, section("diag_spin"))) uint64_t spin(const std::atomic<bool>& stop) {
    uint64_t x = 1;
    // Relaxed order is enough because the flag publishes no other data.
    for (uint64_t i = 1; !stop.load(std::memory_order_relaxed); ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        // Tells the compiler that x may have changed here, so it cannot fold the rounds together
        // or work out the result ahead of time.
        asm volatile("" : "+r"(x));
        // The mask lets one round in 1048576 through, so nearly all the time is spent in this
        // function and not in the callee.
        if ((i & 0xFFFFF) == 0) spin_tick(x);
    }
    return x;
}

__attribute__((noinline, section("diag_spin_caller"))) uint64_t spin_caller(
    const std::atomic<bool>& stop) {
    // The work after the call keeps it from becoming a jump, which would drop this function from
    // the frame chain.
    const uint64_t x = spin(stop);
    asm volatile("" ::"r"(x));
    return x + 1;
}

// A file that cannot be opened reads as an empty string, which parse_header then reports as not
// ok.
std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The process id keeps test processes that run at the same time from sharing a file.
std::string temp_path(const char* name) {
    return ::testing::TempDir() + "diag-prof-" + std::to_string(getpid()) + "-" + name;
}

// dl_iterate_phdr visits the main program first, and the nonzero return ends the walk there, so
// data receives the program's own load bias.
int main_program_bias(dl_phdr_info* info, size_t, void* data) {
    *static_cast<uint64_t*>(data) = info->dlpi_addr;
    return 1;
}

std::string program_file_name() {
    char buf[4096];
    // readlink does not terminate the text, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    const std::string path(buf, static_cast<size_t>(n));
    return path.substr(path.rfind('/') + 1);
}

struct Header {
    bool ok = false;
    unsigned long long samples = 0;
    double seconds = 0;
    unsigned interval = 0;
    unsigned long long failed = 0;
};

// Reads the header line and checks that it is exactly what its own numbers print as.
Header parse_header(const std::string& line) {
    Header h;
    if (std::sscanf(line.c_str(),
                    "# lanterix host profile: %llu samples over %lf s, interval %u us, %llu failed",
                    &h.samples, &h.seconds, &h.interval, &h.failed) != 4) {
        return h;
    }
    char again[256];
    // sscanf is lenient: it accepts 1.5 for the seconds and still returns 4 if the text after the
    // last number is wrong. Printing the numbers again gives 1.50 and the full wording, so such a
    // line fails the comparison.
    std::snprintf(again, sizeof again,
                  "# lanterix host profile: %llu samples over %.2f s, interval %u us, %llu failed",
                  h.samples, h.seconds, h.interval, h.failed);
    h.ok = line == again;
    return h;
}

struct Line {
    unsigned long long count;
    std::vector<std::string> frames;
};

struct Profile {
    std::string header;
    std::vector<Line> lines;
};

// Splits a line such as "12 app+0x1a;app+0x2b" into the count 12 and two frames, innermost first.
// Only the first space separates, so module names may contain spaces. A line without a leading
// number makes stoull throw, which fails the test.
Profile parse(const std::string& text) {
    Profile p;
    std::istringstream in(text);
    std::getline(in, p.header);
    std::string line;
    while (std::getline(in, line)) {
        Line l;
        const size_t space = line.find(' ');
        l.count = std::stoull(line.substr(0, space));
        std::istringstream frames(line.substr(space + 1));
        std::string frame;
        while (std::getline(frames, frame, ';')) l.frames.push_back(frame);
        p.lines.push_back(l);
    }
    return p;
}

bool frame_in(const std::string& frame, const std::string& module, const char* lo, const char* hi) {
    // The last plus sign is the separator, since a module name may contain one itself.
    const size_t plus = frame.rfind('+');
    if (plus == std::string::npos || frame.substr(0, plus) != module) return false;
    uint64_t bias = 0;
    dl_iterate_phdr(main_program_bias, &bias);
    const uint64_t offset = std::stoull(frame.substr(plus + 1), nullptr, 16);
    // The section bounds are run-time addresses, so the bias comes off first. With a bias of
    // 0x555500000000 and bounds ending in 1200 and 1280, offset 0x1234 is inside and 0x1280 is
    // outside.
    return offset >= reinterpret_cast<uint64_t>(lo) - bias &&
           offset < reinterpret_cast<uint64_t>(hi) - bias;
}

TEST(DiagHostProfiler, SpinningFunctionIsOnTop) {
    const std::string path = temp_path("spin.txt");
    std::atomic<bool> stop{false};
    std::thread game([&] {
        // Started on the game thread itself, because that is the thread whose stacks are expected
        // in the file.
        start_host_profiler(path, 200);
        spin_caller(stop);
        stop_host_profiler();
    });
    // As many samples as the test needs, however busy the machine is.
    while (host_profiler_counts().samples < 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop.store(true);
    game.join();

    const Profile p = parse(read_file(path));
    const Header header = parse_header(p.header);
    ASSERT_TRUE(header.ok) << p.header;
    EXPECT_EQ(header.interval, 200u);
    const unsigned long long samples = header.samples;
    EXPECT_GE(samples, 20u);
    unsigned long long total = 0;
    const Line* top = nullptr;
    for (const Line& l : p.lines) {
        total += l.count;
        // A few samples may land outside the spin loop, around the start and the stop, so the test
        // judges the most frequent stack and not all of them.
        if (!top || l.count > top->count) top = &l;
    }
    EXPECT_EQ(total, samples);
    ASSERT_NE(top, nullptr);
    ASSERT_GE(top->frames.size(), 2u);
    const std::string program = program_file_name();
    EXPECT_TRUE(frame_in(top->frames[0], program, __start_diag_spin, __stop_diag_spin))
        << top->frames[0];
    // The frame-pointer chain leads on to the caller.
    EXPECT_TRUE(
        frame_in(top->frames[1], program, __start_diag_spin_caller, __stop_diag_spin_caller))
        << top->frames[1];
    unlink(path.c_str());
}

TEST(DiagHostProfiler, ShortIntervalIsRaisedAndEarlyStopWritesNoStacks) {
    const std::string path = temp_path("early.txt");
    testing::internal::CaptureStdout();
    // An interval of 50 us is below the minimum; both the printed message and the header must show
    // the raised value of 100.
    start_host_profiler(path, 50);
    stop_host_profiler();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "profile: sampling the game thread every 100 us into " + path + "\n");
    const Profile early = parse(read_file(path));
    const Header header = parse_header(early.header);
    EXPECT_TRUE(header.ok) << early.header;
    EXPECT_EQ(header.interval, 100u);
    unlink(path.c_str());

    // The stop does not wait for the long interval to pass: the profile's own time is shorter.
    testing::internal::CaptureStdout();
    start_host_profiler(path, 60000000);
    stop_host_profiler();
    testing::internal::GetCapturedStdout();
    const Profile empty = parse(read_file(path));
    const Header none = parse_header(empty.header);
    EXPECT_TRUE(none.ok) << empty.header;
    EXPECT_EQ(none.samples, 0u);
    EXPECT_EQ(none.failed, 0u);
    // The interval is 60 seconds, so a stop that waited for the next sample would push the run
    // time up to that limit.
    EXPECT_LT(none.seconds, none.interval / 1e6);
    EXPECT_EQ(none.interval, 60000000u);
    EXPECT_TRUE(empty.lines.empty());
    unlink(path.c_str());
}

TEST(DiagHostProfiler, SecondStartWhileRunningIsIgnored) {
    const std::string first = temp_path("first.txt");
    const std::string second = temp_path("second.txt");
    testing::internal::CaptureStdout();
    start_host_profiler(first, 1000);
    start_host_profiler(second, 1000);
    stop_host_profiler();
    stop_host_profiler();
    const std::string out = testing::internal::GetCapturedStdout();
    // Four calls may print two lines in all, so a message from the ignored start or the surplus
    // stop would raise the count.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    EXPECT_EQ(access(first.c_str(), F_OK), 0);
    EXPECT_NE(access(second.c_str(), F_OK), 0);
    unlink(first.c_str());
}

// A thread that never takes the sampling signal gives failed samples, not a hang.
TEST(DiagHostProfiler, UnansweredSamplesAreCountedAsFailed) {
    const std::string path = temp_path("blocked.txt");
    testing::internal::CaptureStdout();
    std::thread game([&] {
        sigset_t prof;
        sigemptyset(&prof);
        sigaddset(&prof, SIGPROF);
        // The mask belongs to the calling thread, so the block has to be set here, before the
        // start, and it ends with this thread instead of reaching later tests.
        pthread_sigmask(SIG_BLOCK, &prof, nullptr);
        start_host_profiler(path, 1000);
        // Waits for a failure to be counted while the profiler is still running; the stop must
        // then return although the signal is still blocked.
        while (host_profiler_counts().failed == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stop_host_profiler();
    });
    game.join();
    testing::internal::GetCapturedStdout();
    const Profile p = parse(read_file(path));
    const Header header = parse_header(p.header);
    ASSERT_TRUE(header.ok) << p.header;
    EXPECT_EQ(header.samples, 0u);
    EXPECT_GE(header.failed, 1u);
    EXPECT_TRUE(p.lines.empty());
    unlink(path.c_str());
}

}  // namespace
