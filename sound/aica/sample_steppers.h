#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sound/aica/channel.h"
#include "sound/aica/sound_tables.h"

// The sample steppers: one template over the sample kind, looping and linking, so that the
// per-sample path never branches on them. A stepper advances the position by the pitch (with the
// LFO's factor), applies the loop, and fetches the sample at the position and the next one.
namespace korvid::aica::steppers {

inline constexpr std::uint32_t sound_ram_mask = 0x1FFFFF;

// The loop end a kind steps against: the long stream rounds LEA up to a multiple of 4.
template <SampleKind K>
inline std::uint32_t loop_end_of(const Channel& c) {
    if constexpr (K == kind_adpcm_long) return (c.loop_end + 3) & ~3u;
    return c.loop_end;
}

inline std::uint32_t adpcm_nibble(const Channel& c, std::uint32_t k) {
    const std::uint8_t byte = c.owner->sound_ram[(c.start + k / 2) & sound_ram_mask];
    return (k & 1) ? byte >> 4 : byte & 0xF;
}

// Applies nibble v to the state (sample s, step q).
inline void adpcm_decode(std::int32_t& s, std::int32_t& q, std::uint32_t v) {
    const std::int32_t magnitude = 2 * static_cast<std::int32_t>(v & 7) + 1;
    const std::int32_t delta = std::min((q * magnitude) >> 3, 32767);
    s = std::clamp(s + ((v & 8) ? -delta : delta), -32768, 32767);
    q = std::min(std::max((q * tables::adpcm_scale[v & 7]) >> 8, 127), 24576);
}

// Decodes the nibble at the position into the running state. Plain ADPCM saves the state before
// the loop-start nibble on its first pass and restores it on every later one.
template <SampleKind K>
inline void adpcm_advance(Channel& c) {
    if constexpr (K == kind_adpcm) {
        if (c.position == c.loop_start) {
            if (!c.saved) {
                c.saved_step = c.adpcm_step;
                c.saved_sample = c.s0;
                c.saved = 1;
            } else {
                c.adpcm_step = c.saved_step;
                c.s0 = c.saved_sample;
            }
        }
    }
    adpcm_decode(c.s0, c.adpcm_step, adpcm_nibble(c, c.position));
}

inline std::int32_t noise_next(std::uint32_t& x) {
    x = x * 1103515245u + 12345u;
    return static_cast<std::int32_t>(x) >> 16;
}

// s0 at the position and s1 at the next sample (the loop start once the next one would reach
// the loop end).
template <SampleKind K>
inline void fetch(Channel& c, std::uint32_t end) {
    const std::uint32_t next =
        (c.loop_start < end && c.position + 1 >= end) ? c.loop_start : c.position + 1;
    const std::uint8_t* ram = c.owner->sound_ram;
    if constexpr (K == kind_pcm16) {
        std::int16_t a;
        std::int16_t b;
        std::memcpy(&a, ram + ((c.start + 2 * c.position) & 0x1FFFFE), 2);
        std::memcpy(&b, ram + ((c.start + 2 * next) & 0x1FFFFE), 2);
        c.s0 = a;
        c.s1 = b;
    } else if constexpr (K == kind_pcm8) {
        c.s0 = static_cast<std::int8_t>(ram[(c.start + c.position) & sound_ram_mask]) * 256;
        c.s1 = static_cast<std::int8_t>(ram[(c.start + next) & sound_ram_mask]) * 256;
    } else if constexpr (K == kind_noise) {
        c.s0 = noise_next(c.noise);
        c.s1 = noise_next(c.noise);
    } else {
        adpcm_advance<K>(c);
        std::int32_t s = c.s0;
        std::int32_t q = c.adpcm_step;
        if constexpr (K == kind_adpcm) {
            if (next == c.loop_start && c.saved) {
                s = c.saved_sample;
                q = c.saved_step;
            }
        }
        adpcm_decode(s, q, adpcm_nibble(c, next));
        c.s1 = s;
    }
}

template <SampleKind K, bool Loop, bool Link>
void step(Channel& c) {
    const std::uint32_t n =
        ((c.pitch * static_cast<std::uint32_t>(c.lfo.pitch_factor)) >> 10) + c.fraction;
    c.fraction = n & 0x3FF;
    if (n < 1024) return;
    const std::uint32_t end = loop_end_of<K>(c);
    const std::uint32_t whole = n >> 10;
    for (std::uint32_t i = 0; i < whole; ++i) {
        ++c.position;
        if constexpr (Link) {
            if (c.aeg_state == 0 && c.position >= c.loop_start) c.aeg_state = 1;
        }
        if (c.position >= end) {
            if (c.loop_start <= end) {
                c.looped = 1;
                if constexpr (Loop) {
                    c.position = c.loop_start;
                } else {
                    c.stop();
                }
            } else if (c.position >= c.loop_start) {
                c.looped = 1;
                c.stop();
            }
        }
        if constexpr (K == kind_adpcm || K == kind_adpcm_long) {
            if (i + 1 < whole) {
                adpcm_advance<K>(c);
                c.s1 = 0;
            }
        }
    }
    fetch<K>(c, end);
}

// Run after the key-on reset: the first pair of samples at position 0.
template <SampleKind K>
void prime(Channel& c) {
    fetch<K>(c, loop_end_of<K>(c));
}

}  // namespace korvid::aica::steppers

