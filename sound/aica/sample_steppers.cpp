/*
 * Turns a channel's sample kind, loop and link settings into function pointers through constant
 * tables, so the choice is made at selection and not per sample.
 */
#include "sound/aica/sample_steppers.h"

namespace korvid::aica {

namespace {

// By kind, then [loop][link].
constexpr Channel::StepFn step_table[5][2][2] = {
    {{step_pcm16, step_pcm16_link}, {step_pcm16_loop, step_pcm16_loop_link}},
    {{step_pcm8, step_pcm8_link}, {step_pcm8_loop, step_pcm8_loop_link}},
    {{step_adpcm, step_adpcm_link}, {step_adpcm_loop, step_adpcm_loop_link}},
    {{step_adpcm_long, step_adpcm_long_link}, {step_adpcm_long_loop, step_adpcm_long_loop_link}},
    {{step_noise, step_noise_link}, {step_noise_loop, step_noise_loop_link}},
};

// In SampleKind order, like step_table; a new kind needs a row in both.
constexpr Channel::StepFn prime_table[5] = {prime_pcm16, prime_pcm8, prime_adpcm, prime_adpcm_long,
                                            prime_noise};

}  // namespace

// The kind is an unchecked index and must be 0 to 4.
Channel::StepFn select_step_fn(SampleKind kind, bool loop, bool link) {
    return step_table[kind][loop ? 1 : 0][link ? 1 : 0];
}

Channel::StepFn select_prime_fn(SampleKind kind) {
    return prime_table[kind];
}

}  // namespace korvid::aica
