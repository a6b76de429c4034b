#pragma once

#include <cstdint>
#include <memory>

namespace korvid::aica {

// One decoded step of the effect program.
struct DspStep {
    // Flag bits.
    static constexpr std::uint16_t twt = 1u << 0;     // write TEMP
    static constexpr std::uint16_t xsel = 1u << 1;    // X = INPUTS, else TEMP
    static constexpr std::uint16_t iwt = 1u << 2;     // write MEMS
    static constexpr std::uint16_t ewt = 1u << 3;     // write EFREG
    static constexpr std::uint16_t adrl = 1u << 4;    // load the address register
    static constexpr std::uint16_t frcl = 1u << 5;    // load the fraction register
    static constexpr std::uint16_t yrl = 1u << 6;     // load the Y register
    static constexpr std::uint16_t negb = 1u << 7;    // negate B
    static constexpr std::uint16_t zero = 1u << 8;    // B = 0
    static constexpr std::uint16_t bsel = 1u << 9;    // B = the accumulator, else TEMP
    static constexpr std::uint16_t mwt = 1u << 10;    // memory write
    static constexpr std::uint16_t mrd = 1u << 11;    // memory read
    static constexpr std::uint16_t table = 1u << 12;  // address without the moving origin
    static constexpr std::uint16_t adreb = 1u << 13;  // add the address register
    static constexpr std::uint16_t nxadr = 1u << 14;  // add 1
    static constexpr std::uint16_t empty = 1u << 15;  // all four words are zero

    std::uint8_t tra = 0;    // TEMP read address
    std::uint8_t twa = 0;    // TEMP write address
    std::uint8_t ira = 0;    // input read address
    std::uint8_t iwa = 0;    // MEMS write address
    std::uint8_t ewa = 0;    // EFREG address
    std::uint8_t masa = 0;   // memory address table index
    std::uint8_t ysel = 0;   // Y source
    std::uint8_t shift = 0;  // output shift and saturation mode
    std::uint16_t flags = 0;

    // The choices of a pass worked out once per decode, so that a step selects rather than
    // branches: the MEMS slot IWT writes (the spare slot 64 without IWT), whether SHIFT doubles
    // and whether it saturates, B's masks (kept: -1 unless ZERO; negated: -1 with NEGB) and
    // whether the step reaches memory (odd steps with MRD or MWT).
    std::uint8_t iwa_slot = 64;
    std::uint8_t doubles = 0;
    std::uint8_t saturates = 0;
    std::uint8_t memory = 0;
    std::int32_t keep_b = 0;
    std::int32_t negate_b = 0;
};

// The sound processor's 64 channels, its effect processor and its mixer, over the register file
// and the 2 MB sound RAM (both owned elsewhere).
class SoundGenerator {
public:
    struct Channel;

    SoundGenerator(std::uint8_t* registers, std::uint8_t* sound_ram);
    ~SoundGenerator();
    SoundGenerator(const SoundGenerator&) = delete;
    SoundGenerator& operator=(const SoundGenerator&) = delete;

    // Channels idle and derived from the registers, effect state cleared, counters zero.
    void reset();

    // Side effects of a channel register write, after its bytes are stored.
    void write_channel_register(std::uint32_t channel, std::uint32_t offset, std::uint32_t size);
    // Refreshes the monitor registers before a read of 0x2808-0x2817.
    void read_monitor(std::uint32_t offset, bool byte_access);
    // Channels playing now.
    std::uint32_t active_voices() const;
    // Keys on every released channel with KYONB set, keys off every other one without it.
    void key_on_execute();

    // One stereo output sample.
    void mix_sample(std::int16_t& left, std::int16_t& right);
    // One pass of the effect program.
    void run_dsp();

    // The effect processor's work registers (0x4000-0x457F) as the CPUs see them.
    std::uint32_t read_work_register(std::uint32_t offset, std::uint32_t size) const;
    void write_work_register(std::uint32_t offset, std::uint32_t value, std::uint32_t size);
    // Recomputes the delay ring from register 0x2804.
    void update_ring_buffer();
    // The effect program changed; it is decoded again before the next pass.
    void invalidate_program() { program_dirty = true; }

    std::uint64_t work_writes = 0;
    std::uint64_t key_ons = 0;
    std::uint64_t key_offs = 0;
    std::uint64_t mixed_samples = 0;
    std::uint64_t nonzero_samples = 0;
    // Owned by the run harness; null or false leaves the output unclipped.
    const bool* soft_clip = nullptr;
    std::uint8_t* registers;
    std::uint8_t* sound_ram;
    std::unique_ptr<Channel[]> channels;

    std::int32_t temp[128] = {};       // TEMP: 24-bit signed
    std::int32_t mems[32] = {};        // MEMS: 24-bit signed
    std::int32_t mixs[16] = {};        // MIXS: the channels' effect sends of this sample
    std::uint32_t ring_base = 0;       // byte address of the delay ring
    std::uint32_t ring_mask = 0x7FFF;  // ring length in 16-bit words, minus one
    std::int32_t mdec_ct = 1;          // the ring's moving origin
    bool program_empty = true;
    bool program_dirty = true;
    std::int32_t step_count = 0;  // steps run per pass: the last non-zero step + 1
    DspStep steps[128] = {};

private:
    void decode_program();
    void add_effect_returns(std::int32_t& left, std::int32_t& right) const;
    // Every playing channel's sample into the dry sums and its effect send (Channel::mix).
    void mix_channels(std::int32_t& left, std::int32_t& right, bool traced);
};

}  // namespace korvid::aica
