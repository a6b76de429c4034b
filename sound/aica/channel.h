#pragma once

#include <cstdint>

#include "sound/aica/registers.h"
#include "sound/aica/sound_generator.h"

namespace korvid::aica {

// What a channel reads from sound RAM: PCMS, or noise when SSCTL is set.
enum SampleKind : std::uint32_t {
    kind_pcm16 = 0,
    kind_pcm8 = 1,
    kind_adpcm = 2,
    kind_adpcm_long = 3,  // ADPCM long stream: never saves a loop-start state
    kind_noise = 4,
};

inline constexpr std::int32_t envelope_silent = 0x3FF0000;  // attenuation 1023 x 65536
inline constexpr std::uint32_t channel_count = 64;

// One sound channel: its sample stepper, envelopes, filter and LFO, all derived from its
// 128-byte register block when the registers are written.
struct SoundGenerator::Channel {
    using StepFn = void (*)(Channel&);

    struct Lfo {
        std::int32_t countdown = 0;
        std::int32_t period = 0;
        std::uint8_t phase = 0;
        std::uint8_t am = 0;  // amplitude attenuation
        std::uint8_t am_shift = 8;
        std::int32_t pitch_factor = 0;  // 1024 = unmodulated
        const std::int32_t* pitch_row = nullptr;
        std::uint32_t am_wave = 0;
        std::uint32_t pm_wave = 0;

        // Last in each rendered sample.
        void step() {
            if (--countdown == 0) {
                ++phase;
                countdown = period;
                refresh();
            }
        }
        // am and pitch_factor from the phase.
        void refresh();
    };

    struct Output {
        std::int32_t left;
        std::int32_t right;
        std::int32_t send;
    };

    SoundGenerator* owner = nullptr;
    std::uint8_t* regs = nullptr;
    std::uint32_t index = 0;
    std::uint32_t start = 0;     // SA, 23 bits
    std::uint32_t position = 0;  // sample index relative to SA
    std::uint32_t fraction = 0;  // 10 bits
    std::uint32_t pitch = 0;     // position increment per output sample, 1024 = one sample
    std::int32_t s0 = 0;         // the sample at the position (the running ADPCM sample)
    std::int32_t s1 = 0;         // the next one
    std::uint32_t loop_start = 0;
    std::uint32_t loop_end = 0;
    std::uint8_t looped = 0;  // read-to-clear through the monitor
    std::int32_t adpcm_step = 127;
    std::int32_t saved_step = 0;
    std::int32_t saved_sample = 0;
    std::uint8_t saved = 0;  // an ADPCM loop-start state is saved
    std::uint32_t noise = 0;
    std::int32_t att_left = 0;  // static attenuations in gain-table units
    std::int32_t att_right = 0;
    std::int32_t att_send = 0;
    std::int32_t* send = nullptr;  // the MIXS accumulator ISEL selects
    std::int32_t aeg_level = 0;    // attenuation x 65536
    std::uint32_t aeg_state = 0;   // 0 attack, 1 decay 1, 2 decay 2, 3 release
    std::uint32_t attack_rate = 0;
    std::int32_t decay1_rate = 0;
    std::uint32_t decay_level = 0;  // DL x 32
    std::int32_t decay2_rate = 0;
    std::int32_t release_rate = 0;
    std::uint32_t feg_level = 0;  // filter envelope value x 65536
    std::uint32_t feg_state = 0;
    std::int32_t y1 = 0;  // the filter's last two outputs
    std::int32_t y2 = 0;
    std::int32_t residue = 0;  // the filter's carried remainder, negated
    std::int32_t q_coef = 0;
    std::int32_t feg_rates[4] = {};
    std::uint8_t filter_on = 0;
    // The filter's coefficients for the envelope value in filter_key (feg_level >> 16), kept
    // while the value holds; a key of all ones recomputes them.
    std::uint32_t filter_key = ~0u;
    std::int64_t filter_a = 0;
    std::int64_t filter_c1 = 0;
    std::int64_t filter_c2 = 0;
    Lfo lfo;
    std::uint8_t playing = 0;
    StepFn step_fn = nullptr;
    StepFn prime_fn = nullptr;

    std::uint32_t reg16(std::uint32_t offset) const { return reg::read16(regs, offset); }

    // Side effects of a write of `size` bytes at `offset` of this channel's block.
    void write_register(std::uint32_t offset, std::uint32_t size);

    void key_on();
    void key_off();
    // Silent and idle; the rest of this sample's steps still run.
    void stop();

    void select_steppers();
    void update_start();
    void update_loop();
    void update_envelope_rates();
    void update_pitch();
    void update_filter();
    void update_lfo();
    void update_send();
    void update_levels();
    // A 5-bit rate field with the key rate scaling applied, 0 to 63.
    std::uint32_t effective_rate(std::uint32_t rate) const;

    void step_envelope();
    void step_filter_envelope();
    std::int32_t filter(std::int32_t x);

    // Renders one sample into the dry sums and the effect send; `traced` writes its probe line.
    void mix(std::int32_t& left, std::int32_t& right, bool traced);
    void mix_traced(std::int32_t& left, std::int32_t& right);
    // The sample's left, right and effect send (zero when not playing), then one sample on.
    void render(Output& out);
};

using Channel = SoundGenerator::Channel;

// The sample steppers, one per kind, loop and link choice, and the key-on primers.
Channel::StepFn select_step_fn(SampleKind kind, bool loop, bool link);
Channel::StepFn select_prime_fn(SampleKind kind);

}  // namespace korvid::aica
