// The effect processor: a microprogram of up to 128 steps run once per output sample over the
// channels' effect sends, a bank of temporary registers and a delay ring in sound RAM.
#include <algorithm>
#include <cstring>

#include "sound/aica/dsp_format.h"
#include "sound/aica/registers.h"
#include "sound/aica/sound_generator.h"

namespace korvid::aica {

namespace {

// Results keep their low 32 bits, so extreme programs wrap rather than overflow.
constexpr std::int32_t wrap(std::int64_t v) {
    return static_cast<std::int32_t>(v);
}

constexpr std::int32_t clamp24(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -0x800000, 0x7FFFFF));
}

}  // namespace

// Unpacks the program words once so that run_dsp never parses them. step_count ends one past the
// last non-empty step: a program using steps 0 and 5 gives 6, and 1 to 4 stay as empty steps
// because they still change the accumulator.
void SoundGenerator::decode_program() {
    program_empty = true;
    program_dirty = false;
    step_count = 0;
    for (std::uint32_t i = 0; i < 128; ++i) {
        const std::uint32_t base = reg::mpro + 16 * i;
        const std::uint32_t w0 = reg::read16(registers, base);
        const std::uint32_t w1 = reg::read16(registers, base + 4);
        const std::uint32_t w2 = reg::read16(registers, base + 8);
        const std::uint32_t w3 = reg::read16(registers, base + 12);
        DspStep& s = steps[i];
        s = DspStep{};
        if ((w0 | w1 | w2 | w3) == 0) {
            s.flags = DspStep::empty;
            continue;
        }
        s.tra = static_cast<std::uint8_t>((w0 >> 9) & 0x7F);
        s.twa = static_cast<std::uint8_t>((w0 >> 1) & 0x7F);
        s.ysel = static_cast<std::uint8_t>((w1 >> 13) & 3);
        s.ira = static_cast<std::uint8_t>((w1 >> 7) & 0x3F);
        s.iwa = static_cast<std::uint8_t>((w1 >> 1) & 0x1F);
        s.ewa = static_cast<std::uint8_t>((w2 >> 8) & 0xF);
        s.shift = static_cast<std::uint8_t>((w2 >> 4) & 3);
        s.masa = static_cast<std::uint8_t>((w3 >> 9) & 0x3F);
        std::uint16_t f = 0;
        const auto set = [&f](std::uint32_t word, int bit, std::uint16_t flag) {
            if (word & (1u << bit)) f |= flag;
        };
        set(w0, 8, DspStep::twt);
        set(w1, 15, DspStep::xsel);
        set(w1, 6, DspStep::iwt);
        set(w2, 15, DspStep::table);
        set(w2, 14, DspStep::mwt);
        set(w2, 13, DspStep::mrd);
        set(w2, 12, DspStep::ewt);
        set(w2, 7, DspStep::adrl);
        set(w2, 6, DspStep::frcl);
        set(w2, 3, DspStep::yrl);
        set(w2, 2, DspStep::negb);
        set(w2, 1, DspStep::zero);
        set(w2, 0, DspStep::bsel);
        set(w3, 8, DspStep::adreb);
        set(w3, 7, DspStep::nxadr);
        s.flags = f;
        s.iwa_slot = (f & DspStep::iwt) ? s.iwa : 64;
        // Shift 0 saturates, 1 doubles and saturates, 2 doubles and wraps, 3 does neither. An
        // accumulator of 0x500000 becomes 0x7FFFFF under 1 and 0xA00000 under 2.
        s.doubles = s.shift == 1 || s.shift == 2;
        s.saturates = s.shift <= 1;
        // Only odd steps reach sound RAM; MRD and MWT have no effect on even ones.
        s.memory = (i & 1) && (f & (DspStep::mrd | DspStep::mwt));
        // An AND mask, with negate_b an XOR mask, so run_dsp zeroes or negates B without
        // branching. ZERO overrides NEGB.
        s.keep_b = (f & DspStep::zero) ? 0 : -1;
        s.negate_b = (f & DspStep::negb) && !(f & DspStep::zero) ? -1 : 0;
        program_empty = false;
        step_count = static_cast<std::int32_t>(i) + 1;
    }
}

