/*
 * Produces one voice's samples and keeps its working values in step with its registers.
 * write_register runs once the bytes are stored and rebuilds fields that depend on the changed
 * register, which gives the sample path ready-made rates, levels and function pointers. For each
 * sample, render() interpolates, filters and scales the current pair of values, and only then
 * advances the envelopes, the position and the LFO. key_on resets this state, key_off begins the
 * release and stop ends it.
 */
#include "sound/aica/channel.h"

#include <algorithm>

#include "sound/aica/probe.h"
#include "sound/aica/sound_tables.h"

namespace korvid::aica {

namespace {

constexpr std::uint32_t kyonex = 1u << 15;  // register 0x00: key-on execute
constexpr std::uint32_t kyonb = 1u << 14;   // register 0x00: key on
constexpr std::uint32_t ssctl = 1u << 10;   // register 0x00: noise
constexpr std::uint32_t lpctl = 1u << 9;    // register 0x00: loop
constexpr std::uint32_t lpslnk = 1u << 14;  // register 0x14: decay 1 starts at the loop start
constexpr std::uint32_t voff = 0x40;        // byte 0x28: no envelope, LFO or TL attenuation
constexpr std::uint32_t lpoff = 0x20;       // byte 0x28: filter off
constexpr std::uint32_t attack_start = 0x280 << 16;  // attenuation 640

std::uint32_t lfo_wave(std::uint32_t wave, std::uint8_t p) {
    switch (wave) {
        case 0:  // sawtooth
            return p;
        case 1:  // square
            return p >= 128 ? 255 : 0;
        case 2:  // triangle
            // Rises from 0 to 254 over the first 128 phases and falls back over the rest: phase 10
            // gives 20, and phase 138 gives (0x7F ^ 10) * 2 = 234.
            return ((p >= 128 ? 0x7Fu : 0u) ^ (p & 0x7Fu)) * 2;
        default:  // noise
            return (p * 109u + 57u) & 0xFF;
    }
}

}  // namespace

void Channel::Lfo::refresh() {
    // am_shift runs from 8, which turns every wave value into 0, down to 1, which leaves at most
    // 127.
    am = static_cast<std::uint8_t>(lfo_wave(am_wave, phase) >> am_shift);
    pitch_factor = pitch_row[lfo_wave(pm_wave, phase)];
}

void Channel::write_register(std::uint32_t offset, std::uint32_t size) {
    const bool wide = size != 1;
    switch (offset & ~1u) {
        case reg::ch_play:
            // The step functions and start address are updated before the key-on, so a voice
            // started by this very write uses the new format and address. KYONEX is in the upper
            // byte, hence the test for offset 1, and is cleared before it is acted on.
            select_steppers();
            if (offset == 0 || wide) update_start();
            if ((offset == 1 || wide) && (reg16(reg::ch_play) & kyonex)) {
                reg::write16(regs, reg::ch_play, reg16(reg::ch_play) & ~kyonex);
                owner->key_on_execute();
            }
            break;
        case reg::ch_start_low:
            update_start();
            break;
        case reg::ch_loop_start:
        case reg::ch_loop_end:
            update_loop();
            break;
        case reg::ch_envelope:
            update_envelope_rates();
            break;
        case reg::ch_release:
            select_steppers();
            update_envelope_rates();
            break;
        case reg::ch_pitch:
            // effective_rate takes the octave and one more bit from this register, so a new pitch
            // also changes the rates of both envelopes.
            update_pitch();
            update_envelope_rates();
            update_filter();
            break;
        case reg::ch_lfo:
            update_lfo();
            break;
        case reg::ch_send:
            // Both send fields lie in the low byte, so a byte write to the upper half changes
            // nothing here.
            if (offset == reg::ch_send) {
                update_send();
                update_levels();
            }
            break;
        case reg::ch_direct:
            update_levels();
            break;
        case reg::ch_level:
            // Resonance and the filter switch lie in the low byte; the upper one holds TL, which
            // only the levels use.
            if (offset == reg::ch_level || wide) update_filter();
            update_levels();
            break;
        case reg::ch_flv0:
        case reg::ch_flv0 + 4:
        case reg::ch_flv0 + 8:
        case reg::ch_flv0 + 12:
        case reg::ch_flv0 + 16:
        case reg::ch_filter_attack:
        case reg::ch_filter_decay:
            update_filter();
            break;
        default:
            break;
    }
}

void Channel::select_steppers() {
    const std::uint32_t play = reg16(reg::ch_play);
    const auto kind = (play & ssctl) ? kind_noise : static_cast<SampleKind>((play >> 7) & 3);
    step_fn = select_step_fn(kind, (play & lpctl) != 0, (reg16(reg::ch_release) & lpslnk) != 0);
    prime_fn = select_prime_fn(kind);
}

void Channel::update_start() {
    const std::uint32_t play = reg16(reg::ch_play);
    // Seven high bits and sixteen low ones form a 23-bit address: 0x12 and 0x3456 give 0x123456.
    start = ((play & 0x7F) << 16) | reg16(reg::ch_start_low);
    // 16-bit samples start at an even address.
    if (((play >> 7) & 3) == kind_pcm16) start &= ~1u;
}

void Channel::update_loop() {
    loop_start = reg16(reg::ch_loop_start);
    loop_end = reg16(reg::ch_loop_end);
}

std::uint32_t Channel::effective_rate(std::uint32_t rate) const {
    const std::uint32_t krs = (reg16(reg::ch_release) >> 10) & 0xF;
    // A krs of 15 turns the scaling by pitch off.
    if (krs == 15) return 2 * rate;
    const std::uint32_t pitch_reg = reg16(reg::ch_pitch);
    const std::uint32_t octave = ((pitch_reg >> 11) & 0xF) ^ 8;  // -8..7 as 0..15
    const std::uint32_t scaled = std::max(2 * (octave + krs), 16u);
    // For a rate below 8 the unsigned subtraction wraps, and adding scaled, which is at least 16,
    // brings it back. Rate 10 with krs 2, octave 1 and a clear bit 9 gives 20 - 16 + 0 + 2 * (9 +
    // 2) = 26. The cap bounds the table index.
    return std::min(2 * rate - 16 + ((pitch_reg >> 9) & 1) + scaled, 63u);
}

void Channel::update_envelope_rates() {
    const std::uint32_t env = reg16(reg::ch_envelope);
    const std::uint32_t rel = reg16(reg::ch_release);
    attack_rate = tables::attack_divisor[effective_rate(env & 0x1F)];
    decay1_rate = tables::decay_step[effective_rate((env >> 6) & 0x1F)];
    decay2_rate = tables::decay_step[effective_rate((env >> 11) & 0x1F)];
    release_rate = tables::decay_step[effective_rate(rel & 0x1F)];
    // Left unshifted, because these bits already have the scale of aeg_level >> 16, with which
    // step_envelope compares them.
    decay_level = rel & 0x3E0;
}

void Channel::update_pitch() {
    const std::uint32_t p = reg16(reg::ch_pitch);
    const std::uint32_t base = 0x400 | (p & 0x3FF);
    const std::uint32_t octave = (p >> 11) & 0xF;
    // 1024 means one source sample per output sample. With the low ten bits 0, octave 1 gives
    // 2048, and octave 0xF, which stands for -1, gives 1024 >> 1 = 512.
    pitch = (octave & 8) ? base >> (16 - octave) : base << octave;
}

void Channel::update_filter() {
    const std::uint32_t level = reg16(reg::ch_level);
    if (level & lpoff) {
        filter_on = 0;
        return;
    }
    const std::uint32_t q = level & 0x1F;
    bool all_open = true;
    for (std::uint32_t i = 0; i < 5; ++i) {
        all_open = all_open && (reg16(reg::ch_flv0 + 4 * i) & 0x1FF8) == 0x1FF8;
    }
    // Fully open with neutral resonance: the filter would pass the sample through.
    filter_on = (all_open && q == 4) ? 0 : 1;
    if (!filter_on) return;
    q_coef = tables::resonance[q];
    // No feg_level yields this key, so the next filter() call works out its coefficients again
    // with the new resonance.
    filter_key = ~0u;
    const std::uint32_t attack = reg16(reg::ch_filter_attack);
    const std::uint32_t decay = reg16(reg::ch_filter_decay);
    feg_rates[0] = tables::decay_step[effective_rate((attack >> 8) & 0x1F)];
    feg_rates[1] = tables::decay_step[effective_rate(attack & 0x1F)];
    feg_rates[2] = tables::decay_step[effective_rate((decay >> 8) & 0x1F)];
    feg_rates[3] = tables::decay_step[effective_rate(decay & 0x1F)];
}

void Channel::update_lfo() {
    const std::uint32_t r = reg16(reg::ch_lfo);
    const std::uint32_t f = (r >> 10) & 0x1F;
    const std::uint32_t depth = (r >> 5) & 7;
    lfo.am_wave = (r >> 3) & 3;
    lfo.pm_wave = (r >> 8) & 3;
    if (lfo.am_wave == 3 && lfo.pm_wave == 3) {
        lfo.period = 1;
    } else {
        // An f of 0 gives 512 + 512 - 4 = 1020 and an f of 31 gives 1 + 4 - 4 = 1, so the period
        // never reaches 0.
        lfo.period = static_cast<std::int32_t>(((4 - (f & 3)) << (7 - (f >> 2))) +
                                               4 * (128 >> (f >> 2)) - 4);
    }
    lfo.countdown = lfo.period;
    lfo.am_shift = static_cast<std::uint8_t>(8 - (r & 7));
    lfo.pitch_row = tables::pitch_lfo[depth].data();
    if (r & 0x8000) lfo.phase = 0;  // LFORE
    lfo.refresh();
}

void Channel::update_send() {
    send = &owner->mixs[reg16(reg::ch_send) & 0xF];
}

void Channel::update_levels() {
    const std::uint32_t level = reg16(reg::ch_level);
    const std::int32_t tl = (level & voff) ? 0 : static_cast<std::int32_t>(level >> 8);
    const std::uint32_t direct = reg16(reg::ch_direct);
    const std::uint32_t dipan = direct & 0x1F;
    const std::int32_t base = tl + tables::level_attenuation[(direct >> 8) & 0xF];
    // The inverted low four bits pick the entry, and bit 4 tells which side it turns down: 0x13
    // applies entry 12 to the right and leaves the left at base.
    const std::int32_t pan = tables::level_attenuation[~dipan & 15];
    if (dipan & 0x10) {
        att_left = base;
        att_right = base + pan;
    } else {
        att_left = base + pan;
        att_right = base;
    }
    att_send = tl + tables::level_attenuation[(reg16(reg::ch_send) >> 4) & 0xF];
}

void Channel::key_on() {
    playing = 1;
    aeg_level = attack_start;
    aeg_state = 0;
    feg_state = 0;
    feg_level = (reg16(reg::ch_flv0) << 16) & 0x1FFF0000;
    y1 = y2 = residue = 0;
    position = fraction = 0;
    looped = 0;
    adpcm_step = 127;
    s0 = 0;
    saved_step = saved_sample = 0;
    saved = 0;
    prime_fn(*this);
    ++owner->key_ons;
}

// The voice goes on sounding: state 3 adds release_rate per sample until step_envelope calls
// stop(), while the filter envelope heads for its last value.
void Channel::key_off() {
    aeg_state = 3;
    feg_state = 3;
    ++owner->key_offs;
}

void Channel::stop() {
    playing = 0;
    aeg_state = 3;
    reg::write16(regs, reg::ch_play, reg16(reg::ch_play) & ~kyonb);
    aeg_level = envelope_silent;
    position = 0;
}

inline void Channel::step_envelope() {
    switch (aeg_state) {
        case 0:
            if (attack_rate != 0) {
                const auto level = static_cast<std::uint64_t>(aeg_level);
                // Takes off a share of the remaining level, so the attack slows as it nears 0: at
                // 0x2800000 a divisor of 655360 removes a tenth, 4194304, plus 1. The product
                // needs 64 bits, and the extra 1 guarantees progress.
                aeg_level -= static_cast<std::int32_t>((level * 65536) / attack_rate) + 1;
                if (aeg_level <= 0xFFFF) {
                    aeg_level = 0;
                    // With LPSLNK the attack holds until the position reaches the loop start.
                    if (!(reg16(reg::ch_release) & lpslnk)) aeg_state = 1;
                }
            }
            break;
        case 1:
            aeg_level += decay1_rate;
            if (static_cast<std::uint32_t>(aeg_level >> 16) >= decay_level) aeg_state = 2;
            break;
        case 2:
            aeg_level += decay2_rate;
            if (aeg_level >= envelope_silent) {
                aeg_level = envelope_silent;
                aeg_state = 3;
                // The voice still counts as playing here. The next step takes the release branch,
                // finds the level already silent, even at a release rate of 0, and calls stop().
                reg::write16(regs, reg::ch_play, reg16(reg::ch_play) & ~kyonb);
            }
            break;
        default:
            aeg_level += release_rate;
            if (aeg_level >= envelope_silent) stop();
            break;
    }
}

inline void Channel::step_filter_envelope() {
    // State n heads for value n + 1 at rate n without overshooting. States 0 and 1 move on in the
    // sample after the value is reached, 2 holds until key_off, and 3 stays at the last value.
    const std::uint32_t target = (reg16(reg::ch_flv0 + 4 * (feg_state + 1)) << 16) & 0x1FFF0000;
    const auto rate = static_cast<std::uint32_t>(feg_rates[feg_state]);
    if (target > feg_level) {
        feg_level += std::min(target - feg_level, rate);
    } else if (target < feg_level) {
        feg_level -= std::min(feg_level - target, rate);
    } else if (feg_state < 2) {
        ++feg_state;
    }
}

inline std::int32_t Channel::filter(std::int32_t x) {
    const std::uint32_t key = feg_level >> 16;
    const std::int64_t e = feg_level >> 25;
    // Coefficients are recomputed only when the part of the level above bit 15 changes. e and m
    // are its exponent and mantissa. 1 << 30 stands for 1.0, and filter_a, filter_c1 and filter_c2
    // add up to exactly that.
    if (key != filter_key) {
        const std::int64_t m = key & 0x1FF;
        const std::int64_t b = (512 + m) << (e + 5);
        filter_a = (((m + 511) >> 3) * (((512 + m) << 30) >> (30 - 2 * e))) >> 17;
        const std::int64_t qt = q_coef * b / 4096;
        filter_c1 = (std::int64_t{1} << 31) - filter_a - b - qt;
        filter_c2 = b + qt - (std::int64_t{1} << 30);
        filter_key = key;
    }
    std::int64_t acc = filter_c1 * y1 + filter_c2 * y2 - filter_a * x;
    if (e != 0) acc -= residue;
    // Keeps the 30 bits that the shift below drops, negated, so that the subtraction above adds
    // them back in the next sample unless e is 0.
    residue = -static_cast<std::int32_t>(acc & 0x3FFFFFFF);
    y2 = y1;
    y1 = static_cast<std::int32_t>(std::clamp<std::int64_t>(acc >> 30, -0x80000, 0x7FFFF));
    return y1;
}

[[gnu::always_inline]] inline void Channel::render(Output& out) {
    if (!playing) {
        out = {0, 0, 0};
        return;
    }
    const auto f = static_cast<std::int32_t>(fraction);
    // With s0 at 100, s1 at 200 and a fraction of 256 this gives 75 + 50 = 125. The factor of 16
    // then widens 16-bit samples to the 20-bit range that filter() clamps to.
    std::int32_t x = (((1024 - f) * s0) >> 10) + ((f * s1) >> 10);
    x *= 16;
    if (filter_on) x = filter(x);
    // The shift by 18 reduces the 10-bit attenuation to 8 bits: 640 at the start of an attack
    // becomes 160.
    const std::int32_t env =
        (regs[reg::ch_level] & voff) ? 0 : std::min(255, (aeg_level >> 18) + lfo.am);
    const auto& g = tables::gain;
    const std::int64_t wide = x;
    out.left = static_cast<std::int32_t>((g[std::min(255, env + att_left)] * wide) >> 19);
    out.right = static_cast<std::int32_t>((g[std::min(255, env + att_right)] * wide) >> 19);
    out.send = static_cast<std::int32_t>((g[std::min(255, env + att_send)] * wide) >> 15);
    step_envelope();
    // step_envelope may just have stopped the voice and set position to 0, and a stopped voice
    // must not be stepped on from there.
    if (playing) {
        if (filter_on) step_filter_envelope();
        step_fn(*this);
        lfo.step();
    }
}

[[gnu::always_inline]] inline void Channel::mix(std::int32_t& left, std::int32_t& right,
                                              bool traced) {
    if (traced) {
        mix_traced(left, right);
        return;
    }
    Output out;
    render(out);
    left += out.left;
    right += out.right;
    *send += out.send;
}

void Channel::mix_traced(std::int32_t& left, std::int32_t& right) {
    const probe::Window& trace = probe::window();
    // render() advances the voice, so the values that went into this sample are copied first.
    const std::uint32_t position_was = position;
    const std::int32_t s0_was = s0;
    const std::int32_t s1_was = s1;
    const std::uint32_t fraction_was = fraction;
    const std::int32_t level_was = aeg_level >> 16;
    const std::uint32_t state_was = aeg_state;
    Output out;
    render(out);
    const std::uint32_t play = reg16(reg::ch_play);
    std::fprintf(trace.file,
                 "  ch%02d fmt%u lp%u CA %5u LSA %5u LEA %5u s0 %6d s1 %6d fp %4u aeg %3d/%d "
                 "TL %3u flt%d L %6d R %6d dsp %7d\n",
                 static_cast<int>(index), (play >> 7) & 3, (play >> 9) & 1, position_was,
                 loop_start, loop_end, s0_was, s1_was, fraction_was, level_was,
                 static_cast<int>(state_was), reg16(reg::ch_level) >> 8,
                 static_cast<int>(filter_on), out.left, out.right, out.send);
    left += out.left;
    right += out.right;
    *send += out.send;
}

// Here rather than beside the mixer, so that the channel's whole sample path is compiled
// together.
void SoundGenerator::mix_channels(std::int32_t& left, std::int32_t& right, bool traced) {
    for (std::uint32_t i = 0; i < channel_count; ++i) {
        // Voices that aren't playing are skipped. The totals are added to and not cleared, so the
        // caller has to set their starting values.
        if (channels[i].playing) channels[i].mix(left, right, traced);
    }
}

}  // namespace korvid::aica
