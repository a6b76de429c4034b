/*
 * Loads an ELF into a private 16 MB RAM, interprets it until it exits, fails or reaches the
 * instruction limit, and hands back its output and outcome. run_program fills the memory through
 * load_elf, sets the start registers and installs SyscallHooks before it calls interpret. The
 * hooks append written bytes straight to the result's string and turn the exit call into a C++
 * exception that unwinds the interpreter. The current hooks are shared state that outlives the
 * run, so the earlier ones go back before the local object dies.
 */
#include "tests/guest/sh4/support/flat_program.h"

#include <stdexcept>

#include "guest/runtime/runtime.h"
#include "guest/sh4/interpreter.h"
#include "tests/support/programs/elf_image.h"

namespace korvid::sh4::testing {
namespace {

constexpr std::uint32_t ram_size = 16 * 1024 * 1024;
constexpr std::uint32_t stack_top = 0x0CFFFF00;  // top of RAM in the area-3 mirror qemu can map
// Serves as both the initial return address and the address interpret stops at, so returning from
// the entry function ends the run.
constexpr std::uint32_t return_sentinel = 0xFFFFFFF0;

// Not derived from std::exception, so run_program's error handler cannot mistake an exit for a
// failure.
struct ProgramExit {
    int code;
};

// TRAPA #0x13 with the Linux numbers in r3 and arguments in r4-r6; nothing else is served.
class SyscallHooks : public Hooks {
public:
    explicit SyscallHooks(std::string& out) : out_(out) {}
    void budget_exhausted(GuestContext& ctx, Memory&) override { ctx.deadline = ~std::uint64_t{0}; }
    void trapa(GuestContext& ctx, Memory& mem, std::uint32_t imm) override {
        if (imm != 0x13)
            throw std::runtime_error("TRAPA #" + std::to_string(imm) + " is not a system call");
        switch (ctx.r[3]) {
            case 1:
                // Only the low byte survives, as in a Linux exit status: 256 becomes 0 and -1
                // becomes 255.
                throw ProgramExit{static_cast<int>(ctx.r[4] & 0xFF)};
            case 4: {
                const std::uint32_t fd = ctx.r[4], buf = ctx.r[5], len = ctx.r[6];
                if (fd == 1 || fd == 2) {
                    for (std::uint32_t i = 0; i < len; ++i)
                        out_.push_back(static_cast<char>(guest_read8(mem, buf + i)));
                }
                // The full length is reported for every descriptor, so a write to fd 3 looks
                // complete to the program although its bytes are dropped.
                ctx.r[0] = len;
                return;
            }
            default:
                throw std::runtime_error("unsupported system call " + std::to_string(ctx.r[3]));
        }
    }
    void rte(GuestContext&, Memory&) override { throw std::runtime_error("RTE outside a handler"); }
    void untranslated_call(GuestContext&, Memory&, std::uint32_t) override {
        throw std::runtime_error("untranslated call in a flat program");
    }
    void untranslated_resume(GuestContext&, Memory&, std::uint32_t) override {
        throw std::runtime_error("untranslated resume in a flat program");
    }
    bool in_interrupt() override { return false; }

private:
    std::string& out_;
};

}  // namespace

FlatMemory::FlatMemory() : storage_(ram_size) {
    // ram points into the vector's buffer, so storage_ must keep its size for the object's
    // lifetime.
    ram = storage_.data();
    fast_writes = true;
}

// The virtual paths see RAM only where an access crosses the end of the 16 MB window.
std::uint32_t FlatMemory::read8(std::uint32_t addr) {
    if (memory_detail::in_ram(addr)) return storage_[addr & 0xFFFFFF];
    return ++unmapped, 0;
}
std::uint32_t FlatMemory::read16(std::uint32_t addr) {
    // Little-endian, and each byte is checked on its own: a read at the last byte of RAM takes its
    // low half from storage, gets 0 for the high half and adds 1 to unmapped. A 32-bit read wholly
    // outside adds 4.
    return read8(addr) | (read8(addr + 1) << 8);
}
std::uint32_t FlatMemory::read32(std::uint32_t addr) {
    return read16(addr) | (read16(addr + 2) << 16);
}
std::uint64_t FlatMemory::read64(std::uint32_t addr) {
    return read32(addr) | (static_cast<std::uint64_t>(read32(addr + 4)) << 32);
}
void FlatMemory::write8(std::uint32_t addr, std::uint32_t value) {
    if (memory_detail::in_ram(addr))
        storage_[addr & 0xFFFFFF] = static_cast<std::uint8_t>(value);
    else
        ++unmapped;
}
void FlatMemory::write16(std::uint32_t addr, std::uint32_t value) {
    write8(addr, value);
    // No masking is needed because write8 keeps only the low 8 bits of what it is given.
    write8(addr + 1, value >> 8);
}
void FlatMemory::write32(std::uint32_t addr, std::uint32_t value) {
    write16(addr, value);
    write16(addr + 2, value >> 16);
}
void FlatMemory::write64(std::uint32_t addr, std::uint64_t value) {
    write32(addr, static_cast<std::uint32_t>(value));
    write32(addr + 4, static_cast<std::uint32_t>(value >> 32));
}
void FlatMemory::sq_write(std::uint32_t, std::uint32_t) {
    ++unmapped;
}
void FlatMemory::prefetch(std::uint32_t) {}

std::uint32_t load_elf(const std::string& path, FlatMemory& mem) {
    const test::ElfImage image = test::read_elf_image(path, test::elf_machine_sh, "SH");
    for (const auto& segment : image.segments) {
        for (std::size_t k = 0; k < segment.bytes.size(); ++k) {
            const std::uint32_t addr = segment.address + static_cast<std::uint32_t>(k);
            // Checked per byte, so a segment that runs off the end throws only after its earlier
            // bytes have been copied.
            if (!memory_detail::in_ram(addr))
                throw std::runtime_error(path + ": segment outside RAM");
            mem.ram[addr & 0xFFFFFF] = segment.bytes[k];
        }
    }
    return image.entry;
}

ProgramResult run_program(const std::string& elf_path, std::uint64_t max_instructions) {
    ProgramResult result;
    FlatMemory mem;
    GuestContext ctx{};
    try {
        ctx.pc = load_elf(elf_path, mem);
    } catch (const std::exception& e) {
        // Returns with exit_code still 0, so callers must look at error before they trust the exit
        // code.
        result.error = e.what();
        return result;
    }
    ctx.r[15] = stack_top;
    ctx.pr = return_sentinel;
    ctx.sr = 0x700000F0;
    ctx.deadline = ~std::uint64_t{0};
    set_fpscr(ctx, 0x00080000);  // a Linux process starts in double precision, as -m4 code expects

    SyscallHooks hooks(result.output);
    Hooks* previous = get_hooks();
    set_hooks(&hooks);
    InterpretLimits limits;  // nothing is translated here
    limits.max_instructions = max_instructions;
    // Declared outside the try block so that the count can still be read after an exit or error
    // has unwound interpret.
    InterpretStats stats;
    try {
        const int how = interpret(ctx, mem, return_sentinel, limits, &stats);
        if (how == interpret_limit)
            result.error = "instruction limit reached";
        else
            result.error = "program returned without exit";
    } catch (const ProgramExit& e) {
        result.exit_code = e.code;
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    set_hooks(previous);
    set_fpscr(ctx, 0);
    result.instructions = stats.instructions;
    return result;
}

}  // namespace korvid::sh4::testing
