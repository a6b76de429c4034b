#pragma once

#include <cstdint>

#include "sound/arm7/arm_bus.h"

namespace korvid::aica {

// The sound processor's ARM7: an ARMv4 interpreter in ARM state only, with FIQ as its one
// interrupt source, run against a cycle debt from the sound processor's sample tick.
class Arm7 {
public:
    // Processor modes, the low five bits of the status word.
    static constexpr std::uint32_t mode_usr = 0x10;
    static constexpr std::uint32_t mode_fiq = 0x11;
    static constexpr std::uint32_t mode_irq = 0x12;
    static constexpr std::uint32_t mode_svc = 0x13;
    static constexpr std::uint32_t mode_abt = 0x17;
    static constexpr std::uint32_t mode_und = 0x1B;
    static constexpr std::uint32_t mode_sys = 0x1F;

    // Exception vectors.
    static constexpr std::uint32_t vector_undefined = 0x04;
    static constexpr std::uint32_t vector_swi = 0x08;
    static constexpr std::uint32_t vector_fiq = 0x1C;

    // Reset state.
    static constexpr std::uint32_t reset_sp_svc = 0x03007F00;
    static constexpr std::uint32_t reset_sp_irq = 0x03007FA0;
    static constexpr std::uint32_t reset_cpsr = 0x53;  // SVC, F set, I clear

    static constexpr std::uint32_t sound_ram_size = 0x200000;
    static constexpr std::uint32_t register_select = 0x00800000;  // address bit 23

    // Status word bits.
    static constexpr std::uint32_t psr_n = 1u << 31;
    static constexpr std::uint32_t psr_z = 1u << 30;
    static constexpr std::uint32_t psr_c = 1u << 29;
    static constexpr std::uint32_t psr_v = 1u << 28;
    static constexpr std::uint32_t psr_i = 1u << 7;
    static constexpr std::uint32_t psr_f = 1u << 6;
    static constexpr std::uint32_t psr_mode = 0x1F;

    // r13, r14 and the saved status word of a mode while it is not current.
    struct Bank {
        std::uint32_t r13 = 0;
        std::uint32_t r14 = 0;
        std::uint32_t spsr = 0;
    };
    // USR and SYS share r13 and r14 and have no saved status word.
    struct UserBank {
        std::uint32_t r13 = 0;
        std::uint32_t r14 = 0;
    };
    // FIQ also banks r8-r12: r8_12 holds whichever set is not in r.
    struct FiqBank {
        std::uint32_t r8_12[5] = {};
        std::uint32_t r13 = 0;
        std::uint32_t r14 = 0;
        std::uint32_t spsr = 0;
    };

    explicit Arm7(ArmBus& bus);

    // Reset state: SVC mode at address 0, FIQs masked; leaves the core held.
    void reset();
    // The reset line: a release while held resets and starts the core; a hold freezes it.
    void set_enabled(bool enable);
    // The FIQ request line (request nonzero: raised) with its 3-bit level.
    void set_fiq(std::uint32_t request, std::uint32_t level);
    // Releases the latched FIQ; a line still raised latches again at once.
    void acknowledge_fiq();
    // Runs for a number of core cycles; what the last instruction overshoots is owed next time.
    void run(std::int32_t cycles);
    // Executes the instruction at pc; the caller has set r[15] to pc + 8.
    void step();

    // Saves the outgoing mode's registers into its bank and loads the incoming mode's.
    void switch_mode(std::uint32_t mode, bool entering_exception);
    // Takes the undefined-instruction exception for the instruction before pc.
    void undefined_instruction();
    std::uint32_t pack_cpsr();
    void unpack_cpsr();

    // Memory as the core sees it: bit 23 selects the registers, everything else mirrors the
    // sound RAM. read32 rotates an unaligned RAM word; there is no 16-bit write.
    std::uint32_t read8(std::uint32_t address);
    std::uint32_t read16(std::uint32_t address);
    std::uint32_t read32(std::uint32_t address);
    void write8(std::uint32_t address, std::uint32_t value);
    void write32(std::uint32_t address, std::uint32_t value);

    std::uint64_t instructions = 0;     // dispatched, also those whose condition failed
    std::uint64_t fiqs = 0;             // fast interrupts taken
    std::uint64_t swis = 0;             // software interrupts executed
    std::uint64_t undefined_count = 0;  // undefined-instruction exceptions taken
    ArmBus* bus = nullptr;
    std::uint32_t r[16] = {};  // the current mode's view; r[15] is what instructions read as PC
    std::uint32_t cpsr = 0;    // packed status word, current only after pack_cpsr
    std::uint32_t spsr = 0;    // the current mode's saved status word (leftover in USR and SYS)
    Bank irq_bank;
    UserBank usr_bank;
    Bank svc_bank;
    Bank abt_bank;
    Bank und_bank;
    FiqBank fiq_bank;
    std::uint32_t pc = 0;           // address of the next instruction to fetch
    std::uint32_t fiq_pending = 0;  // 1 when a latched FIQ is unmasked
    bool n = false;
    bool z = false;
    bool c = false;
    bool v = false;
    bool irq_enabled = true;   // status bit I clear
    bool fiq_enabled = false;  // status bit F clear
    bool running = false;      // false while held in reset or after a switch to an invalid mode
    std::uint32_t mode = mode_svc;
    std::int32_t cycles = 0;  // negative while cycles are owed
    bool fiq_line = false;
    bool fiq_latched = false;
    std::uint32_t fiq_line_level = 0;  // level given with the last raised request
    std::uint32_t fiq_level = 0;       // level captured when the request was latched

private:
    friend struct Arm7Ops;

    void take_fiq();
    std::int32_t execute();  // one instruction, the body of step; returns its cost
    template <bool Watching>
    void run_loop();

    std::uint8_t* ram_ = nullptr;  // the bus's sound RAM, fetched when the core first needs it
};

}  // namespace korvid::aica
