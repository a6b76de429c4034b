/*
 * Produces one stereo sample per mix_sample call and keeps the state derived from the sound
 * registers. A sample runs in a fixed order: the effect sends in mixs are cleared, the channels
 * fill them and the dry sums, the effect program runs, and its outputs join the dry sums before
 * master volume and clipping. The register file is shared state, so bytes have to be stored there
 * before write_channel_register, key_on_execute or update_ring_buffer acts on them. The work
 * registers differ: they live in temp, mems and mixs as whole integers, split and rejoined on
 * access.
 */
#include "sound/aica/sound_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sound/aica/channel.h"
#include "sound/aica/probe.h"
#include "sound/aica/sound_tables.h"

namespace korvid::aica {

namespace {

constexpr std::uint32_t mono = 1u << 15;    // register 0x2800
constexpr std::uint32_t dac18b = 1u << 8;   // register 0x2800: the 18-bit converter
constexpr float soft_clip_knee = 24576.0f;  // 0.75 of full scale
constexpr float soft_clip_room = 8191.0f;   // from the knee to full scale

// Up to the knee a sample passes unchanged; above it the excess bends along tanh toward 24576 +
// 8191 = 32767. An input of 32767 has an excess of 8191, and tanh(1), about 0.76, brings it down
// to 30814.
std::int32_t soft_clip_value(std::int32_t x) {
    float a = std::fabs(static_cast<float>(x));
    if (a > soft_clip_knee) {
        a = soft_clip_knee + soft_clip_room * std::tanh((a - soft_clip_knee) / soft_clip_room);
    }
    return static_cast<std::int32_t>(x < 0 ? -a : a);
}

}  // namespace

SoundGenerator::SoundGenerator(std::uint8_t* registers_, std::uint8_t* sound_ram_)
    : registers(registers_), sound_ram(sound_ram_), channels(new Channel[channel_count]) {
    for (std::uint32_t n = 0; n < channel_count; ++n) {
        Channel& c = channels[n];
        c.owner = this;
        c.regs = registers + reg::channel_stride * n;
        c.index = n;
        c.lfo.pitch_row = tables::pitch_lfo[0].data();
    }
    // reset calls into the channels, so their owner and register pointers have to be set before
    // it.
    reset();
}

SoundGenerator::~SoundGenerator() = default;

void SoundGenerator::reset() {
    std::memset(temp, 0, sizeof temp);
    std::memset(mems, 0, sizeof mems);
    std::memset(mixs, 0, sizeof mixs);
    ring_base = 0;
    ring_mask = 0x7FFF;
    mdec_ct = 1;
    step_count = 0;
    std::fill(std::begin(steps), std::end(steps), DspStep{});
    program_empty = true;
    program_dirty = true;
    for (std::uint32_t n = 0; n < channel_count; ++n) {
        Channel& c = channels[n];
        // The register file itself is not cleared; replaying its halfwords as if just written
        // brings the channel's derived state back in line with it.
        for (std::uint32_t off = 0; off < reg::channel_stride; off += 2) c.write_register(off, 2);
        c.stop();
    }
    key_ons = 0;
    key_offs = 0;
    mixed_samples = 0;
    nonzero_samples = 0;
}

void SoundGenerator::write_channel_register(std::uint32_t channel, std::uint32_t offset,
                                            std::uint32_t size) {
    channel %= channel_count;
    offset %= reg::channel_stride;
    const probe::Window& trace = probe::window();
    if (trace.contains(mixed_samples)) {
        // A byte write still traces the whole halfword it landed in, hence the cleared low bit.
        const std::uint32_t at = reg::channel_stride * channel + (offset & ~1u);
        std::fprintf(trace.file, "    write ch%02u +%02X size %u -> %04X (before sample %llu)\n",
                     channel, offset, size, reg::read16(registers, at),
                     static_cast<unsigned long long>(mixed_samples));
    }
    channels[channel].write_register(offset, size);
}

void SoundGenerator::key_on_execute() {
    for (std::uint32_t n = 0; n < channel_count; ++n) {
        Channel& c = channels[n];
        const bool key = (c.reg16(reg::ch_play) & (1u << 14)) != 0;
        // State 3 means released. A channel in another state with its key bit set is left alone
        // rather than restarted.
        if (key && c.aeg_state == 3) {
            c.key_on();
        } else if (!key && c.aeg_state != 3) {
            c.key_off();
        }
    }
}

void SoundGenerator::read_monitor(std::uint32_t offset, bool byte_access) {
    const Channel& c = channels[(reg::read16(registers, reg::monitor_select) >> 8) & 0x3F];
    switch (offset & ~1u) {
        case reg::midi_status:
            // No MIDI port: both buffers always read empty.
            reg::write16(registers, reg::midi_status,
                         (reg::read16(registers, reg::midi_status) & ~0x1F00u) | 0x900);
            break;
        case reg::monitor_envelope: {
            const std::int32_t level = c.aeg_level >> 16;
            // The level has 16 fraction bits. From 960 up it reads as 0x1FFF, which fills the 13
            // bits below the state field.
            const std::uint32_t eg = level < 960 ? static_cast<std::uint32_t>(level) : 0x1FFF;
            reg::write16(registers, reg::monitor_envelope,
                         std::uint32_t{c.looped} << 15 | (c.aeg_state & 3) << 13 | eg);
            // Reading the loop flag clears it. A byte read at the even address returns bits 0-7,
            // without the flag in bit 15, so the flag is kept for a later read.
            if (!(byte_access && offset == reg::monitor_envelope)) channels[c.index].looped = 0;
            break;
        }
        case reg::monitor_address: {
            // The last positions before the loop end are held back: with loop_end 100, positions
            // 98 and 99 read as 97. Requiring at least 4 keeps loop_end - 3 above zero.
            const bool near_end =
                c.loop_end >= 4 && c.loop_end > c.loop_start && c.position > c.loop_end - 3;
            reg::write16(registers, reg::monitor_address, near_end ? c.loop_end - 3 : c.position);
            break;
        }
        default:
            break;
    }
}

std::uint32_t SoundGenerator::active_voices() const {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < channel_count; ++i) n += channels[i].playing ? 1 : 0;
    return n;
}

