#pragma once

#include <string>
#include <utility>
#include <vector>

// What a finished child process left behind.
struct ProgramResult {
    int code = -1;  // exit code, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the program with the arguments, optionally in a folder and with extra environment
// variables, and collects its exit code and both output streams.
ProgramResult run_command(const std::vector<std::string>& args,
                          const std::vector<std::pair<std::string, std::string>>& env = {},
                          const std::string& cwd = "");

// This process's id, for names that parallel test processes must not share.
int current_process_id();
