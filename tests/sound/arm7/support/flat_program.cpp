/*
 * Loads an ARM ELF into emulated sound RAM and runs it in user mode until it exits, halts or
 * fails. A SWI goes through a small handler in the vectors, whose store to the port reaches
 * ProgramBus::arm_write; that serves the call from the core's registers. The bus ends a run by
 * disabling the core and leaving either an exit code or an error, which run_program turns into the
 * result.
 */
#include "tests/sound/arm7/support/flat_program.h"

#include <cstdio>
#include <stdexcept>

#include "tests/support/programs/elf_image.h"

namespace korvid::aica::testing {
namespace {

constexpr std::uint32_t sys_exit = 1;
constexpr std::uint32_t sys_write = 4;
constexpr std::uint32_t sys_exit_group = 248;

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

void put32(std::vector<std::uint8_t>& ram, std::uint32_t at, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) ram[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

std::uint32_t get32(const std::vector<std::uint8_t>& ram, std::uint32_t at) {
    // Wraps the address into RAM and aligns it to a word, so any pc can be looked up: with 2 MB,
    // 0x200006 reads the word at 4.
    at &= Arm7::sound_ram_size - 4;
    return ram[at] | (ram[at + 1] << 8) | (ram[at + 2] << 16) |
           (static_cast<std::uint32_t>(ram[at + 3]) << 24);
}

// Every vector halts except SWI, whose handler hands the call to the port and returns.
void install_vectors(std::vector<std::uint8_t>& ram) {
    // The fill comes first because the SWI handler is two words long and also takes the slot of
    // the next vector.
    for (std::uint32_t at = 0; at < vectors_end; at += 4) put32(ram, at, halt_instruction);
    // Only the store itself matters, as arm_write ignores the value. The MOVS after it also
    // restores the caller's mode and flags.
    put32(ram, Arm7::vector_swi, 0xE58D0000);      // str r0, [sp]
    put32(ram, Arm7::vector_swi + 4, 0xE1B0F00E);  // movs pc, lr
}

}  // namespace

ProgramBus::ProgramBus() : ram(Arm7::sound_ram_size) {}

std::uint32_t ProgramBus::arm_read(std::uint32_t address, std::uint32_t) {
    error = "register read at " + hex(address);
    core->set_enabled(false);
    return 0;
}

void ProgramBus::arm_write(std::uint32_t address, std::uint32_t, std::uint32_t size) {
    // The bus sees the offset within the register region, so the port 0x00807FF0 arrives as
    // 0x7FF0.
    if (address != (system_call_port & 0x7FFF) || size != 4) {
        error = "register write at " + hex(address);
        core->set_enabled(false);
        return;
    }
    // r0 to r7 are not banked, so in the SWI handler these are still the program's arguments, and
    // a value put in r[0] is what the program gets back.
    std::uint32_t* r = core->r;
    switch (r[7]) {
        case sys_write:
            if (r[0] == 1 || r[0] == 2) {
                for (std::uint32_t i = 0; i < r[2]; ++i)
                    output.push_back(static_cast<char>(ram[(r[1] + i) & (ram.size() - 1)]));
            }
            // Other descriptors print nothing but still report the full length as written.
            r[0] = r[2];
            return;
        case sys_exit:
        case sys_exit_group:
            exited = true;
            exit_code = static_cast<int>(r[0] & 0xFF);
            core->set_enabled(false);
            return;
        default:
            error = "unsupported system call " + std::to_string(r[7]);
            core->set_enabled(false);
            return;
    }
}

std::uint32_t load_program(const std::string& path, std::vector<std::uint8_t>& ram) {
    const test::ElfImage image = test::read_elf_image(path, test::elf_machine_arm, "ARM");
    for (const auto& segment : image.segments) {
        // Summed in 64 bits so that a segment near the top of the address space cannot wrap past
        // the check.
        const std::uint64_t end = std::uint64_t{segment.address} + segment.bytes.size();
        // The vectors are written after loading and would overwrite anything below 0x20. The upper
        // bound, 0x1EFF00, keeps 64 KB for the stack.
        if (segment.address < vectors_end || end > stack_top - 0x10000)
            throw std::runtime_error(path + ": segment at " + hex(segment.address) +
                                     " outside the program area of sound RAM");
        std::copy(segment.bytes.begin(), segment.bytes.end(), ram.begin() + segment.address);
    }
    return image.entry;
}

ProgramResult run_program(const std::string& elf_path, std::uint64_t max_instructions) {
    ProgramResult result;
    ProgramBus bus;
    Arm7 core(bus);
    bus.core = &core;
    std::uint32_t entry = 0;
    try {
        entry = load_program(elf_path, bus.ram);
    } catch (const std::exception& e) {
        result.error = e.what();
        return result;
    }
    install_vectors(bus.ram);

    core.reset();
    core.set_enabled(true);
    // r13 is banked, so the port has to be set before the switch to user mode and the program's
    // stack after it.
    core.r[13] = system_call_port;  // SVC's stack pointer names the port
    core.switch_mode(Arm7::mode_usr, false);
    core.r[13] = stack_top;
    core.pc = entry;

    constexpr std::int32_t slice = 1 << 16;
    while (core.running) {
        // Checked only between slices, so a run can pass the limit before it stops.
        if (max_instructions && core.instructions >= max_instructions) {
            result.error = "instruction limit reached";
            break;
        }
        core.run(slice);
        if (!core.running) break;
        // A branch to itself keeps pc in place, so it is still there when the slice ends.
        if (get32(bus.ram, core.pc) != halt_instruction) continue;
        // A halt inside the vectors means an exception was taken; anywhere else it is the
        // program's own end. For an undefined instruction r14 holds the address after it, hence
        // the - 4.
        if (core.pc < vectors_end) {
            result.error = core.pc == Arm7::vector_undefined
                               ? "undefined instruction at " + hex(core.r[14] - 4)
                               : "exception vector " + hex(core.pc) + " reached";
        }
        break;
    }
    // An error found in the loop takes precedence over the one from the bus.
    if (!bus.exited && result.error.empty()) {
        if (!bus.error.empty())
            result.error = bus.error;
        else if (!core.running)
            result.error = "the core stopped in mode " + hex(core.mode);
    }
    result.output = bus.output;
    result.exit_code = bus.exited ? bus.exit_code : static_cast<int>(core.r[0] & 0xFF);
    result.instructions = core.instructions;
    return result;
}

}  // namespace korvid::aica::testing
