/*
 * Starts a child process with its two output streams on pipes, gathers what it prints and returns
 * that with its exit code. `run_command` forks, `collect` drains both pipes together until each
 * one ends, and then the child is reaped. The order matters: a child facing a full pipe blocks in
 * its write, so waiting for its exit before reading could hang both.
 */
#include "tests/app/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Reads both pipes until the child has closed them. Pipes, not files, take the output, so a
// limit on file sizes that a test sets for the child applies only to the files it writes.
void collect(int out_fd, int err_fd, ProgramResult& result) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // `poll` skips negative descriptors, which is how a pipe closed below drops out. A
            // hang-up also sets `revents`, and `read` then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            texts[i]->append(buffer, static_cast<size_t>(n));
        }
    }
}

}  // namespace

ProgramResult run_command(const std::vector<std::string>& args,
                          const std::vector<std::pair<std::string, std::string>>& env,
                          const std::string& cwd) {
    ProgramResult result;
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec keeps these pipe ends out of the new program; the copies made by `dup2` do not
    // carry the flag and stay open.
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached when `execvp` fails. `_exit` skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent holds a write end, `read` never sees the end of the stream and `collect`
    // would not return.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid > 0) {
        collect(out_pipe[0], err_pipe[0], result);
    } else {
        close(out_pipe[0]);
        close(err_pipe[0]);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (pid > 0 && WIFEXITED(status)) result.code = WEXITSTATUS(status);
    return result;
}

int current_process_id() {
    return static_cast<int>(getpid());
}