void SoundGenerator::add_effect_returns(std::int32_t& left, std::int32_t& right) const {
    const auto& v = tables::mixer_level;
    for (std::uint32_t n = 0; n < 16; ++n) {
        const auto e = static_cast<std::int16_t>(reg::read16(registers, reg::efreg + 4 * n));
        const std::uint32_t f = reg::read16(registers, reg::effect_return + 4 * n);
        // Bits 8-11 give the level and bits 0-3 the pan; bit 4 picks the side that keeps the full
        // g. With e = 16384, level 15 and pan 2, g is 16384 and h uses entry ~2 & 15 = 13, giving
        // 8192. Pan 0 leaves both sides equal, and pan 15 silences h.
        const std::int32_t g = (e * v[(f >> 8) & 15]) >> 15;
        const std::int32_t h = (g * v[~f & 15]) >> 15;
        if (f & 0x10) {
            left += g;
            right += h;
        } else {
            left += h;
            right += g;
        }
    }
}

void SoundGenerator::mix_sample(std::int16_t& out_left, std::int16_t& out_right) {
    const std::uint64_t n = mixed_samples++;
    const probe::Window& trace = probe::window();
    const bool traced = trace.contains(n);
    if (traced) probe::note_register_changes(registers);

    std::int32_t left = 0;
    std::int32_t right = 0;
    std::memset(mixs, 0, sizeof mixs);
    mix_channels(left, right, traced);
    std::memset(registers + reg::exts, 0, 8);
    run_dsp();

    const std::int32_t dry_left = left;
    const std::int32_t dry_right = right;
    // An empty program keeps EFREG out of the mix, whatever those registers still hold.
    if (!program_empty) add_effect_returns(left, right);
    if (traced) {
        std::fprintf(trace.file, "sample %llu dry %d %d dsp %d %d\n",
                     static_cast<unsigned long long>(n), dry_left, dry_right, left - dry_left,
                     right - dry_right);
    }

    const std::uint32_t m = reg::read16(registers, reg::master);
    // Averaging rather than adding keeps two equal sides at their own level.
    if (m & mono) left = right = (left + right) >> 1;
    // Widened to 64 bits because a sum of 65536 times 32768 already reaches 2^31.
    const std::int64_t volume = tables::mixer_level[m & 15];
    left = static_cast<std::int32_t>((left * volume) >> 15);
    right = static_cast<std::int32_t>((right * volume) >> 15);
    // Dividing by four before the clamp makes room for louder sums: 100000 becomes 25000 instead
    // of stopping at 32767.
    if (m & dac18b) {
        left >>= 2;
        right >>= 2;
    }
    // The flag is read through the pointer for every sample, so a change takes effect at the next
    // one.
    if (soft_clip && *soft_clip) {
        left = soft_clip_value(left);
        right = soft_clip_value(right);
    }
    left = std::clamp(left, -32768, 32767);
    right = std::clamp(right, -32768, 32767);
    // Counted after volume and clipping, so a sample muted by master level 0 does not count.
    if (left != 0 || right != 0) ++nonzero_samples;
    out_left = static_cast<std::int16_t>(left);
    out_right = static_cast<std::int16_t>(right);
}

