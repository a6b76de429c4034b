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
        program_empty = false;
        step_count = static_cast<std::int32_t>(i) + 1;
    }
}

void SoundGenerator::run_dsp() {
    if (program_dirty) decode_program();
    if (program_empty) return;

    std::int32_t acc = 0;
    std::int32_t y_reg = 0;
    std::int32_t frc_reg = 0;
    std::int32_t adrs_reg = 0;
    std::int32_t read_buffer[4] = {};
    const std::uint32_t origin = static_cast<std::uint32_t>(mdec_ct);
    const auto t = [this, origin](std::uint32_t a) -> std::int32_t& {
        return temp[(a + origin) & 127];
    };

    for (std::int32_t i = 0; i < step_count; ++i) {
        const DspStep& s = steps[i];
        if (s.flags & DspStep::empty) {
            const std::int32_t t0 = t(0);
            acc = wrap(std::int64_t{t0} + ((std::int64_t{frc_reg} * t0) >> 12));
            continue;
        }

        std::int32_t inputs = 0;
        if (s.ira < 32) {
            inputs = mems[s.ira];
        } else if (s.ira < 48) {
            inputs = wrap(std::int64_t{mixs[s.ira - 32]} * 16);
        } else if (s.ira < 50) {
            std::int32_t ext;
            std::memcpy(&ext, registers + reg::exts + 4 * (s.ira - 48), 4);
            inputs = wrap(std::int64_t{ext} * 256);
        }

        if (s.flags & DspStep::iwt) mems[s.iwa] = read_buffer[i & 3];

        std::int32_t b = 0;
        if (!(s.flags & DspStep::zero)) {
            b = (s.flags & DspStep::bsel) ? acc : t(s.tra);
            if (s.flags & DspStep::negb) b = wrap(-std::int64_t{b});
        }
        const std::int32_t x = (s.flags & DspStep::xsel) ? inputs : t(s.tra);
        std::int32_t y;
        switch (s.ysel) {
            case 0:
                y = frc_reg;
                break;
            case 1:
                y = static_cast<std::int16_t>(reg::read16(registers, reg::coef + 4 * i)) >> 3;
                break;
            case 2:
                y = y_reg >> 11;
                break;
            default:
                y = (y_reg >> 4) & 0xFFF;
                break;
        }
        if (s.flags & DspStep::yrl) y_reg = inputs;

        std::int32_t shifted;
        switch (s.shift) {
            case 0:
                shifted = clamp24(acc);
                break;
            case 1:
                shifted = clamp24(std::int64_t{acc} * 2);
                break;
            case 2:
                shifted = wrap(std::int64_t{acc} * 2);
                break;
            default:
                shifted = acc;
                break;
        }
        if (s.flags & DspStep::twt) t(s.twa) = shifted;
        if (s.flags & DspStep::frcl) frc_reg = s.shift == 3 ? shifted & 0xFFF : shifted >> 11;

        if ((i & 1) && (s.flags & (DspStep::mrd | DspStep::mwt))) {
            std::uint32_t a = reg::read16(registers, reg::madrs + 4 * s.masa);
            if (s.flags & DspStep::adreb) a += static_cast<std::uint32_t>(adrs_reg) & 0xFFF;
            if (s.flags & DspStep::nxadr) a += 1;
            const std::uint32_t word =
                (s.flags & DspStep::table) ? a & 0xFFFF : (a + origin) & ring_mask;
            std::uint8_t* at = sound_ram + ((word * 2 + ring_base) & 0x1FFFFE);
            if (s.flags & DspStep::mrd) {
                read_buffer[(i & 3) ^ 2] =
                    dsp::unpack(std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8);
            }
            if (s.flags & DspStep::mwt) {
                const std::uint32_t packed = dsp::pack(shifted);
                at[0] = static_cast<std::uint8_t>(packed);
                at[1] = static_cast<std::uint8_t>(packed >> 8);
            }
        }

        acc = wrap(b + ((std::int64_t{x} * y) >> 12));
        if (s.flags & DspStep::adrl) adrs_reg = s.shift == 3 ? shifted >> 12 : inputs >> 16;
        if (s.flags & DspStep::ewt) {
            reg::write16(registers, reg::efreg + 4 * s.ewa,
                         static_cast<std::uint32_t>(shifted >> 8) & 0xFFFF);
            reg::write16(registers, reg::efreg + 4 * s.ewa + 2, 0);
        }
    }

    if (--mdec_ct == 0) mdec_ct = static_cast<std::int32_t>(ring_mask + 1);
}

}  // namespace korvid::aica
