#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Offsets into the sound processor's 32 KB register file (address & 0x7FFF). Registers are 16
// bits wide at even offsets on 4-byte strides, little-endian.
namespace korvid::aica::reg {

inline constexpr std::uint32_t file_size = 0x8000;
inline constexpr std::uint32_t offset_mask = 0x7FFF;

// Channel n owns the 0x80 bytes at 0x80 x n.
inline constexpr std::uint32_t channel_area_end = 0x2000;
inline constexpr std::uint32_t channel_stride = 0x80;

// Channel registers, by offset within the channel's block.
inline constexpr std::uint32_t ch_play = 0x00;        // KYONEX, KYONB, SSCTL, LPCTL, PCMS, SA high
inline constexpr std::uint32_t ch_start_low = 0x04;   // SA bits 0-15
inline constexpr std::uint32_t ch_loop_start = 0x08;  // LSA
inline constexpr std::uint32_t ch_loop_end = 0x0C;    // LEA
inline constexpr std::uint32_t ch_envelope = 0x10;    // D2R, D1R, AR
inline constexpr std::uint32_t ch_release = 0x14;     // LPSLNK, KRS, DL, RR
inline constexpr std::uint32_t ch_pitch = 0x18;       // OCT, FNS
inline constexpr std::uint32_t ch_lfo = 0x1C;         // LFORE, LFOF, PLFOWS, PLFOS, ALFOWS, ALFOS
inline constexpr std::uint32_t ch_send = 0x20;        // IMXL, ISEL
inline constexpr std::uint32_t ch_direct = 0x24;      // DISDL, DIPAN
inline constexpr std::uint32_t ch_level = 0x28;       // TL, VOFF, LPOFF, Q
inline constexpr std::uint32_t ch_flv0 = 0x2C;        // FLV0-FLV4 at 4-byte steps
inline constexpr std::uint32_t ch_filter_attack = 0x40;  // FAR, FD1R
inline constexpr std::uint32_t ch_filter_decay = 0x44;   // FD2R, FRR

// Effect returns: EFSDL bits 8-11, EFPAN bits 0-4, one per effect output.
inline constexpr std::uint32_t effect_return = 0x2000;
inline constexpr std::uint32_t master = 0x2800;       // MONO bit 15, DAC18B bit 8, MVOL bits 0-3
inline constexpr std::uint32_t ring_buffer = 0x2804;  // RBL bits 13-14, RBP bits 0-11
inline constexpr std::uint32_t midi_status = 0x2808;
inline constexpr std::uint32_t monitor_select = 0x280C;    // MSLC bits 8-13
inline constexpr std::uint32_t monitor_envelope = 0x2810;  // LP, SGC, EG of the selected channel
inline constexpr std::uint32_t monitor_address = 0x2814;   // CA of the selected channel
inline constexpr std::uint32_t monitor_end = 0x2818;
inline constexpr std::uint32_t dma_execute = 0x288C;
inline constexpr std::uint32_t timer_a = 0x2890;  // count bits 0-7, prescale bits 8-10; B, C follow
inline constexpr std::uint32_t scieb = 0x289C;    // ARM7 interrupt enable
inline constexpr std::uint32_t scipd = 0x28A0;    // ARM7 interrupt pending
inline constexpr std::uint32_t scire = 0x28A4;    // ARM7 interrupt reset
inline constexpr std::uint32_t scilv0 = 0x28A8;   // level bit 0 per index; SCILV1, 2 follow
inline constexpr std::uint32_t mcieb = 0x28B4;    // SH-4 interrupt enable
inline constexpr std::uint32_t mcipd = 0x28B8;    // SH-4 interrupt pending
inline constexpr std::uint32_t mcire = 0x28BC;    // SH-4 interrupt reset
inline constexpr std::uint32_t arm_reset = 0x2C00;      // bit 0 set: ARM7 held in reset
inline constexpr std::uint32_t arm_fiq_level = 0x2D00;  // ARM7 side only
inline constexpr std::uint32_t arm_fiq_ack = 0x2D04;    // ARM7 side only

// The effect processor.
inline constexpr std::uint32_t coef = 0x3000;   // one coefficient per step
inline constexpr std::uint32_t madrs = 0x3200;  // memory address table
inline constexpr std::uint32_t mpro = 0x3400;   // 128 steps of four 16-bit words
inline constexpr std::uint32_t mpro_end = 0x3C00;
inline constexpr std::uint32_t temp = 0x4000;  // work registers: TEMP, MEMS, MIXS
inline constexpr std::uint32_t mems = 0x4400;
inline constexpr std::uint32_t mixs = 0x4500;
inline constexpr std::uint32_t work_end = 0x4580;
inline constexpr std::uint32_t efreg = 0x4580;  // 16 effect outputs
inline constexpr std::uint32_t exts = 0x45C0;   // EXTS0, EXTS1

// Interrupt bits, shared by the ARM7 and SH-4 sides.
inline constexpr std::uint32_t irq_software = 1u << 5;
inline constexpr std::uint32_t irq_timer_a = 1u << 6;  // B and C follow
inline constexpr std::uint32_t irq_sample = 1u << 10;

// One 16-bit access on a little-endian host, which the compiler does not always make of the
// two byte accesses.
inline std::uint32_t read16(const std::uint8_t* file, std::uint32_t offset) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t value;
        std::memcpy(&value, file + offset, 2);
        return value;
    }
    return std::uint32_t{file[offset]} | std::uint32_t{file[offset + 1]} << 8;
}

inline void write16(std::uint8_t* file, std::uint32_t offset, std::uint32_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        const auto half = static_cast<std::uint16_t>(value);
        std::memcpy(file + offset, &half, 2);
        return;
    }
    file[offset] = static_cast<std::uint8_t>(value);
    file[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace korvid::aica::reg
