// Runs a shell command and collects what it prints, for tests that compare a program's run
// under a reference (qemu, a host build) with ours.
#pragma once

#include <string>
#include <vector>

namespace korvid::test {

struct CommandOutcome {
    std::string output;  // standard output
    int exit_code = -1;  // -1 when the command did not exit normally
};

CommandOutcome run_command(const std::string& command);

// Whether a program is found on the PATH.
bool have_program(const std::string& name);

// The lines of a program's output, without their newlines.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace korvid::test
