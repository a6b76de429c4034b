// The open-file dialog through stand-in dialog programs on PATH: zenity before kdialog, the
// arguments each is started with, a chosen file, a cancelled dialog, none installed, and a
// dialog still open when the launcher goes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "tests/support/env/scoped_env.h"
#include "tests/support/files/scratch.h"
#include "ui/launcher/file_dialog.h"

namespace {

namespace fs = std::filesystem;
using korvid::test::ScopedEnv;
using korvid::test::ScratchDir;
using lanterix::frontend::ChosenDisc;
using lanterix::frontend::DialogProgram;
using lanterix::frontend::FileDialog;

// Each test writes shell scripts named like the real dialog programs into a folder that is the
// whole of PATH, starts a FileDialog, and waits for the slot to be filled. The scripts leave their
// arguments in a file beside that folder, which arguments() reads back.
class StandInDialogs : public testing::Test {
protected:
    // A dialog program that writes its arguments one a line, prints `answer` and exits with
    // `status`; with `hang` it waits instead, as a dialog nobody answers.
    fs::path program(const std::string& name, const std::string& answer, int status,
                     bool hang = false) {
        fs::create_directories(bin);
        const fs::path path = bin / name;
        // For the name "zenity" the arguments go to zenity.args in the scratch folder. They are
        // written before any wait or answer, so they are complete by the time an answer arrives.
        // An empty `answer` prints nothing at all, not even a newline. `exec` makes the sleep take
        // the shell's place, so closing the dialog's process ends the sleep too and leaves no
        // child behind.
        korvid::test::write_text(
            path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                      (dir.path() / (name + ".args")).string() + "'\n" +
                      (hang ? "exec /bin/sleep 600\n" : std::string()) +
                      (answer.empty() ? "" : "printf '%s\\n' '" + answer + "'\n") + "exit " +
                      std::to_string(status) + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    std::vector<std::string> arguments(const std::string& name) {
        std::vector<std::string> lines;
        std::string text = korvid::test::read_text(dir.path() / (name + ".args"));
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }
    // Waits for the dialog's answer.
    static bool answer(ChosenDisc& slot, std::string& path) {
        // Tries at least 20 seconds in steps of a millisecond, because the answer comes from
        // another thread, and returns at once when it is there. A timeout returns false for the
        // caller to assert on.
        for (int i = 0; i < 20000; ++i) {
            if (slot.take(path)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    ScratchDir dir{"dialog"};
    fs::path bin = dir.path() / "bin";
    // PATH holds the scratch folder alone, so a real zenity or kdialog on the machine can't be
    // picked up. This is also why the scripts name /bin/sh and /bin/sleep in full.
    ScopedEnv path{"PATH", (dir.path() / "bin").c_str()};
};

// Zenity's form of a filter: a label, a bar, then the patterns. The patterns are given in both
// cases since matching may depend on it.
const char* const kImageFilter =
    "Dreamcast disc images (*.cue, *.gdi, *.chd) | *.cue *.gdi *.chd *.CUE *.GDI *.CHD";

TEST_F(StandInDialogs, ZenityIsPreferredAndItsChoiceArrives) {
    const fs::path zenity = program("zenity", "/discs/My Disc (USA).gdi", 0);
    // Installed as well, with another answer, so that a wrong preference would show in the chosen
    // path too.
    program("kdialog", "/not/this.gdi", 0);
    const DialogProgram found = lanterix::frontend::find_dialog_program();
    EXPECT_EQ(found.kind, DialogProgram::zenity);
    EXPECT_EQ(found.path, zenity.string());

    auto slot = std::make_shared<ChosenDisc>();
    FileDialog dialog;
    ASSERT_TRUE(dialog.start(found, "/discs/old", slot));
    std::string chosen;
    ASSERT_TRUE(answer(*slot, chosen));
    // The spaces and brackets in the name must come through unchanged, and the newline the script
    // prints after it must be gone.
    EXPECT_EQ(chosen, "/discs/My Disc (USA).gdi");
    // The folder "/discs/old" is passed with a slash added, which makes zenity open that folder
    // and not take "old" as a file name to select. Each filter is one argument, spaces and all.
    EXPECT_EQ(arguments("zenity"),
              (std::vector<std::string>{"--file-selection", "--filename=/discs/old/",
                                        std::string("--file-filter=") + kImageFilter,
                                        "--file-filter=All files | *"}));
    EXPECT_FALSE(slot->take(chosen)) << "one answer per dialog";
}

TEST_F(StandInDialogs, WithoutAFolderZenityStartsWhereItLikes) {
    program("zenity", "/a.cue", 0);
    auto slot = std::make_shared<ChosenDisc>();
    FileDialog dialog;
    // An empty folder leaves out --filename altogether, so zenity picks its own starting place.
    ASSERT_TRUE(dialog.start(lanterix::frontend::find_dialog_program(), "", slot));
    std::string chosen;
    ASSERT_TRUE(answer(*slot, chosen));
    EXPECT_EQ(
        arguments("zenity"),
        (std::vector<std::string>{"--file-selection", std::string("--file-filter=") + kImageFilter,
                                  "--file-filter=All files | *"}));
}

TEST_F(StandInDialogs, ACancelledDialogAnswersWithNothing) {
    program("zenity", "", 1);
    auto slot = std::make_shared<ChosenDisc>();
    FileDialog dialog;
    ASSERT_TRUE(dialog.start(lanterix::frontend::find_dialog_program(), "/discs", slot));
    // A text that no dialog gives, so the check below proves that the slot really delivered an
    // empty path and didn't just leave the string alone.
    std::string chosen = "unchanged";
    ASSERT_TRUE(answer(*slot, chosen));
    EXPECT_EQ(chosen, "");
}

TEST_F(StandInDialogs, AFailedDialogAnswersWithNothingEvenWhenItPrinted) {
    // The exit status decides, not the output: a path printed by a program that ends with 5 is
    // dropped, and the answer is the same empty path as for a cancel.
    program("zenity", "/half/written.gdi", 5);
    auto slot = std::make_shared<ChosenDisc>();
    FileDialog dialog;
    ASSERT_TRUE(dialog.start(lanterix::frontend::find_dialog_program(), "", slot));
    std::string chosen = "unchanged";
    ASSERT_TRUE(answer(*slot, chosen));
    EXPECT_EQ(chosen, "");
}

TEST_F(StandInDialogs, KdialogServesWhereOnlyItIsInstalled) {
    const fs::path kdialog = program("kdialog", "/discs/b.chd", 0);
    const DialogProgram found = lanterix::frontend::find_dialog_program();
    EXPECT_EQ(found.kind, DialogProgram::kdialog);
    EXPECT_EQ(found.path, kdialog.string());
    auto slot = std::make_shared<ChosenDisc>();
    FileDialog dialog;
    ASSERT_TRUE(dialog.start(found, "/discs", slot));
    std::string chosen;
    ASSERT_TRUE(answer(*slot, chosen));
    EXPECT_EQ(chosen, "/discs/b.chd");
    // Kdialog takes the folder as a plain argument without the added slash, and its filters the
    // other way round from zenity's: patterns, bar, label.
    EXPECT_EQ(arguments("kdialog"),
              (std::vector<std::string>{"--getopenfilename", "/discs",
                                        "*.cue *.gdi *.chd *.CUE *.GDI *.CHD|Dreamcast disc "
                                        "images (*.cue, *.gdi, *.chd)",
                                        "*|All files"}));
}

TEST_F(StandInDialogs, NeitherProgramMeansNoDialog) {
    fs::create_directories(bin);
    korvid::test::write_text(bin / "zenity", "not a program");  // not executable
    const DialogProgram found = lanterix::frontend::find_dialog_program();
    EXPECT_EQ(found.kind, DialogProgram::none);
    FileDialog dialog;
    // Starting with no program reports false at once, which leaves the caller to find another way
    // to ask.
    EXPECT_FALSE(dialog.start(found, "", std::make_shared<ChosenDisc>()));
}

// The launcher may end while its dialog is still open: the dialog is closed, and its thread
// answers later into a slot that it keeps alive itself.
TEST_F(StandInDialogs, ADialogOpenAtTheEndIsClosedAndItsAnswerStillHasASlot) {
    program("zenity", "/too/late.gdi", 0, true);
    auto slot = std::make_shared<ChosenDisc>();
    // Watches the slot without keeping it alive, so expired() tells when the last owner has let
    // go.
    const std::weak_ptr<ChosenDisc> watch = slot;
    {
        FileDialog dialog;
        ASSERT_TRUE(dialog.start(lanterix::frontend::find_dialog_program(), "", slot));
        // Gives the program time to start, so that the end of the scope meets an open dialog.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Drops the test's own share. With the FileDialog gone as well, what still holds the slot is
    // the waiting thread.
    slot.reset();
    EXPECT_FALSE(watch.expired()) << "the waiting thread holds the slot";
    for (int i = 0; i < 20000 && !watch.expired(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(watch.expired()) << "the closed dialog's thread answered and let the slot go";
}

}  // namespace
