#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/programs/command.h"

extern char** environ;

namespace {

struct ProbeRun {
    int signal = 0;  // the signal that ended the probe, 0 when it exited
    int exit_code = -1;
    std::string out;
    std::string err;
};

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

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

// A fresh folder per test that stands in for the user's home.
class DiagCrashFilter : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvid-crash-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        prefs_ = home_ + "/data/korvid-recomp/korvid-recomp/";
    }
    void TearDown() override {
        const std::string cmd = "rm -rf '" + home_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    // Runs the probe with HOME and XDG_DATA_HOME in the test's folder, or without either.
    ProbeRun run(const std::string& what, bool with_home = true) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_DATA_HOME=", 0) == 0) continue;
            env.push_back(v);
        }
        if (with_home) {
            env.push_back("HOME=" + home_);
            env.push_back("XDG_DATA_HOME=" + home_ + "/data");
        }
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string probe = KORVID_CRASH_PROBE;
        std::string arg = what;
        char* argv[] = {probe.data(), arg.data(), nullptr};
        const std::string out_path = home_ + "/out.txt";
        const std::string err_path = home_ + "/err.txt";

        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || chdir(home_.c_str()) != 0) _exit(127);
            dup2(out, 1);
            dup2(err, 2);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        ProbeRun r;
        int status = 0;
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
            const size_t digits = name.size() > 10 ? name.size() - 10 : 0;
            if (digits && name.rfind("crash-", 0) == 0 && name.substr(name.size() - 4) == ".dmp" &&
                name.find_first_not_of("0123456789", 6) == 6 + digits) {
                dumps.push_back(name);
            }
        }
        EXPECT_EQ(dumps.size(), 1u) << folder;
        return dumps.empty() ? "" : folder + dumps[0];
    }

    std::string home_;
    std::string prefs_;
};

std::string probe_path() {
    char buf[4096];
    const char* p = realpath(KORVID_CRASH_PROBE, buf);
    return p ? p : "";
}

unsigned long long fault_offset(const ProbeRun& r) {
    const size_t at = r.out.find("fault-offset 0x");
    if (at == std::string::npos) return 0;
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
    const std::string intro = "\ncrash: exception 0x";
    const size_t start = err.find(intro);
    if (start == std::string::npos) return p;
    const size_t end = err.find('\n', start + 1);
    if (end == std::string::npos) return p;
    const std::string line = err.substr(start + intro.size(), end - start - intro.size());
    const size_t at = line.find(" at ");
    const size_t open = line.find(" (", at + 4);
    const size_t close = line.rfind(") on thread ");
    if (at == std::string::npos || open == std::string::npos || close == std::string::npos) {
        return p;
    }
    const std::string inside = line.substr(open + 2, close - open - 2);
    const size_t plus = inside.rfind(" + 0x");
    if (plus == std::string::npos) return p;
    p.code = line.substr(0, at);
    p.at = line.substr(at + 4, open - at - 4);
    p.module = inside.substr(0, plus);
    p.offset = inside.substr(plus + 5);
    const std::string rest = line.substr(close + 12);
    const size_t digits = rest.find_first_not_of("0123456789");
    p.thread = rest.substr(0, digits);
    p.access = digits == std::string::npos ? "" : rest.substr(digits);
    p.found = true;
    return p;
}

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
        EXPECT_GE(offset, function);
        EXPECT_LT(offset, function + 256);

        const std::string dump = only_dump(prefs_);
        EXPECT_NE(r.err.find("crash: minidump written to " + dump + "\n"), std::string::npos)
            << r.err;
        unlink(dump.c_str());
    }
}

TEST_F(DiagCrashFilter, AddressInNoModuleIsUnknown) {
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
    EXPECT_EQ(dump[1], "signal 11 code 1");
    EXPECT_EQ(dump[2].rfind("exception 0xC0000005 at 0x", 0), 0u) << dump[2];
    EXPECT_NE(dump[2].find(" (" + probe_path() + " + 0x"), std::string::npos) << dump[2];
    EXPECT_EQ(dump[3], "access write of (nil)");
    EXPECT_EQ(dump[4].rfind("thread ", 0), 0u);
    EXPECT_EQ(dump[5].rfind("time ", 0), 0u);
    EXPECT_EQ(dump[6], "registers");
    EXPECT_EQ(dump.back(), "end");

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
    EXPECT_EQ(dump[rip].size(), 6u + 16u);

    const size_t frames = line_index("frames");
    ASSERT_LT(frames + 1, dump.size());
    EXPECT_NE(dump[frames + 1].find(" " + probe_path() + " + 0x"), std::string::npos)
        << dump[frames + 1];

    const size_t stack = line_index("stack 0x");
    ASSERT_LT(stack + 1, dump.size());
    EXPECT_NE(dump[stack].find(' ', 6), std::string::npos);
    const std::string& words = dump[stack + 1];
    EXPECT_EQ(words.size(), 2u + 16u + 1u + 4u * 17u) << words;
    EXPECT_EQ(words.substr(18, 1), ":") << words;

    const size_t maps = line_index("maps");
    ASSERT_LT(maps + 1, dump.size());
    bool probe_mapped = false;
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
    EXPECT_NE(r.err.find("crash: minidump written to " + dump.substr(home_.size() + 1) + "\n"),
              std::string::npos)
        << r.err;
}

TEST_F(DiagCrashFilter, StackOverflowOnAnotherThreadIsReported) {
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
    for (size_t at = r.err.find("crash: exception"); at != std::string::npos;
         at = r.err.find("crash: exception", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << r.err;
    EXPECT_NE(r.err.find("crash: minidump written to "), std::string::npos) << r.err;
    only_dump(prefs_);
}

}  // namespace
