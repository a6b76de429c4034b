// Runs a freestanding SH-4 Linux-style program on the interpreter: a flat 16 MB RAM, the ELF's
// loadable segments copied in, and the write and exit system calls served at TRAPA #0x13.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "guest/runtime/context.h"
#include "guest/runtime/memory.h"

namespace korvid::sh4::testing {

// 16 MB of main RAM reached directly; every other address reads 0 and drops writes.
class FlatMemory : public Memory {
public:
    FlatMemory();
    std::uint32_t read8(std::uint32_t addr) override;
    std::uint32_t read16(std::uint32_t addr) override;
    std::uint32_t read32(std::uint32_t addr) override;
    std::uint64_t read64(std::uint32_t addr) override;
    void write8(std::uint32_t addr, std::uint32_t value) override;
    void write16(std::uint32_t addr, std::uint32_t value) override;
    void write32(std::uint32_t addr, std::uint32_t value) override;
    void write64(std::uint32_t addr, std::uint64_t value) override;
    void sq_write(std::uint32_t addr, std::uint32_t value) override;
    void prefetch(std::uint32_t addr) override;

    std::uint64_t unmapped = 0;  // accesses outside RAM

private:
    std::vector<std::uint8_t> storage_;
};

struct ProgramResult {
    std::string output;  // bytes the program wrote to fd 1 or 2
    int exit_code = 0;
    std::uint64_t instructions = 0;
    std::string error;  // set when the run ended in an error instead of exit
};

// Loads the ELF's segments into RAM; returns the entry address or throws std::runtime_error.
std::uint32_t load_elf(const std::string& path, FlatMemory& mem);

// Runs the program from its entry with the stack at the top of RAM; max_instructions 0 is
// unlimited.
ProgramResult run_program(const std::string& elf_path, std::uint64_t max_instructions = 0);

}  // namespace korvid::sh4::testing
