// arm7_run_elf PROGRAM.elf: runs a freestanding ARM program on the sound CPU and prints what
// it writes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/sound/arm7/support/flat_program.h"

namespace {

// Command-line front end for run_program: it parses an optional instruction limit and one ELF
// path, runs the program and passes on its output and exit code. Bad arguments give 2 and a failed
// run gives 125, with messages on stderr.
void usage(std::FILE* out, const char* name) {
    std::fprintf(out,
                 "usage: %s [--limit N] PROGRAM.elf\n"
                 "\n"
                 "Runs a freestanding ARMv4 program on the sound CPU and prints what it writes.\n"
                 "\n"
                 "The program's loadable segments go into the 2 MB sound RAM (between 0x20 and\n"
                 "0x1EFF00); it starts at its ELF entry in user mode with sp = 0x1FFF00 and the\n"
                 "flags clear. System calls are Linux EABI ones: SWI #0 with the number in r7\n"
                 "and arguments in r0-r2. write (4) to fd 1 or 2 prints r2 bytes from r1 and\n"
                 "returns r2 in r0; exit (1) and exit_group (248) end the run with r0 & 0xFF as\n"
                 "the exit code. A branch to itself also ends the run, with r0 & 0xFF as the\n"
                 "exit code. An undefined instruction, another exception, another system call,\n"
                 "a register access (address bit 23) or the instruction limit (--limit, none by\n"
                 "default) ends it with a message and exit code 125.\n",
                 name);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t limit = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            usage(stdout, argv[0]);
            return 0;
        }
        // As the last argument, --limit has no value and falls through to the check below, which
        // prints the usage.
        if (!std::strcmp(argv[i], "--limit") && i + 1 < argc) {
            char* end = nullptr;
            // Base 0 accepts decimal, hex and octal: 0x10 is 16 and 010 is 8.
            limit = std::strtoull(argv[++i], &end, 0);
            // Refuses an empty argument and trailing text such as 100k.
            if (!*argv[i] || *end) {
                std::fprintf(stderr, "%s: --limit needs a number, not %s\n", argv[0], argv[i]);
                return 2;
            }
            continue;
        }
        // Catches unknown options as well as a second program path.
        if (path || argv[i][0] == '-') {
            usage(stderr, argv[0]);
            return 2;
        }
        path = argv[i];
    }
    if (!path) {
        usage(stderr, argv[0]);
        return 2;
    }
    const auto result = korvid::aica::testing::run_program(path, limit);
    // Written by length because the output may contain zero bytes. It is printed even if the run
    // failed, and flushed so that it comes before the error message.
    std::fwrite(result.output.data(), 1, result.output.size(), stdout);
    std::fflush(stdout);
    if (!result.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", path, result.error.c_str());
        // A program can also exit with 125 itself; the message on stderr tells the two apart.
        return 125;
    }
    return result.exit_code;
}
