/*
 * Keeps the ARM7's processor state: reset, the FIQ latch, banked registers, exception entry and
 * memory access. The status word exists twice, as separate flags and as packed cpsr, so pack_cpsr
 * has to run before cpsr is read and unpack_cpsr after it is written. r, spsr and the flags belong
 * to the current mode, and switch_mode swaps them with the banks. FIQ requests pass from the line
 * to a latch and then, if unmasked, to fiq_pending.
 */
#include "sound/arm7/arm7.h"

#include "sound/arm7/access.h"

namespace korvid::aica {
// Only the bus pointer is stored here, so the bus has to outlive the core; its RAM is not asked
// for until the first access.
Arm7::Arm7(ArmBus& arm_bus) : bus(&arm_bus) {}

// The event counters, such as instructions and fiqs, are left running across a reset.
void Arm7::reset() {
    fiq_line = false;
    fiq_latched = false;
    fiq_line_level = 0;
    fiq_level = 0;
    running = false;
    for (auto& reg : r) reg = 0;
    irq_bank = {};
    usr_bank = {};
    svc_bank = {};
    abt_bank = {};
    und_bank = {};
    fiq_bank = {};
    spsr = 0;
    pc = 0;
    fiq_pending = 0;
    mode = mode_svc;
    r[13] = reset_sp_svc;
    irq_bank.r13 = reset_sp_irq;
    irq_enabled = true;
    fiq_enabled = false;
    n = z = c = v = false;
    cpsr = reset_cpsr;
    cycles = 0;
}

void Arm7::set_enabled(bool enable) {
    // Enabling a running core changes nothing. A core stopped by an invalid mode counts as held,
    // so enabling it resets it too.
    if (enable && !running) reset();
    running = enable;
}

void Arm7::set_fiq(std::uint32_t request, std::uint32_t level) {
    fiq_line = request != 0;
    // Dropping the line does not withdraw a request already latched; that takes acknowledge_fiq.
    if (!fiq_line) return;
    fiq_line_level = level;
    // While level 3 is latched, a request at level 5 changes only fiq_line_level; acknowledge_fiq
    // then moves the 5 into fiq_level if the line is still raised.
    if (fiq_latched) return;
    fiq_latched = true;
    fiq_level = level;
    fiq_pending = fiq_enabled ? 1 : 0;
}

void Arm7::acknowledge_fiq() {
    fiq_latched = false;
    if (fiq_line) {
        fiq_latched = true;
        fiq_level = fiq_line_level;
    }
    fiq_pending = (fiq_line && fiq_enabled) ? 1 : 0;
}

std::uint32_t Arm7::pack_cpsr() {
    cpsr = (n ? psr_n : 0) | (z ? psr_z : 0) | (c ? psr_c : 0) | (v ? psr_v : 0) |
           (irq_enabled ? 0 : psr_i) | (fiq_enabled ? 0 : psr_f) | (mode & psr_mode);
    return cpsr;
}

void Arm7::unpack_cpsr() {
    n = (cpsr & psr_n) != 0;
    z = (cpsr & psr_z) != 0;
    c = (cpsr & psr_c) != 0;
    v = (cpsr & psr_v) != 0;
    irq_enabled = (cpsr & psr_i) == 0;
    fiq_enabled = (cpsr & psr_f) == 0;
    // Recomputed because F may have changed: clearing it lets a request latched while masked come
    // through.
    fiq_pending = (fiq_latched && fiq_enabled) ? 1 : 0;
}

// The outgoing mode is banked before the incoming one is loaded, so switching to the same mode
// loses nothing. On exception entry the old status word becomes the new mode's spsr; otherwise the
// flags and masks come back from the outgoing mode's spsr, as in a return from an exception.
void Arm7::switch_mode(std::uint32_t new_mode, bool entering_exception) {
    const std::uint32_t old = pack_cpsr();

    auto save = [this](Bank& bank) {
        bank.r13 = r[13];
        bank.r14 = r[14];
        bank.spsr = spsr;
    };
    auto exchange_r8_12 = [this] {
        for (int i = 0; i < 5; ++i) {
            const std::uint32_t t = r[8 + i];
            r[8 + i] = fiq_bank.r8_12[i];
            fiq_bank.r8_12[i] = t;
        }
    };
    auto load = [&](const Bank& bank) {
        r[13] = bank.r13;
        r[14] = bank.r14;
        spsr = entering_exception ? old : bank.spsr;
    };

    switch (mode) {
        case mode_usr:
        case mode_sys:
            usr_bank.r13 = r[13];
            usr_bank.r14 = r[14];
            // With no saved status word in these modes, the current one stands in, so leaving them
            // without an exception keeps the flags and masks.
            spsr = old;
            break;
        case mode_fiq:
            // A swap puts the other modes' r8-r12 back in r; entering FIQ swaps again, so FIQ to
            // FIQ ends where it began.
            exchange_r8_12();
            fiq_bank.r13 = r[13];
            fiq_bank.r14 = r[14];
            fiq_bank.spsr = spsr;
            break;
        case mode_irq:
            save(irq_bank);
            break;
        case mode_svc:
            save(svc_bank);
            break;
        case mode_abt:
            save(abt_bank);
            break;
        case mode_und:
            save(und_bank);
            break;
        default:
            break;
    }
    // Taken now because loading the new mode's bank overwrites spsr.
    const std::uint32_t saved = spsr;

    switch (new_mode) {
        case mode_usr:
        case mode_sys:
            r[13] = usr_bank.r13;
            r[14] = usr_bank.r14;
            break;
        case mode_fiq:
            exchange_r8_12();
            r[13] = fiq_bank.r13;
            r[14] = fiq_bank.r14;
            spsr = entering_exception ? old : fiq_bank.spsr;
            break;
        case mode_irq:
            load(irq_bank);
            break;
        case mode_svc:
            load(svc_bank);
            break;
        case mode_abt:
            load(abt_bank);
            break;
        case mode_und:
            load(und_bank);
            break;
        default:
            running = false;
            break;
    }
    mode = new_mode;

    constexpr std::uint32_t kept = psr_n | psr_z | psr_c | psr_v | psr_i | psr_f;
    // The mode bits come from new_mode, not from the restored word.
    cpsr = ((entering_exception ? old : saved) & kept) | (new_mode & psr_mode);
    unpack_cpsr();
}

void Arm7::undefined_instruction() {
    const std::uint32_t return_address = pc;  // the undefined instruction's address + 4
    switch_mode(mode_und, true);
    // Set after the switch, which would otherwise overwrite it with the banked r14.
    r[14] = return_address;
    irq_enabled = false;
    pack_cpsr();
    pc = vector_undefined;
    ++undefined_count;
}

void Arm7::take_fiq() {
    // pc is the next instruction to run, and a handler returning with SUBS pc, lr, #4 resumes
    // exactly there.
    const std::uint32_t return_address = pc + 4;
    switch_mode(mode_fiq, true);
    r[14] = return_address;
    irq_enabled = false;
    fiq_enabled = false;
    // Only the pending flag drops; the request stays latched, so clearing F before acknowledge_fiq
    // makes it pending again.
    fiq_pending = 0;
    pack_cpsr();
    pc = vector_fiq;
    ++fiqs;
}

std::uint32_t Arm7::read8(std::uint32_t address) {
    // The pointer is fetched once and kept, so the RAM block must not move afterwards.
    if (!ram_) ram_ = bus->sound_ram();
    return access::read8(ram_, *bus, address);
}

std::uint32_t Arm7::read16(std::uint32_t address) {
    if (!ram_) ram_ = bus->sound_ram();
    return access::read16(ram_, *bus, address);
}

std::uint32_t Arm7::read32(std::uint32_t address) {
    if (!ram_) ram_ = bus->sound_ram();
    return access::read32(ram_, *bus, address);
}

void Arm7::write8(std::uint32_t address, std::uint32_t value) {
    if (!ram_) ram_ = bus->sound_ram();
    access::write8(ram_, *bus, address, value);
}

void Arm7::write32(std::uint32_t address, std::uint32_t value) {
    if (!ram_) ram_ = bus->sound_ram();
    access::write32(ram_, *bus, address, value);
}

}  // namespace korvid::aica
