/*
 * Runs a separate probe program that crashes in a chosen way, then checks how it died, what it
 * printed and the dump file it left. start() forks the probe with a controlled environment inside
 * a temporary home, finish() waits for it and collects its output, and run() does both. Small
 * parsers take the crash line and the dump apart, so the tests can compare modules, offsets and
 * threads. Each test has its own home folder, and only_dump expects a single dump there, so tests
 * that crash the probe repeatedly delete the dump after every pass.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/programs/command.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

struct ProbeRun {
    int signal = 0;  // the signal that ended the probe, 0 when it exited
    int exit_code = -1;
    std::string out;
    std::string err;
};

// A file that can't be opened gives an empty string, which lets wait_for_output poll before the
// probe has created its output.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A folder that can't be opened counts as empty. Names starting with a dot are skipped, which
// drops "." and "..".
std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        }
        closedir(d);
    }
    return names;
}

// "crash-<seconds>.dmp", or "crash-<seconds>-<n>.dmp" for a later dump of the same second.
bool is_dump_name(const std::string& name) {
    // "crash-" and ".dmp" take 10 characters, so 11 is the shortest name with a digit in it. The
    // size test comes first and keeps the substr calls in range.
    if (name.size() < 11 || name.rfind("crash-", 0) != 0 ||
        name.substr(name.size() - 4) != ".dmp") {
        return false;
    }
    const std::string stem = name.substr(6, name.size() - 10);
    const size_t dash = stem.find('-');
    const std::string seconds = stem.substr(0, dash);
    const std::string n = dash == std::string::npos ? "1" : stem.substr(dash + 1);
    auto digits = [](const std::string& s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    return digits(seconds) && digits(n);
}

// A fresh folder per test that stands in for the user's home.
class DiagCrashFilter : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/korvid-crash-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        prefs_ = home_ + "/data/korvid-recomp/korvid-recomp/";
    }
    void TearDown() override {
        const std::string cmd = "rm -rf '" + home_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    // Runs the probe with HOME and XDG_DATA_HOME in the test's folder, or without either;
    // data_home, when given, is XDG_DATA_HOME's value instead.
    ProbeRun run(const std::string& what, bool with_home = true, const char* data_home = nullptr) {
        return finish(start(what, with_home, data_home));
    }

    pid_t start(const std::string& what, bool with_home = true, const char* data_home = nullptr) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            // The inherited values are dropped even when new ones follow, since a second entry of
            // the same name would leave it open which one the probe sees.
            if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_DATA_HOME=", 0) == 0) continue;
            env.push_back(v);
        }
        if (with_home) {
            env.push_back("HOME=" + home_);
            // An empty data_home is not null, so it sets the variable to an empty string, which is
            // a different case from leaving it out.
            env.push_back("XDG_DATA_HOME=" + (data_home ? data_home : home_ + "/data"));
        }
        std::vector<char*> envp;
        // These pointers go into the strings held by env, so env must not grow or change from here
        // until execve has run.
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string probe = KORVID_CRASH_PROBE;
        std::string arg = what;
        char* argv[] = {probe.data(), arg.data(), nullptr};
        const std::string out_path = home_ + "/out.txt";
        const std::string err_path = home_ + "/err.txt";

        // A later run must not find the earlier one's output.
        unlink(out_path.c_str());
        unlink(err_path.c_str());
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // The probe's current folder becomes the test's home, so a dump written to a relative
            // path lands where the test looks and TearDown removes it. _exit ends the child
            // without running the test program's exit handlers or flushing its copied buffers.
            if (out < 0 || err < 0 || chdir(home_.c_str()) != 0) _exit(127);
            dup2(out, 1);
            dup2(err, 2);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        return pid;
    }

    ProbeRun finish(pid_t pid) {
        const std::string out_path = home_ + "/out.txt";
        const std::string err_path = home_ + "/err.txt";
        ProbeRun r;
        int status = 0;
        // The files are read after the probe has ended, so its output is complete. A probe killed
        // by a signal keeps exit_code -1, and one that exits keeps signal 0.
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
        if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
        r.out = read_file(out_path);
        r.err = read_file(err_path);
        return r;
    }

    // The one dump in a folder, its full path.
    std::string only_dump(const std::string& folder) {
        std::vector<std::string> dumps;
        for (const auto& name : files_in(folder)) {
            if (is_dump_name(name)) dumps.push_back(name);
        }
        EXPECT_EQ(dumps.size(), 1u) << folder;
        return dumps.empty() ? "" : folder + dumps[0];
    }

    // Waits until the probe has written this to its standard output.
    bool wait_for_output(const std::string& text) {
        // 500 tries with 10 ms between them wait about 5 seconds before giving up.
        for (int i = 0; i < 500; ++i) {
            if (read_file(home_ + "/out.txt").find(text) != std::string::npos) return true;
            usleep(10000);
        }
        return false;
    }

    std::string home_;
    std::string prefs_;
};

// Resolved to an absolute path without links, the form in which the tests expect the probe in
// crash lines, frames and maps.
std::string probe_path() {
    char buf[4096];
    const char* p = realpath(KORVID_CRASH_PROBE, buf);
    return p ? p : "";
}

unsigned long long fault_offset(const ProbeRun& r) {
    const size_t at = r.out.find("fault-offset 0x");
    if (at == std::string::npos) return 0;
    // "fault-offset 0x" is 15 characters long, so the hexadecimal digits start right after it. A
    // missing line gives 0, which the caller rejects.
    return std::stoull(r.out.substr(at + 15), nullptr, 16);
}

bool is_number(const std::string& s, int base) {
    if (s.empty()) return false;
    const char* digits = base == 16 ? "0123456789abcdef" : "0123456789";
    return s.find_first_not_of(digits) == std::string::npos;
}

// The parts of "crash: exception 0x%08lX at %p (%s + 0x%llx) on thread %lu[, %s of %p]".
struct CrashLineParts {
    bool found = false;
    std::string code, at, module, offset, thread, access;
};

CrashLineParts crash_line(const std::string& err) {
    CrashLineParts p;
    // The leading line break ties the match to the start of a line. The search for the line's end
    // therefore begins one character later, or it would find this same break.
    const std::string intro = "\ncrash: exception 0x";
    const size_t start = err.find(intro);
    if (start == std::string::npos) return p;
    const size_t end = err.find('\n', start + 1);
    if (end == std::string::npos) return p;
    const std::string line = err.substr(start + intro.size(), end - start - intro.size());
    const size_t at = line.find(" at ");
    // The search starts behind the blank of " at ", so an address printed as "(nil)" is not taken
    // for the opening bracket: in " at (nil) (?" the match is the bracket before the question
    // mark.
    const size_t open = line.find(" (", at + 4);
    const size_t close = line.rfind(") on thread ");
    if (at == std::string::npos || open == std::string::npos || close == std::string::npos) {
        return p;
    }
    const std::string inside = line.substr(open + 2, close - open - 2);
    // Searching from the right lets a module path contain " + 0x" or brackets itself; the last
    // match is the one in front of the offset.
    const size_t plus = inside.rfind(" + 0x");
    if (plus == std::string::npos) return p;
    p.code = line.substr(0, at);
    p.at = line.substr(at + 4, open - at - 4);
    p.module = inside.substr(0, plus);
    p.offset = inside.substr(plus + 5);
    // ") on thread " is 12 characters long. What follows the thread's digits, such as ", read of
    // (nil)", is kept with its comma, and is empty when the line reports no access.
    const std::string rest = line.substr(close + 12);
    const size_t digits = rest.find_first_not_of("0123456789");
    p.thread = rest.substr(0, digits);
    p.access = digits == std::string::npos ? "" : rest.substr(digits);
    p.found = true;
    return p;
}

// The C library prints a null pointer as "(nil)" and other pointers as 0x with lower-case digits.
bool is_pointer(const std::string& s) {
    return s == "(nil)" || (s.rfind("0x", 0) == 0 && is_number(s.substr(2), 16));
}


// Faults inside the probe name the probe with the faulting function's offset.
TEST_F(DiagCrashFilter, CrashLineNamesExceptionModuleAndAccess) {
    const struct {
        const char* what;
        int signal;
        const char* code;
        const char* access;
    } cases[] = {
        {"read", SIGSEGV, "C0000005", ", read of (nil)"},
        {"write", SIGSEGV, "C0000005", ", write of (nil)"},
        {"illegal", SIGILL, "C000001D", ""},
        {"divide", SIGFPE, "C0000094", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProbeRun r = run(c.what);
        EXPECT_EQ(r.signal, c.signal);
        const CrashLineParts line = crash_line(r.err);
        ASSERT_TRUE(line.found) << r.err;
        EXPECT_EQ(line.code, c.code);
        EXPECT_TRUE(is_pointer(line.at)) << line.at;
        EXPECT_EQ(line.module, probe_path());
        EXPECT_TRUE(is_number(line.offset, 16)) << line.offset;
        EXPECT_TRUE(is_number(line.thread, 10)) << line.thread;
        EXPECT_EQ(line.access, c.access);
        const unsigned long long offset = std::stoull(line.offset, nullptr, 16);
        const unsigned long long function = fault_offset(r);
        ASSERT_NE(function, 0u) << r.out;
        // The probe prints where its faulting function starts, and the reported offset must fall
        // within the 256 bytes from there. That catches an offset taken from the wrong base
        // without fixing the exact instruction.
        EXPECT_GE(offset, function);
        EXPECT_LT(offset, function + 256);

        const std::string dump = only_dump(prefs_);
        EXPECT_NE(r.err.find("crash: minidump written to " + dump + "\n"), std::string::npos)
            << r.err;
        // The next pass shares this home, and a dump left behind would make only_dump find two.
        unlink(dump.c_str());
    }
}

TEST_F(DiagCrashFilter, AddressInNoModuleIsUnknown) {
    // The probe jumps to address zero, so the faulting instruction itself lies at null. No module
    // covers it, which gives the question mark and offset 0, and the failed fetch is reported as a
    // read.
    const ProbeRun r = run("call");
    EXPECT_EQ(r.signal, SIGSEGV);
    const CrashLineParts line = crash_line(r.err);
    ASSERT_TRUE(line.found) << r.err;
    EXPECT_EQ(line.code, "C0000005");
    EXPECT_EQ(line.at, "(nil)");
    EXPECT_EQ(line.module, "?");
    EXPECT_EQ(line.offset, "0");
    EXPECT_EQ(line.access, ", read of (nil)");
}

TEST_F(DiagCrashFilter, DumpHoldsRegistersFramesStackAndModules) {
    const ProbeRun r = run("write");
    ASSERT_EQ(r.signal, SIGSEGV);
    const std::vector<std::string> dump = korvid::test::split_lines(read_file(only_dump(prefs_)));
    ASSERT_GT(dump.size(), 30u);
    EXPECT_EQ(dump[0], "korvid crash dump 1");
    // On Linux, signal 11 is SIGSEGV and code 1 means that no page is mapped at the address.
    EXPECT_EQ(dump[1], "signal 11 code 1");
    EXPECT_EQ(dump[2].rfind("exception 0xC0000005 at 0x", 0), 0u) << dump[2];
    EXPECT_NE(dump[2].find(" (" + probe_path() + " + 0x"), std::string::npos) << dump[2];
    EXPECT_EQ(dump[3], "access write of (nil)");
    EXPECT_EQ(dump[4].rfind("thread ", 0), 0u);
    EXPECT_EQ(dump[5].rfind("time ", 0), 0u);
    EXPECT_EQ(dump[6], "registers");
    EXPECT_EQ(dump.back(), "end");

    // Gives the index of the first line with this prefix, or dump.size() when there is none, which
    // is why each result is compared with the size before it is used.
    auto line_index = [&](const std::string& prefix) {
        for (size_t i = 0; i < dump.size(); ++i) {
            if (dump[i].rfind(prefix, 0) == 0) return i;
        }
        return dump.size();
    };
    // A user-mode write to a page that is not there.
    EXPECT_LT(line_index("  err 0000000000000006"), dump.size());
    EXPECT_LT(line_index("  cr2 0000000000000000"), dump.size());
    const size_t rip = line_index("  rip ");
    ASSERT_LT(rip, dump.size());
    // Two blanks, "rip" and another blank make 6 characters, followed by 16 hexadecimal digits for
    // the 64-bit register.
    EXPECT_EQ(dump[rip].size(), 6u + 16u);

    const size_t frames = line_index("frames");
    ASSERT_LT(frames + 1, dump.size());
    EXPECT_NE(dump[frames + 1].find(" " + probe_path() + " + 0x"), std::string::npos)
        << dump[frames + 1];

    const size_t stack = line_index("stack 0x");
    ASSERT_LT(stack + 1, dump.size());
    // Position 6 is the start of the address after "stack ", so a blank found from there on shows
    // that the line has a second field.
    EXPECT_NE(dump[stack].find(' ', 6), std::string::npos);
    const std::string& words = dump[stack + 1];
    // An indent of 2, an address of 16 digits, a colon and four words of a blank plus 16 digits
    // make 87 characters.
    EXPECT_EQ(words.size(), 2u + 16u + 1u + 4u * 17u) << words;
    EXPECT_EQ(words.substr(18, 1), ":") << words;

    const size_t maps = line_index("maps");
    ASSERT_LT(maps + 1, dump.size());
    bool probe_mapped = false;
    // The bound leaves out the last line, which is "end" and not a mapping. A mapping line ends in
    // the file's path, hence the comparison of the tail.
    for (size_t i = maps + 1; i + 1 < dump.size(); ++i) {
        const std::string& m = dump[i];
        if (m.size() > probe_path().size() &&
            m.substr(m.size() - probe_path().size()) == probe_path()) {
            probe_mapped = true;
        }
    }
    EXPECT_TRUE(probe_mapped);
}

// Without a per-user folder the dump goes to the current folder.
TEST_F(DiagCrashFilter, NoPreferenceFolderDumpsInCurrentFolder) {
    const ProbeRun r = run("read", false);
    EXPECT_EQ(r.signal, SIGSEGV);
    EXPECT_NE(r.err.find("\ncrash: exception 0xC0000005"), std::string::npos) << r.err;
    const std::string dump = only_dump(home_ + "/");
    // The message holds the bare file name. The path from only_dump starts with the home folder,
    // so that and one slash are cut off.
    EXPECT_NE(r.err.find("crash: minidump written to " + dump.substr(home_.size() + 1) + "\n"),
              std::string::npos)
        << r.err;
}

// An empty XDG_DATA_HOME counts as unset: the dump goes below the home folder, not to a folder
// at the file-system root.
TEST_F(DiagCrashFilter, EmptyDataHomeDumpsBelowTheHomeFolder) {
    const ProbeRun r = run("read", true, "");
    EXPECT_EQ(r.signal, SIGSEGV);
    const std::string dump = only_dump(home_ + "/.local/share/korvid-recomp/korvid-recomp/");
    EXPECT_NE(r.err.find("crash: minidump written to " + dump + "\n"), std::string::npos) << r.err;
}

TEST_F(DiagCrashFilter, StackOverflowOnAnotherThreadIsReported) {
    // The overflowing thread has no stack left for a handler, so a report at all shows that the
    // handler ran on a stack of its own. The fault is a write to a real address, not to null.
    const ProbeRun r = run("overflow");
    EXPECT_EQ(r.signal, SIGSEGV);
    const CrashLineParts line = crash_line(r.err);
    ASSERT_TRUE(line.found) << r.err;
    EXPECT_EQ(line.code, "C0000005");
    EXPECT_EQ(line.module, probe_path());
    EXPECT_EQ(line.access.rfind(", write of 0x", 0), 0u) << line.access;
    only_dump(prefs_);
}

// A thread that took the handler's stack gives it back when it ends.
TEST_F(DiagCrashFilter, AttachedThreadEndsCleanly) {
    const ProbeRun r = run("attach");
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "attached\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(DiagCrashFilter, TwoThreadsCrashingReportOnce) {
    const ProbeRun r = run("together");
    EXPECT_EQ(r.signal, SIGSEGV);
    size_t lines = 0;
    // Both threads fault, but a single crash line and a single dump are allowed, whichever thread
    // comes first.
    for (size_t at = r.err.find("crash: exception"); at != std::string::npos;
         at = r.err.find("crash: exception", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << r.err;
    EXPECT_NE(r.err.find("crash: minidump written to "), std::string::npos) << r.err;
    only_dump(prefs_);
}

// A crash signal another process sends is no fault: the line names the sender, not an address.
TEST_F(DiagCrashFilter, SentSignalNamesItsSender) {
    const struct {
        const char* how;
        int signal;
    } cases[] = {{"kill", SIGSEGV}, {"sigqueue", SIGBUS}, {"tgkill", SIGILL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const pid_t pid = start("wait");
        // The signal must not arrive before the probe is ready for it, or it would end the probe
        // without a report.
        ASSERT_TRUE(wait_for_output("waiting\n"));
        const std::string how = c.how;
        if (how == "kill") {
            ASSERT_EQ(kill(pid, c.signal), 0);
        } else if (how == "sigqueue") {
            ASSERT_EQ(sigqueue(pid, c.signal, sigval{7}), 0);
        } else {
            // Called through syscall with the process id twice, because on Linux the main thread's
            // id equals the process id.
            ASSERT_EQ(syscall(SYS_tgkill, pid, pid, c.signal), 0);
        }
        const ProbeRun r = finish(pid);
        // The report doesn't swallow the signal: the probe still ends by the one it was sent.
        EXPECT_EQ(r.signal, c.signal);
        const std::string intro = "\ncrash: signal " + std::to_string(c.signal) +
                                  " sent by process " + std::to_string(getpid()) + " (" + how +
                                  ") at 0x";
        const size_t at = r.err.find(intro);
        ASSERT_NE(at, std::string::npos) << r.err;
        const std::string line = r.err.substr(at + 1, r.err.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(") on thread " + std::to_string(pid)), std::string::npos) << line;
        // " of " would come from an access part such as "read of", which makes no sense for a
        // signal that no memory access caused.
        EXPECT_EQ(line.find(" of "), std::string::npos) << line;
        EXPECT_EQ(r.err.find("crash: exception"), std::string::npos) << r.err;

        const std::string dump = only_dump(prefs_);
        const std::vector<std::string> lines = korvid::test::split_lines(read_file(dump));
        ASSERT_GT(lines.size(), 4u);
        EXPECT_EQ(lines[1], "signal " + std::to_string(c.signal) + " code " +
                                std::to_string(how == "kill"       ? SI_USER
                                               : how == "sigqueue" ? SI_QUEUE
                                                                   : SI_TKILL));
        EXPECT_EQ(lines[2].rfind("sent by process " + std::to_string(getpid()) + " user " +
                                     std::to_string(getuid()) + " (" + how + ") at 0x",
                                 0),
                  0u)
            << lines[2];
        // A fault's dump has its access line at this index. A sent signal has none, so the thread
        // line moves up by one.
        EXPECT_EQ(lines[3].rfind("thread ", 0), 0u) << lines[3];
        unlink(dump.c_str());
    }
}

// The frames follow the call chain from the registers the signal saved, including the caller
// of a function that keeps no frame of its own.
TEST_F(DiagCrashFilter, DumpFramesFollowTheCallChain) {
    const ProbeRun r = run("deep");
    ASSERT_EQ(r.signal, SIGSEGV);
    std::vector<std::pair<std::string, unsigned long long>> chain;
    for (const std::string& l : korvid::test::split_lines(r.out)) {
        // The probe prints its call chain as lines of "frame-offset", a function name and a
        // hexadecimal offset. Splitting on blanks and asking for exactly three words skips its
        // other output.
        const std::vector<std::string> f = [&] {
            std::vector<std::string> words;
            std::istringstream in(l);
            for (std::string w; in >> w;) words.push_back(w);
            return words;
        }();
        if (f.size() == 3 && f[0] == "frame-offset")
            chain.emplace_back(f[1], std::stoull(f[2], nullptr, 16));
    }
    ASSERT_EQ(chain.size(), 4u) << r.out;

    const std::vector<std::string> dump = korvid::test::split_lines(read_file(only_dump(prefs_)));
    const auto frames = std::find(dump.begin(), dump.end(), "frames");
    ASSERT_NE(frames, dump.end());
    const std::string in_probe = " " + probe_path() + " + 0x";
    std::vector<unsigned long long> offsets;
    // Frame lines are indented by two blanks, so the loop ends at the next section's heading.
    // Frames in other modules, such as the C library, are passed over.
    for (auto l = frames + 1; l != dump.end() && l->rfind("  ", 0) == 0; ++l) {
        const size_t at = l->find(in_probe);
        if (at != std::string::npos)
            offsets.push_back(std::stoull(l->substr(at + in_probe.size()), nullptr, 16));
    }
    // The faulting function, then the return addresses into each caller, innermost first.
    ASSERT_GE(offsets.size(), chain.size()) << read_file(only_dump(prefs_));
    // The two lists are compared position by position, so one caller missing from the dump shifts
    // the rest and fails. Each address must lie within 128 bytes of its function's start.
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(chain[i].first);
        EXPECT_GE(offsets[i], chain[i].second);
        EXPECT_LT(offsets[i], chain[i].second + 128);
    }
}

// Processes crashing in the same second each keep their own dump; none replaces another.
TEST_F(DiagCrashFilter, DumpsOfOneSecondKeepTheirOwnNames) {
    // Dumps are planted for every second of the hour ahead, so the probe's crash finds its
    // second taken however long the machine keeps it from starting.
    const long now = static_cast<long>(time(nullptr));
    // No probe has run yet in this home, so the folder the dumps are planted in has to be made
    // here.
    ASSERT_EQ(std::system(("mkdir -p '" + prefs_ + "'").c_str()), 0);
    for (long t = now - 2; t <= now + 3600; ++t) {
        std::ofstream(prefs_ + "crash-" + std::to_string(t) + ".dmp") << "planted\n";
    }
    const ProbeRun r = run("write");
    ASSERT_EQ(r.signal, SIGSEGV);
    std::vector<std::string> fresh;
    for (const std::string& name : files_in(prefs_)) {
        ASSERT_TRUE(is_dump_name(name)) << name;
        // The planted files are recognised by their content. If the probe had overwritten one, its
        // name would be without "-1" and the check below would fail.
        if (read_file(prefs_ + name) != "planted\n") fresh.push_back(name);
    }
    ASSERT_EQ(fresh.size(), 1u);
    // The first dump to find its second taken gets the suffix 1, as in "crash-1700-1.dmp" next to
    // "crash-1700.dmp".
    EXPECT_NE(fresh[0].find("-1.dmp"), std::string::npos) << fresh[0];
    EXPECT_NE(r.err.find("crash: minidump written to " + prefs_ + fresh[0] + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(prefs_ + fresh[0]).rfind("korvid crash dump 1\n", 0), 0u);
}

}  // namespace
