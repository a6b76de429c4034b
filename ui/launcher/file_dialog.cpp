/*
 * Finds a desktop dialog program, runs it as a child with its standard output on a pipe, and turns
 * what it prints into one answer in a ChosenDisc slot. A detached thread reads the pipe to its
 * end, reaps the child and puts the answer, which the launcher's loop polls for with take. The
 * FileDialog and that thread share a Child record, whose mutex keeps signalling and reaping apart.
 * On Windows no program is found and start returns false.
 */
#include "ui/launcher/file_dialog.h"

#include <cerrno>
#include <cstdlib>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include "ui/shell/split.h"

namespace lanterix::frontend {

// A second answer put before the first is taken replaces it. The flag is separate from the text,
// so that an empty path still arrives as an answer.
void ChosenDisc::put(std::string path) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = true;
    path_ = std::move(path);
}

bool ChosenDisc::take(std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return false;
    pending_ = false;
    path = std::move(path_);
    path_.clear();
    return true;
}

namespace {

constexpr const char* kImageFilterName = "Dreamcast disc images (*.cue, *.gdi, *.chd)";
// The extensions of "cue;gdi;chd", in both cases, since the file system here tells them apart.
constexpr const char* kImagePatterns = "*.cue *.gdi *.chd *.CUE *.GDI *.CHD";

#ifndef _WIN32
bool is_program(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a linked program counts, while a folder of that name does
    // not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}
#endif

}  // namespace

DialogProgram find_dialog_program() {
    DialogProgram found;
#ifndef _WIN32
    const std::vector<std::string> folders = split(std::getenv("PATH"), ':');
    // The program is the outer loop, so zenity in the last folder of PATH still wins over kdialog
    // in the first.
    for (const auto& [kind, name] : {std::pair{DialogProgram::zenity, "zenity"},
                                     std::pair{DialogProgram::kdialog, "kdialog"}}) {
        for (const std::string& folder : folders) {
            const std::string path = folder + "/" + name;
            if (is_program(path)) {
                found.kind = kind;
                found.path = path;
                return found;
            }
        }
    }
#endif
    return found;
}

std::vector<std::string> dialog_arguments(const DialogProgram& program, const std::string& folder) {
    std::vector<std::string> args{program.path};
    if (program.kind == DialogProgram::zenity) {
        args.push_back("--file-selection");
        // The trailing slash makes zenity open the folder itself, /discs/ for /discs, rather than
        // select an entry named discs in its parent.
        if (!folder.empty()) args.push_back("--filename=" + folder + "/");
        args.push_back(std::string("--file-filter=") + kImageFilterName + " | " + kImagePatterns);
        args.push_back("--file-filter=All files | *");
    } else if (program.kind == DialogProgram::kdialog) {
        args.push_back("--getopenfilename");
        args.push_back(folder.empty() ? "." : folder);
        // kdialog takes the patterns before the name and one filter per line.
        args.push_back(std::string(kImagePatterns) + "|" + kImageFilterName + "\n*|All files");
    }
    return args;
}

struct FileDialog::Child {
    std::mutex mutex;
    int pid = -1;
    // Until the waiting thread has seen the process end, and while the pid is not yet reaped, so
    // that a signal never reaches another process that took the number.
    bool running = false;
};

FileDialog::~FileDialog() {
#ifndef _WIN32
    if (!child_) return;
    std::lock_guard<std::mutex> lock(child_->mutex);
    if (child_->running) ::kill(child_->pid, SIGTERM);
#endif
}

bool FileDialog::start(const DialogProgram& program, const std::string& folder,
                       std::shared_ptr<ChosenDisc> slot) {
#ifdef _WIN32
    (void)program;
    (void)folder;
    (void)slot;
    return false;
#else
    if (program.kind == DialogProgram::none) return false;
    if (child_) {
        std::lock_guard<std::mutex> lock(child_->mutex);
        if (child_->running) return false;
    }
    const std::vector<std::string> args = dialog_arguments(program, folder);
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay unchanged until the spawn returns.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both ends out of the new program, while the copy made on descriptor 1
    // loses the flag and stays open. The launcher closes its own write end after the spawn, or the
    // read loop would never meet the end of the output.
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The toolkits' warnings are not the launcher's to show.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int status =
        ::posix_spawn(&pid, program.path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (status != 0) {
        ::close(out[0]);
        return false;
    }

    auto child = std::make_shared<Child>();
    child->pid = pid;
    child->running = true;
    child_ = child;
    const int read_end = out[0];
    // The thread shares ownership of the record and the slot and uses nothing of the FileDialog,
    // so it may outlive it.
    std::thread([child, slot, read_end] {
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(read_end, buffer, sizeof buffer);
            if (got > 0) {
                text.append(buffer, size_t(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
        ::close(read_end);
        siginfo_t info{};
        // This waits without the lock, so that the destructor can still signal an open dialog.
        // WNOWAIT leaves the reaping to waitpid under the lock.
        while (::waitid(P_PID, id_t(child->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        int exit_status = 0;
        {
            std::lock_guard<std::mutex> lock(child->mutex);
            child->running = false;
            ::waitpid(child->pid, &exit_status, 0);
        }
        std::string path;
        // A dialog ended by a signal or with another status leaves the path empty, and that empty
        // answer is still put.
        if (WIFEXITED(exit_status) && WEXITSTATUS(exit_status) == 0) {
            path = text.substr(0, text.find('\n'));
            if (!path.empty() && path.back() == '\r') path.pop_back();
        }
        slot->put(std::move(path));
    }).detach();
    return true;
#endif
}

}  // namespace lanterix::frontend
