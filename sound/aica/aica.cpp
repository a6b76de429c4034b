/*
 * Decodes register accesses from the SH-4 and the ARM7 and advances the sound side one sample at a
 * time. Writes from both CPUs meet in write_register, which stores the bytes in registers and
 * passes the change on to the generator, the ARM7 or the timers. Timers, samples and software
 * requests set pending bits, and the two update functions turn bits that are both pending and
 * enabled into interrupt lines. sample_tick drives this from a scheduler event that renews itself.
 */
#include "sound/aica/aica.h"

#include <algorithm>
#include <bit>

#include "sound/aica/registers.h"

namespace korvid::aica {

namespace {

constexpr std::uint32_t interrupt_bits = 0x7FF;  // bits 0-10 exist in every interrupt register
constexpr std::uint32_t reset_keeps = 0xF800;    // SCIRE and MCIRE never clear bits 11-15

bool in(std::uint32_t off, std::uint32_t lo, std::uint32_t hi) {
    return off >= lo && off < hi;
}

}  // namespace

Aica::Aica(sched::Scheduler& scheduler_, holly::Intc& intc_, mem::DcMemory& memory_)
    : arm(*this),
      generator(registers, memory_.sound_ram),
      scheduler(scheduler_),
      intc(intc_),
      memory(memory_) {
    registers[reg::arm_reset] = 1;  // the ARM7 starts held in reset
    arm.reset();
    arm.set_enabled(false);
    generator.reset();
    sample_event = scheduler.add("aica.sample", [this](std::uint64_t, std::uint64_t) {
        sample_tick();
        scheduler.schedule(sample_event, sample_period);
    });
    scheduler.schedule(sample_event, sample_period);
}

Aica::~Aica() = default;

std::uint32_t Aica::reg16(std::uint32_t offset) const {
    return reg::read16(registers, offset);
}

void Aica::set_reg16(std::uint32_t offset, std::uint32_t value) {
    reg::write16(registers, offset, value);
}

void Aica::plain_store(std::uint32_t address, std::uint32_t value, std::uint32_t size) {
    const std::uint32_t off = address & reg::offset_mask;
    if (size == 1) {
        registers[off] = static_cast<std::uint8_t>(value);
    } else {
        registers[address & 0x7FFE] = static_cast<std::uint8_t>(value);
        registers[off | 1] = static_cast<std::uint8_t>(value >> 8);
    }
}

std::uint32_t Aica::read(std::uint32_t address, std::uint32_t size) {
    const std::uint32_t off = address & reg::offset_mask;
    // This has to run before the value is fetched from registers below; the call's own result
    // isn't used.
    if (in(off, reg::midi_status, reg::monitor_end)) generator.read_monitor(off, size == 1);
    if (in(off, reg::temp, reg::work_end)) {
        // Work registers are read from the generator, not from registers. The upper half of each
        // 32-bit slot reads as 0.
        return (address & 2) ? 0 : generator.read_work_register(off, size);
    }
    if (size == 1) return registers[off];
    return reg16(address & 0x7FFE);
}

void Aica::write(std::uint32_t address, std::uint32_t value, std::uint32_t size) {
    ++sh4_writes;
    write_register(address, value, size);
}

std::uint8_t* Aica::sound_ram() {
    return memory.sound_ram;
}

std::uint32_t Aica::arm_read(std::uint32_t address, std::uint32_t size) {
    // Masking the low two bits makes each byte of the 32-bit slot select the same register. These
    // two are special only from the ARM7's side; SH-4 accesses to the same offsets take the
    // ordinary path.
    switch (address & 0x7FFC) {
        case reg::arm_fiq_level:
            return arm.fiq_level;
        case reg::arm_fiq_ack:
            return 0;
        default:
            return read(address & reg::offset_mask, size);
    }
}

void Aica::arm_write(std::uint32_t address, std::uint32_t value, std::uint32_t size) {
    switch (address & 0x7FFC) {
        case reg::arm_fiq_level:
            return;
        case reg::arm_fiq_ack:
            if (value & 1) arm.acknowledge_fiq();
            return;
        default:
            ++arm_writes;
            write_register(address & reg::offset_mask, value, size);
            return;
    }
}

// SCIEB/MCIEB, SCIPD/MCIPD and SCIRE/MCIRE at base, base + 4 and base + 8. Returns whether the
// write was one of them (and the interrupt line needs updating).
bool Aica::write_interrupt_register(std::uint32_t base, std::uint32_t off, std::uint32_t value,
                                    std::uint64_t& software_requests) {
    const std::uint32_t pending = base + 4;
    if (off == base) {
        // A byte write clears bits 8-10.
        registers[base] = static_cast<std::uint8_t>(value);
        registers[base + 1] = static_cast<std::uint8_t>((value >> 8) & 7);
        return true;
    }
    if (off == pending) {
        // Only the software request can be set by a write.
        if (value & reg::irq_software) {
            ++software_requests;
            set_reg16(pending, reg16(pending) | reg::irq_software);
        }
        return true;
    }
    if (off == base + 8) {
        // Ones in the written value clear pending bits: 0x0460 pending and a write of 0x0040 leave
        // 0x0420.
        set_reg16(pending, reg16(pending) & ((~value & interrupt_bits) | reset_keeps));
        return true;
    }
    return false;
}

void Aica::write_register(std::uint32_t address, std::uint32_t value, std::uint32_t size) {
    const std::uint32_t off = address & reg::offset_mask;
    // Registers are 16 bits wide, so the upper half of a 32-bit write is dropped.
    if (size == 4) size = 2;

    if (off < reg::channel_area_end) {
        ++channel_writes;
        plain_store(address, value, size);
        // The bits from 7 up pick the channel and the low seven its register: 0x1A4 is channel 3,
        // offset 0x24. The value isn't passed on, so it must already be stored.
        generator.write_channel_register(off >> 7, address & 0x7F, size);
        return;
    }
    if (off >= reg::coef) {
        if (address & 2) return;
        if (in(off, reg::temp, reg::work_end)) {
            generator.write_work_register(off, value, size);
            return;
        }
        ++dsp_writes;
        plain_store(address, value, size);
        if (in(off, reg::mpro, reg::mpro_end)) generator.invalidate_program();
        return;
    }
    if ((address & 0x7FFC) == reg::ring_buffer) {
        plain_store(address, value, size);
        generator.update_ring_buffer();
        return;
    }
    if ((address & 0x7FFC) == reg::arm_reset) {
        std::uint32_t x;
        if (size == 1) {
            registers[off] = static_cast<std::uint8_t>(value);
            // Reading the low byte back means that a byte write to the upper half leaves the reset
            // state as it was.
            x = registers[reg::arm_reset];
        } else {
            set_reg16(reg::arm_reset, value);
            x = value;
        }
        registers[reg::arm_reset] = static_cast<std::uint8_t>(x & 1);
        arm.set_enabled((x & 1) == 0);
        return;
    }
    if ((off & 3) == 0) {
        switch (off) {
            case reg::dma_execute:
                plain_store(address, value, size);
                if (value & 1) ++dma_requests;  // no transfer is performed
                return;
            case reg::timer_a:
            case reg::timer_a + 4:
            case reg::timer_a + 8: {
                plain_store(address, value, size);
                const std::uint32_t i = (off - reg::timer_a) / 4;
                // The prescale sits in the upper byte and is read back after the store, so a byte
                // write to the count keeps the old one. A 16-bit write of 0x0300 gives 1 << 3 = 8
                // samples per count.
                const std::int32_t r = 1 << (registers[off + 1] & 7);
                // An unchanged prescale leaves the running countdown alone.
                if (r != timer_reload[i]) timer_reload[i] = timer_countdown[i] = r;
                return;
            }
            default:
                break;
        }
        if (write_interrupt_register(reg::scieb, off, value, sh4_to_arm)) {
            update_arm_interrupt();
            return;
        }
        if (write_interrupt_register(reg::mcieb, off, value, arm_to_sh4)) {
            update_sh4_interrupt();
            return;
        }
    }
    plain_store(address, value, size);
}

void Aica::update_arm_interrupt() {
    const std::uint32_t pending = reg16(reg::scieb) & reg16(reg::scipd);
    if (pending == 0) {
        arm.set_fiq(0, 0);
        return;
    }
    // Bits 7-10 share interrupt index 7; bits 11-15 alone give level 0.
    std::uint32_t level = 0;
    const std::uint32_t low = pending & interrupt_bits;
    if (low != 0) {
        // The lowest pending bit decides. For pending 0x0050 the index is 4, and bit 4 of the
        // three level registers supplies level bits 0, 1 and 2: values 0, 1, 1 make level 6.
        const std::uint32_t index = std::min<std::uint32_t>(std::countr_zero(low), 7);
        for (std::uint32_t b = 0; b < 3; ++b) {
            level |= ((registers[reg::scilv0 + 4 * b] >> index) & 1) << b;
        }
    }
    arm.set_fiq(pending, level);
}

void Aica::update_sh4_interrupt() {
    const bool pending = (reg16(reg::mcieb) & reg16(reg::mcipd)) != 0;
    // Comparing with the line's present state raises or clears it only on a change, so
    // sh4_irq_raises counts transitions and not samples.
    const bool raised = intc.is_raised(holly::irq::ext_aica);
    if (pending && !raised) {
        intc.raise(holly::irq::ext_aica);
        ++sh4_irq_raises;
    } else if (!pending && raised) {
        intc.clear(holly::irq::ext_aica);
    }
}

void Aica::tick_timers() {
    for (std::uint32_t i = 0; i < 3; ++i) {
        // With a prescale of 3, a fresh countdown and a count of 0xF0, the byte wraps after 16 * 8
        // = 128 samples. It then runs on from 0, so the next wrap takes 256 * 8 = 2048 unless the
        // count is rewritten.
        if (--timer_countdown[i] != 0) continue;
        timer_countdown[i] = timer_reload[i];
        std::uint8_t& count = registers[reg::timer_a + 4 * i];
        if (++count == 0) {
            ++timer_irqs;
            const std::uint32_t bit = reg::irq_timer_a << i;
            set_reg16(reg::scipd, reg16(reg::scipd) | bit);
            set_reg16(reg::mcipd, reg16(reg::mcipd) | bit);
        }
    }
}

void Aica::sample_tick() {
    ++samples;
    // The ARM7 runs before the mix, so its register writes in this slice can shape the sample.
    // Pending bits set below reach its FIQ input at the end of the tick, so it can act on them
    // only in the next slice.
    arm.run(arm_cycles_per_sample);
    tick_timers();
    set_reg16(reg::scipd, reg16(reg::scipd) | reg::irq_sample);
    set_reg16(reg::mcipd, reg16(reg::mcipd) | reg::irq_sample);
    generator.mix_sample(left, right);
    if (sample_sink) sample_sink(left, right);
    update_arm_interrupt();
    update_sh4_interrupt();
}

}  // namespace korvid::aica