namespace korvid::aica {

inline constexpr Channel::StepFn step_pcm16_loop_link = &steppers::step<kind_pcm16, true, true>;
inline constexpr Channel::StepFn step_pcm16_loop = &steppers::step<kind_pcm16, true, false>;
inline constexpr Channel::StepFn step_pcm16_link = &steppers::step<kind_pcm16, false, true>;
inline constexpr Channel::StepFn step_pcm16 = &steppers::step<kind_pcm16, false, false>;
inline constexpr Channel::StepFn step_pcm8_loop_link = &steppers::step<kind_pcm8, true, true>;
inline constexpr Channel::StepFn step_pcm8_loop = &steppers::step<kind_pcm8, true, false>;
inline constexpr Channel::StepFn step_pcm8_link = &steppers::step<kind_pcm8, false, true>;
inline constexpr Channel::StepFn step_pcm8 = &steppers::step<kind_pcm8, false, false>;
inline constexpr Channel::StepFn step_adpcm_loop_link = &steppers::step<kind_adpcm, true, true>;
inline constexpr Channel::StepFn step_adpcm_loop = &steppers::step<kind_adpcm, true, false>;
inline constexpr Channel::StepFn step_adpcm_link = &steppers::step<kind_adpcm, false, true>;
inline constexpr Channel::StepFn step_adpcm = &steppers::step<kind_adpcm, false, false>;
inline constexpr Channel::StepFn step_adpcm_long_loop_link =
    &steppers::step<kind_adpcm_long, true, true>;
inline constexpr Channel::StepFn step_adpcm_long_loop =
    &steppers::step<kind_adpcm_long, true, false>;
inline constexpr Channel::StepFn step_adpcm_long_link =
    &steppers::step<kind_adpcm_long, false, true>;
inline constexpr Channel::StepFn step_adpcm_long = &steppers::step<kind_adpcm_long, false, false>;
inline constexpr Channel::StepFn step_noise_loop_link = &steppers::step<kind_noise, true, true>;
inline constexpr Channel::StepFn step_noise_loop = &steppers::step<kind_noise, true, false>;
inline constexpr Channel::StepFn step_noise_link = &steppers::step<kind_noise, false, true>;
inline constexpr Channel::StepFn step_noise = &steppers::step<kind_noise, false, false>;

inline constexpr Channel::StepFn prime_pcm16 = &steppers::prime<kind_pcm16>;
inline constexpr Channel::StepFn prime_pcm8 = &steppers::prime<kind_pcm8>;
inline constexpr Channel::StepFn prime_adpcm = &steppers::prime<kind_adpcm>;
inline constexpr Channel::StepFn prime_adpcm_long = &steppers::prime<kind_adpcm_long>;
inline constexpr Channel::StepFn prime_noise = &steppers::prime<kind_noise>;

}  // namespace korvid::aica
