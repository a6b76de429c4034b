#pragma once

// The open-file dialog of the launcher. SDL2 has none, so the desktop's own dialog program
// (zenity, or kdialog where only that is installed) runs as a child process, and a thread of
// its own waits for it and leaves the answer in a slot the launcher's loop reads.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lanterix::frontend {

// The dialog's answer, waiting for the launcher's next pass. Held by shared ownership, so that
// a dialog that answers after the launcher has gone still writes into a slot that exists.
class ChosenDisc {
public:
    // The chosen path in UTF-8, empty when nothing was chosen.
    void put(std::string path);
    // The answer once; false while none waits.
    bool take(std::string& path);

private:
    std::mutex mutex_;
    bool pending_ = false;
    std::string path_;
};

// The program that shows the dialog, found on PATH: zenity first, then kdialog.
struct DialogProgram {
    enum Kind { none, zenity, kdialog };
    Kind kind = none;
    std::string path;
};
DialogProgram find_dialog_program();

// The dialog's argument vector: one image of .cue, .gdi or .chd, or any file, starting in
// `folder` (its program's own choice when empty).
std::vector<std::string> dialog_arguments(const DialogProgram& program, const std::string& folder);

// One dialog: its child process and the thread that waits for it.
class FileDialog {
public:
    FileDialog() = default;
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;
    // Closes a dialog that is still open (its answer is then empty); the waiting thread ends on
    // its own.
    ~FileDialog();

    // Starts the program without a shell; false when it cannot be started. The answer reaches
    // `slot` from the waiting thread: the first line the program printed when it exited with 0,
    // otherwise an empty path.
    bool start(const DialogProgram& program, const std::string& folder,
               std::shared_ptr<ChosenDisc> slot);

private:
    struct Child;
    std::shared_ptr<Child> child_;
};

}  // namespace lanterix::frontend
