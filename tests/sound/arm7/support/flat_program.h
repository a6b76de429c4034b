// Runs a freestanding ARM program on the sound CPU: the ELF's segments in the 2 MB sound RAM,
// the program started in user mode, and its Linux write and exit system calls served through
// the SWI vector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/arm7/arm7.h"

namespace korvid::aica::testing {

// Where the tool puts things in sound RAM.
inline constexpr std::uint32_t vectors_end = 0x20;             // programs load above this
inline constexpr std::uint32_t stack_top = 0x1FFF00;           // user stack, growing down
inline constexpr std::uint32_t system_call_port = 0x00807FF0;  // SVC r13: the register the SWI
                                                               // handler stores to
inline constexpr std::uint32_t halt_instruction = 0xEAFFFFFE;  // B to itself

// Sound RAM and a register region in which only the system-call port exists.
class ProgramBus : public ArmBus {
public:
    ProgramBus();
    std::uint8_t* sound_ram() override { return ram.data(); }
    std::uint32_t arm_read(std::uint32_t address, std::uint32_t size) override;
    void arm_write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    std::vector<std::uint8_t> ram;
    Arm7* core = nullptr;
    std::string output;  // bytes written to fd 1 or 2
    bool exited = false;
    int exit_code = 0;
    std::string error;  // why the run stopped, when it was not the program's exit
};

struct ProgramResult {
    std::string output;
    int exit_code = 0;
    std::uint64_t instructions = 0;
    std::string error;  // set when the run ended in an error instead of exit or halt
};

// Copies the ELF's segments into RAM and returns the entry; throws std::runtime_error.
std::uint32_t load_program(const std::string& path, std::vector<std::uint8_t>& ram);

// Runs the program until it exits, halts on a B to itself (exit code r0), takes an exception
// or reaches max_instructions (0: no limit).
ProgramResult run_program(const std::string& elf_path, std::uint64_t max_instructions = 0);

}  // namespace korvid::aica::testing