void SoundGenerator::update_ring_buffer() {
    const std::uint32_t r = reg::read16(registers, reg::ring_buffer);
    // The low ten bits are the base in 2 KB units, and bits 13-14 the length, doubling from 8192
    // to 65536 words. For r = 0x4010 the base is 0x10 << 11 = 0x8000 and the mask 0x7FFF.
    ring_base = (r << 11) & 0x1FF800;
    ring_mask = (0x2000u << ((r >> 13) & 3)) - 1;
}

// TEMP and MEMS entries split as bits 0-7 at +0 and bits 8-23 at +4; MIXS as bits 0-3 and 4-19.
std::uint32_t SoundGenerator::read_work_register(std::uint32_t offset, std::uint32_t size) const {
    std::int32_t entry = 0;
    std::uint32_t low_bits = 8;
    if (offset < reg::mems) {
        entry = temp[((offset - reg::temp) >> 3) & 127];
    } else if (offset < reg::mixs) {
        entry = mems[(offset - reg::mems) >> 3];
    } else {
        entry = mixs[(offset - reg::mixs) >> 3];
        low_bits = 4;
    }
    const auto e = static_cast<std::uint32_t>(entry);
    // A TEMP entry of 0x123456 reads as 0x56 at +0 and 0x1234 at +4.
    const std::uint32_t half = (offset & 4) ? (e >> low_bits) & 0xFFFF : e & ((1u << low_bits) - 1);
    if (size == 1) return (offset & 1) ? (half >> 8) & 0xFF : half & 0xFF;
    return half;
}

void SoundGenerator::write_work_register(std::uint32_t offset, std::uint32_t value,
                                         std::uint32_t size) {
    ++work_writes;
    std::int32_t* entry = nullptr;
    std::uint32_t low_bits = 8;
    if (offset < reg::mems) {
        entry = &temp[((offset - reg::temp) >> 3) & 127];
    } else if (offset < reg::mixs) {
        entry = &mems[(offset - reg::mems) >> 3];
    } else {
        entry = &mixs[(offset - reg::mixs) >> 3];
        low_bits = 4;
    }
    const bool odd_byte = size == 1 && (offset & 1);
    const std::uint32_t low_mask = (1u << low_bits) - 1;
    auto e = static_cast<std::uint32_t>(*entry);
    if (!(offset & 4)) {
        // The low part has at most eight bits, so its odd byte holds nothing to change.
        if (odd_byte) return;
        e = (e & ~low_mask) | (value & low_mask);
    } else if (size != 1) {
        // Sign extension keeps the 32-bit entry equal to its signed value: 0x8000 written over a
        // low part of 0x12 in TEMP gives 0xFF800012.
        e = static_cast<std::uint32_t>(static_cast<std::int16_t>(value)) << low_bits |
            (e & low_mask);
    } else if (!odd_byte) {
        e = (e & ~(0xFFu << low_bits)) | (value & 0xFF) << low_bits;
    } else {
        // The top byte carries the sign, so it is extended through bit 31 while the 16 bits below
        // it (12 in MIXS) are kept.
        const std::uint32_t keep = (1u << (low_bits + 8)) - 1;
        e = static_cast<std::uint32_t>(static_cast<std::int8_t>(value)) << (low_bits + 8) |
            (e & keep);
    }
    *entry = static_cast<std::int32_t>(e);
}

}  // namespace korvid::aica
