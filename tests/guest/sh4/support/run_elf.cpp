// sh4_run_elf FILE.elf: runs a freestanding SH-4 program on the interpreter, prints what it
// writes and exits with its exit code (or 125 with a message when the run failed).
#include <cstdio>

#include "tests/guest/sh4/support/flat_program.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM.elf\n", argv[0]);
        return 2;
    }
    const auto result = korvid::sh4::testing::run_program(argv[1]);
    std::fwrite(result.output.data(), 1, result.output.size(), stdout);
    std::fflush(stdout);
    if (!result.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], result.error.c_str());
        return 125;
    }
    return result.exit_code;
}
