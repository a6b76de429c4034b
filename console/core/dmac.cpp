/*
 * Models four DMA channels as registers and performs their auto-request copies through guest
 * memory. A CHCR write that meets the start conditions marks the channel busy and asks the bus for
 * a turn, and the bus calls transfer(), perhaps before the write returns. Progress lives in sar,
 * dar and dmatcr themselves, so a later slice picks up where the last one stopped. The final slice
 * sets TE, frees the channel and, with IE set, calls on_transfer_end.
 */
#include "console/core/dmac.h"

#include <algorithm>

namespace korvid::sh4 {

namespace {

constexpr std::uint32_t channel_stride = 0x10;
constexpr std::uint32_t chcr_write_mask_01 = 0xFF0FFFF5;  // channels 0 and 1
constexpr std::uint32_t chcr_write_mask_23 = 0xFF0AFFF5;  // channels 2 and 3
constexpr std::uint32_t dmaor_write_mask = 0xFFFF8201;    // DME, bit 9, DDT and the high half
constexpr std::uint32_t dmaor_clear_only = 0x6;           // NMIF, AE: cleared by writing 0

// Bytes per unit for TS 0-4.
constexpr std::uint32_t unit_bytes[5] = {8, 1, 2, 4, 32};

// Modes 0 and 3 both leave the address fixed.
std::int64_t step(std::uint32_t mode, std::uint32_t unit) {
    if (mode == 1) return unit;
    if (mode == 2) return -static_cast<std::int64_t>(unit);
    return 0;
}

}  // namespace

Dmac::Dmac(korvid::Memory& memory, mem::DmaBus& bus) : memory(memory), bus(bus) {
    for (std::uint32_t n = 0; n < 4; ++n) {
        bus_channels_[n] = bus.add_channel([this, n] { transfer(n); }, true);
    }
}

void Dmac::complete_external(std::uint32_t channel) {
    std::uint32_t n = channel & 3;
    // busy and transfers stay untouched, as the copy did not go through transfer().
    chcr[n] |= chcr_te;
    dmatcr[n] = 0;
    if ((chcr[n] & chcr_ie) && on_transfer_end) on_transfer_end(n);
}

std::uint32_t Dmac::read(std::uint32_t address, std::uint32_t) {
    if (address == reg_dmaor) return dmaor;
    if (address < reg_sar0 || address >= reg_sar0 + 4 * channel_stride) return 0;
    std::uint32_t n = (address - reg_sar0) / channel_stride;
    switch (address & 0xF) {
        case 0x0:
            return sar[n];
        case 0x4:
            return dar[n];
        case 0x8:
            return dmatcr[n];
        default:
            return chcr[n];
    }
}

void Dmac::write(std::uint32_t address, std::uint32_t value, std::uint32_t) {
    if (address == reg_dmaor) {
        // NMIF and AE survive only if already set and written as 1: with dmaor 0x3, writing 0x7
        // leaves 0x3 and writing 0x1 leaves 0x1.
        dmaor = (value & dmaor_write_mask) | (value & dmaor & dmaor_clear_only);
        return;
    }
    if (address < reg_sar0 || address >= reg_sar0 + 4 * channel_stride) return;
    std::uint32_t n = (address - reg_sar0) / channel_stride;
    switch (address & 0xF) {
        case 0x0:
            sar[n] = value;
            break;
        case 0x4:
            dar[n] = value;
            break;
        case 0x8:
            dmatcr[n] = value & 0xFFFFFF;
            break;
        case 0xC: {
            std::uint32_t mask = n < 2 ? chcr_write_mask_01 : chcr_write_mask_23;
            // Both masks leave out TE, so a guest can keep or clear it but not set it.
            chcr[n] = (value & chcr[n] & chcr_te) | (value & mask);
            bool start = !busy[n] && (value & chcr_de) && !(chcr[n] & chcr_te) &&
                         ((value >> chcr_rs_shift) & 0xF) == rs_auto && (dmaor & dmaor_dme);
            if (start) {
                // Set before the request, because transfer() may run inside it and clear the flag
                // again.
                busy[n] = true;
                bus.request(bus_channels_[n]);
            }
            break;
        }
        default:
            break;
    }
}

void Dmac::transfer(std::uint32_t n) {
    std::uint32_t ts = (chcr[n] >> chcr_ts_shift) & 7;
    if (ts > 4) {
        busy[n] = false;
        return;
    }
    std::uint32_t unit = unit_bytes[ts];
    // A count of 0 stands for 0x1000000 units. With 32-byte units a slice is 32768 units, so
    // dmatcr reads 0xFF8000 after the first one; an unfinished transfer never stores 0, which
    // would restart the full count.
    std::uint32_t count = dmatcr[n] == 0 ? 0x1000000 : dmatcr[n];
    std::uint32_t slice = std::min<std::uint32_t>(count, mem::DmaBus::slice_bytes / unit);
    std::int64_t src_step = step((chcr[n] >> chcr_sm_shift) & 3, unit);
    std::int64_t dst_step = step((chcr[n] >> chcr_dm_shift) & 3, unit);
    try {
        // The Copy ends with the try block, so the bus is already released when the next slice is
        // queued or on_transfer_end runs.
        mem::DmaBus::Copy copy(
            bus, mem::DmaBus::cost(std::uint64_t{slice} * unit, mem::DmaBus::cycles_per_byte));
        for (std::uint32_t i = 0; i < slice; ++i) {
            std::uint32_t src = sar[n];
            std::uint32_t dst = dar[n];
            if (unit == 1) {
                guest_write8(memory, dst, guest_read8(memory, src));
            } else if (unit == 2) {
                guest_write16(memory, dst, guest_read16(memory, src));
            } else {
                // Units of 4, 8 and 32 bytes move as 32-bit words in rising order, even when the
                // address steps down between units.
                for (std::uint32_t w = 0; w < unit; w += 4) {
                    guest_write32(memory, dst + w, guest_read32(memory, src + w));
                }
            }
            sar[n] = static_cast<std::uint32_t>(src + src_step);
            dar[n] = static_cast<std::uint32_t>(dst + dst_step);
        }
    } catch (...) {
        busy[n] = false;
        throw;
    }
    if (slice < count) {
        dmatcr[n] = count - slice;
        bus.resume_later(bus_channels_[n]);
        return;
    }
    ++transfers;
    chcr[n] |= chcr_te;
    dmatcr[n] = 0;
    // Freed before the callback, so a CHCR write made from it can start the channel again.
    busy[n] = false;
    if ((chcr[n] & chcr_ie) && on_transfer_end) on_transfer_end(n);
}

}  // namespace korvid::sh4
