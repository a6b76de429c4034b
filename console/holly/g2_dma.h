#pragma once

#include <array>
#include <cstdint>

#include "console/core/dma_bus.h"
#include "console/core/holly_intc.h"
#include "console/core/mmio.h"
#include "console/core/scheduler.h"
#include "guest/runtime/memory.h"

namespace korvid::holly {

// The G2 bus DMA: four channels between main RAM or video memory and the G2 side; the data
// moves at once when the DMA bus is free (else when its turn on the bus comes, and slice by
// slice when it is longer than a slice), and the end interrupt of a long transfer comes later
// in guest time.
class G2Dma : public mem::MmioHandler {
public:
    // Channel n's registers are at base + channel_stride n plus these offsets.
    static constexpr std::uint32_t base = 0x005F7800;
    static constexpr std::uint32_t channel_stride = 0x20;
    static constexpr std::uint32_t channels = 4;
    static constexpr std::uint32_t off_stag = 0x00;  // SB_ADSTAGn: G2-side address
    static constexpr std::uint32_t off_star = 0x04;  // SB_ADSTARn: system-side address
    static constexpr std::uint32_t off_len = 0x08;   // SB_ADLENn: length, bit 31 disable at end
    static constexpr std::uint32_t off_dir = 0x0C;   // SB_ADDIRn: 0 system to G2, 1 G2 to system
    static constexpr std::uint32_t off_tsel = 0x10;  // SB_ADTSELn: trigger select (stored only)
    static constexpr std::uint32_t off_en = 0x14;    // SB_ADENn: channel enable
    static constexpr std::uint32_t off_st = 0x18;    // SB_ADSTn: start, reads 1 while busy
    static constexpr std::uint32_t off_susp = 0x1C;  // SB_ADSUSPn: bit 4 set while idle
    static constexpr std::uint32_t reg_g2id = 0x005F7880;  // SB_G2ID: bus revision, read only

    static constexpr std::uint32_t len_disable = 1u << 31;  // LEN: clear EN when done
    static constexpr std::uint32_t susp_idle = 0x10;        // SUSP: channel idle
    static constexpr std::uint32_t immediate_bytes = 128;   // longer transfers end later
    static constexpr std::uint64_t cycles_per_byte = 4;

    G2Dma(sched::Scheduler& scheduler, Intc& holly_intc, korvid::Memory& memory, mem::DmaBus& bus);

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    std::uint64_t transfers = 0;
    std::uint64_t bytes = 0;
    std::uint64_t refused = 0;
    std::uint64_t sound_bytes = 0;

    sched::Scheduler& scheduler;
    Intc& holly_intc;
    korvid::Memory& memory;
    mem::DmaBus& bus;

    std::array<std::uint32_t, 64> regs{};
    std::array<std::int32_t, channels> events{};

private:
    std::uint32_t& reg(std::uint32_t n, std::uint32_t offset) {
        return regs[(n * channel_stride + offset) >> 2];
    }
    // The channel's turn on the bus: the start's checks once, then one slice of the data.
    void start(std::uint32_t n);
    void complete(std::uint32_t n);

    // An accepted transfer while its data moves.
    struct Moving {
        bool active = false;
        std::uint32_t source = 0;
        std::uint32_t destination = 0;
        std::uint32_t length = 0;
        std::uint32_t moved = 0;
        std::uint64_t started = 0;  // the clock at the start, which the end interrupt counts from
    };
    std::array<Moving, channels> moving_{};
    std::array<std::uint32_t, channels> bus_channels_{};
};

}  // namespace korvid::holly
