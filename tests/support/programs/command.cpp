/*
 * Runs shell commands through a pipe and gathers their standard output and exit code, with a
 * program lookup built on that and a line splitter.
 */
#include "tests/support/programs/command.h"

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <sstream>

namespace korvid::test {

CommandOutcome run_command(const std::string& command) {
    CommandOutcome o;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) o.output.append(buf.data(), n);
    const int status = pclose(pipe);
    // A shell ended by a signal has no exit status, so it gives -1.
    o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

bool have_program(const std::string& name) {
    // The lookup's status is read from the printed text.
    return run_command("command -v '" + name + "' >/dev/null 2>&1; echo $?").output == "0\n";
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace korvid::test