// Each register is read before the step loads it, so Y, the fraction, the address offset and the
// accumulator carry values from earlier steps. Reordering the lines of a step changes the sound.
void SoundGenerator::run_dsp() {
    if (program_dirty) decode_program();
    if (program_empty) return;

    // INPUTS by IRA: MEMS (updated by IWT during the pass, slot 64 a sink for the steps without
    // it), MIXS << 4, EXTS << 8, then zeros.
    std::int32_t inputs_by_ira[65];
    std::memcpy(inputs_by_ira, mems, sizeof mems);
    for (std::uint32_t n = 0; n < 16; ++n)
        inputs_by_ira[32 + n] = static_cast<std::int32_t>(static_cast<std::uint32_t>(mixs[n]) << 4);
    for (std::uint32_t n = 0; n < 2; ++n) {
        std::int32_t ext;
        std::memcpy(&ext, registers + reg::exts + 4 * n, 4);
        inputs_by_ira[48 + n] = static_cast<std::int32_t>(static_cast<std::uint32_t>(ext) << 8);
    }
    std::fill(inputs_by_ira + 50, inputs_by_ira + 65, 0);

    std::int32_t acc = 0;
    std::int32_t y_reg = 0;
    std::int32_t frc_reg = 0;
    std::int32_t adrs_reg = 0;
    std::int32_t read_buffer[4] = {};
    std::int32_t no_temp_write = 0;
    // Added to TEMP and ring addresses. It drops by one after each pass, so what was written at
    // address a is found at a + 1 on the next one: a delay without moving data.
    const std::uint32_t origin = static_cast<std::uint32_t>(mdec_ct);
    const auto t = [this, origin](std::uint32_t a) -> std::int32_t& {
        return temp[(a + origin) & 127];
    };

    for (std::int32_t i = 0; i < step_count; ++i) {
        const DspStep& s = steps[i];
        if (s.flags & DspStep::empty) {
            // What the general path gives for all-zero fields: B and X are both TEMP 0 and Y is
            // frc_reg. With TEMP 0 at 100 and frc_reg at 2048 the result is 100 + 50 = 150.
            const std::int32_t t0 = t(0);
            acc = wrap(std::int64_t{t0} + ((std::int64_t{frc_reg} * t0) >> 12));
            continue;
        }
        const std::uint32_t flags = s.flags;

        const std::int32_t inputs = inputs_by_ira[s.ira];
        // Stores the word fetched two steps earlier: a read on step 1 lands in slot 3, which step
        // 3 picks up. A step that reads the slot it writes has already taken the old value.
        inputs_by_ira[s.iwa_slot] = read_buffer[i & 3];

        const std::int32_t temp_read = t(s.tra);
        const auto b_source =
            static_cast<std::uint32_t>((flags & DspStep::bsel) ? acc : temp_read) &
            static_cast<std::uint32_t>(s.keep_b);
        const auto negate = static_cast<std::uint32_t>(s.negate_b);
        const auto b = static_cast<std::int32_t>((b_source ^ negate) - negate);
        const std::int32_t x = (flags & DspStep::xsel) ? inputs : temp_read;
        // Signed, with 12 fraction bits: 0x4000 gives 2048, one half in the product below.
        const std::int32_t coefficient =
            static_cast<std::int16_t>(reg::read16(registers, reg::coef + 4 * i)) >> 3;
        const std::int32_t from_y_reg = (s.ysel & 1) ? (y_reg >> 4) & 0xFFF : y_reg >> 11;
        const std::int32_t from_step = (s.ysel & 1) ? coefficient : frc_reg;
        const std::int32_t y = (s.ysel & 2) ? from_y_reg : from_step;
        y_reg = (flags & DspStep::yrl) ? inputs : y_reg;

        // acc still holds the previous step's result here, so a step stores, latches or outputs
        // what the one before it computed.
        const std::int64_t widened = std::int64_t{acc} << s.doubles;
        const std::int32_t shifted = s.saturates ? clamp24(widened) : wrap(widened);
        *((flags & DspStep::twt) ? &t(s.twa) : &no_temp_write) = shifted;
        if (flags & DspStep::frcl) frc_reg = s.shift == 3 ? shifted & 0xFFF : shifted >> 11;

        if (s.memory) {
            std::uint32_t a = reg::read16(registers, reg::madrs + 4 * s.masa);
            if (flags & DspStep::adreb) a += static_cast<std::uint32_t>(adrs_reg) & 0xFFF;
            if (flags & DspStep::nxadr) a += 1;
            // Table accesses stay fixed relative to ring_base and span 65536 words; the others
            // move with origin and wrap at the ring size.
            const std::uint32_t word =
                (flags & DspStep::table) ? a & 0xFFFF : (a + origin) & ring_mask;
            std::uint8_t* at = sound_ram + ((word * 2 + ring_base) & 0x1FFFFE);
            // The read comes first, so a step doing both gets the old word.
            if (flags & DspStep::mrd) {
                read_buffer[(i & 3) ^ 2] =
                    dsp::unpack(std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8);
            }
            if (flags & DspStep::mwt) {
                const std::uint32_t packed = dsp::pack(shifted);
                at[0] = static_cast<std::uint8_t>(packed);
                at[1] = static_cast<std::uint8_t>(packed >> 8);
            }
        }

        acc = wrap(b + ((std::int64_t{x} * y) >> 12));
        // Loaded after the memory access, so it offsets later steps only.
        if (flags & DspStep::adrl) adrs_reg = s.shift == 3 ? shifted >> 12 : inputs >> 16;
        if (flags & DspStep::ewt) {
            reg::write16(registers, reg::efreg + 4 * s.ewa,
                         static_cast<std::uint32_t>(shifted >> 8) & 0xFFFF);
            reg::write16(registers, reg::efreg + 4 * s.ewa + 2, 0);
        }
    }
    std::memcpy(mems, inputs_by_ira, sizeof mems);

    // For a mask of the form 2^n - 1, ring_mask + 1 addresses the same word as 0, so the ring
    // moves on without a jump.
    if (--mdec_ct == 0) mdec_ct = static_cast<std::int32_t>(ring_mask + 1);
}

}  // namespace korvid::aica
