/*
 * Carries a G2 transfer from the start write to its end interrupt. A write to ST queues the
 * channel on the DMA bus, which calls start() for each turn; start() checks the request on the
 * first turn, copies one slice and asks for another turn while data is left. complete() then
 * updates the registers and raises the interrupt, called directly after a short transfer and
 * through a scheduler event after a longer one. The addresses and length are latched in moving_,
 * so register writes between slices do not redirect the copy.
 */
#include "console/holly/g2_dma.h"

#include <algorithm>

namespace korvid::holly {

namespace {

constexpr std::uint32_t address_mask = 0x1FFFFFE0;
constexpr std::uint32_t star_area_mask = 0x14000000;
constexpr std::uint32_t star_area_ok = 0x04000000;  // video memory or main RAM
constexpr std::uint32_t sound_ram_mask = 0x1F800000;
constexpr std::uint32_t sound_ram_area = 0x00800000;

}  // namespace

G2Dma::G2Dma(sched::Scheduler& scheduler, Intc& holly_intc, korvid::Memory& memory,
             mem::DmaBus& bus)
    : scheduler(scheduler), holly_intc(holly_intc), memory(memory), bus(bus) {
    for (std::uint32_t n = 0; n < channels; ++n) {
        bus_channels_[n] = bus.add_channel([this, n] { start(n); }, true);
        reg(n, off_susp) = susp_idle;
        events[n] =
            scheduler.add("g2dma", [this, n](std::uint64_t, std::uint64_t) { complete(n); });
    }
    regs[(reg_g2id - base) >> 2] = 0x12;
}

std::uint32_t G2Dma::read(std::uint32_t address, std::uint32_t) {
    return regs[(address & 0xFC) >> 2];
}

void G2Dma::write(std::uint32_t address, std::uint32_t value, std::uint32_t) {
    std::uint32_t offset = address & 0xFC;
    if (offset >= (reg_g2id - base)) {
        if (offset != (reg_g2id - base)) regs[offset >> 2] = value;
        return;
    }
    // For example, 0x005F7838 gives offset 0x38: channel 1, register 0x18, which is ST.
    std::uint32_t n = offset / channel_stride;
    std::uint32_t& word = regs[offset >> 2];
    switch (offset % channel_stride) {
        case off_stag:
        case off_star:
            word = value & address_mask;
            return;
        case off_len:
            // Bit 31 has to survive the mask, since complete() reads it as the disable flag.
            word = value & 0x9FFFFFFF;
            return;
        case off_dir:
        case off_tsel:
        case off_en:
            word = value & 1;
            return;
        case off_st:
            // A channel waiting for its turn on the bus reads busy already.
            if ((value & 1) && word != 1 && reg(n, off_en) == 1) {
                // Set before the request: on a free bus start() runs inside it and may already
                // clear ST, and a later store would leave the channel busy for good.
                word = 1;
                bus.request(bus_channels_[n]);
            }
            return;
        case off_susp:
            // Software sets only bit 0; the idle bit belongs to start() and complete().
            word = (value & 1) | (word & susp_idle);
            return;
        default:
            return;
    }
}

void G2Dma::start(std::uint32_t n) {
    Moving& m = moving_[n];
    if (!m.active) {
        std::uint32_t len = reg(n, off_len) & ~len_disable;
        std::uint32_t star = reg(n, off_star);
        std::uint32_t stag = reg(n, off_stag);
        std::uint32_t g2_area = (stag >> 26) & 7;
        // The system address needs bit 26 set and bit 28 clear, so 0x0C010000 passes and
        // 0x10000000 does not.
        bool accepted =
            (star & star_area_mask) == star_area_ok && (g2_area == 0 || g2_area == 3) && len != 0;
        if (!accepted) {
            ++refused;
            reg(n, off_en) = 0;
            reg(n, off_st) = 0;
            holly_intc.raise(irq::err_g2_refused);
            return;
        }
        // Busy from here to the completion: a destination on these registers cannot restart it.
        reg(n, off_st) = 1;
        reg(n, off_susp) &= ~susp_idle;
        bool to_system = reg(n, off_dir) == 1;
        m = Moving{true, to_system ? stag : star, to_system ? star : stag, len, 0, scheduler.now};
    }

    std::uint32_t slice =
        std::min<std::uint32_t>(m.length - m.moved, std::uint32_t{mem::DmaBus::slice_bytes});
    {
        mem::DmaBus::Copy copy(bus, mem::DmaBus::cost(slice, cycles_per_byte));
        for (std::uint32_t offset = m.moved; offset < m.moved + slice; offset += 4) {
            sh4::guest_write32(memory, m.destination + offset,
                               sh4::guest_read32(memory, m.source + offset));
        }
    }
    m.moved += slice;
    if (m.moved < m.length) {
        bus.resume_later(bus_channels_[n]);
        return;
    }

    // The next turn must begin a new transfer with its own checks.
    m.active = false;
    ++transfers;
    bytes += m.length;
    if ((m.destination & sound_ram_mask) == sound_ram_area) sound_bytes += m.length;

    // The delay counts from the first slice: 4096 bytes end 16384 cycles after it, so if 10000
    // have passed the event comes in 6384. A time already past gives 0.
    if (m.length > immediate_bytes) {
        std::uint64_t end = m.started + std::uint64_t{m.length} * cycles_per_byte;
        scheduler.schedule(events[n], end > scheduler.now ? end - scheduler.now : 0);
        return;
    }
    complete(n);
}

void G2Dma::complete(std::uint32_t n) {
    std::uint32_t l = reg(n, off_len);
    if (l & len_disable) reg(n, off_en) = 0;
    // Both addresses move past the data, so a follow-on transfer needs only a new length and
    // start.
    reg(n, off_stag) += l & ~len_disable;
    reg(n, off_star) += l & ~len_disable;
    reg(n, off_len) = 0;
    reg(n, off_st) = 0;
    reg(n, off_susp) |= susp_idle;
    holly_intc.raise(irq::g2_dma0_end + n);
}

}  // namespace korvid::holly
