/*
 * Holds the system-bus registers and performs channel-2 DMA. write() keeps only the bits each
 * register stores, and a start written to C2DST queues start_channel2() on the DMA bus. That
 * method reads the source from the SH-4 DMAC and the destination and length from this block when
 * its turn comes, not when the start was written. Data goes to texture memory or, in 32-byte
 * blocks, to the PVR core; then the DMAC channel is completed and the end interrupt raised. A
 * request that fails the checks moves nothing and is recorded by refuse().
 */
#include "console/holly/sys_block.h"

namespace korvid::holly {

namespace {

constexpr std::uint32_t dmaor_check_mask = 0xFFFF8201;  // the high half, DDT, DME
constexpr std::uint32_t dmaor_ready = 0x8201;           // DDT (on-demand) and DME set
constexpr std::uint32_t dmaor_ae = 1u << 2;             // DMAOR AE: address error
constexpr std::uint32_t area_mask = 0x1C000000;
constexpr std::uint32_t area_main_ram = 0x0C000000;
constexpr std::uint32_t vram64_area = 0x04000000;
constexpr std::uint32_t vram32_area = 0x05000000;

}  // namespace

SysBlock::SysBlock(sh4::Dmac& dmac, Intc& holly_intc, korvid::Memory& memory, pvr::Core& pvr,
                   mem::DmaBus& bus)
    : dmac(dmac), holly_intc(holly_intc), memory(memory), pvr(pvr), bus(bus) {
    bus_channel_ = bus.add_channel([this] { start_channel2(); }, true);
    reg(reg_c2dstat) = c2dstat_fixed;
    reg(reg_sdstaw) = 0x08000000;
    reg(reg_sdbaaw) = 0x08000000;
    // write() ignores TFREM and SBREV, so reads keep returning the values set here.
    reg(reg_tfrem) = 8;
    reg(reg_sbrev) = 0x0B;
}

std::uint32_t SysBlock::read(std::uint32_t address, std::uint32_t) {
    if ((address & 0xFC) == (reg_sfres & 0xFC)) return 0;
    return reg(address);
}

void SysBlock::write(std::uint32_t address, std::uint32_t value, std::uint32_t) {
    std::uint32_t& word = reg(address);
    // Folding the address onto base lets a mirror such as 0xA05F6808 match the same case as
    // 0x005F6808.
    switch (base | (address & 0xFC)) {
        case reg_c2dstat:
            // Bits 5 to 25 are kept, which includes the YUV, texture and bus flags that
            // start_channel2() tests.
            word = (value & 0x03FFFFE0) | c2dstat_fixed;
            return;
        case reg_c2dlen:
            word = value & 0x00FFFFE0;
            return;
        case reg_c2dst:
            if (value & 1) bus.request(bus_channel_);
            return;
        case reg_sdstaw:
        case reg_sdbaaw:
            word = (value & 0x07FFFFE0) | 0x08000000;
            return;
        case reg_sdwlt:
        case reg_sdlas:
        case reg_dbreqm:
        case reg_lmmode0:
        case reg_lmmode1:
            word = value & 1;
            return;
        case reg_sdst:
            if (value & 1) ++sort_dma_starts;
            return;
        case reg_bavlwc:
            word = value & 0x1F;
            return;
        case reg_c2dpryc:
            word = value & 0xF;
            return;
        case reg_c2dmaxl:
            word = value & 3;
            return;
        case reg_unnamed:
        case reg_tfrem:
        case reg_ffst:
        case reg_sbrev:
            return;
        case reg_sfres:
            if (value == sfres_key && reset_hook) reset_hook();
            return;
        case reg_rbsplt:
            word = value & 0x80000000;
            return;
        default:
            word = value;
            return;
    }
}

void SysBlock::refuse() {
    Refusal r{dmac.dmaor, dmac.sar[2], reg(reg_c2dstat), reg(reg_c2dlen)};
    // The count is raised last, so zero here still means that no refusal has been recorded.
    if (refused == 0) first_refusal = r;
    last_refusal = r;
    ++refused;
}

void SysBlock::start_channel2() {
    // DMAOR 0x8201 passes; 0x8200, with DME clear, is refused without an interrupt.
    if ((dmac.dmaor & dmaor_check_mask) != dmaor_ready) {
        refuse();
        return;
    }
    if ((dmac.sar[2] & area_mask) != area_main_ram) {
        // Recorded before AE is set, so the snapshot shows DMAOR as the request found it.
        refuse();
        dmac.dmaor |= dmaor_ae;
        holly_intc.raise(irq::ch2_dma_end);
        return;
    }

    std::uint32_t source = dmac.sar[2] & 0x1FFFFFE0;
    std::uint32_t length = reg(reg_c2dlen);
    std::uint32_t& c2dstat = reg(reg_c2dstat);

    mem::DmaBus::Copy copy(bus, mem::DmaBus::cost(length, mem::DmaBus::cycles_per_byte));
    if (c2dstat & c2dstat_texture) {
        std::uint32_t mode = (c2dstat & c2dstat_bus1) ? reg(reg_lmmode1) : reg(reg_lmmode0);
        // Only the low 24 bits are an offset: C2DSTAT 0x11000400 goes to 0x04000400 in mode 0 and
        // to 0x05000400 in mode 1.
        std::uint32_t destination = (mode == 1 ? vram32_area : vram64_area) + (c2dstat & 0xFFFFE0);
        for (std::uint32_t offset = 0; offset < length; offset += 4) {
            std::uint32_t v = sh4::guest_read32(memory, source + offset);
            sh4::guest_write32(memory, destination + offset, v);
        }
        c2dstat = (((c2dstat & 0x1FFFFE0) + length) & 0x3FFFFE0) | c2dstat_fixed;
        texture_bytes += length;
    } else {
        // Each block goes to this same target, and C2DSTAT is not advanced as it is for textures.
        std::uint32_t target = (c2dstat & 0x1FFFFE0) | c2dstat_fixed;
        std::uint32_t block[8];
        // C2DLEN is stored as a multiple of 32, so no partial block is left over.
        for (std::uint32_t i = 0; i + 32 <= length; i += 32) {
            for (std::uint32_t k = 0; k < 8; ++k) {
                block[k] = sh4::guest_read32(memory, source + i + 4 * k);
            }
            pvr.write_block(target, block);
        }
        ta_bytes += length;
        if (c2dstat & c2dstat_yuv) {
            ++yuv_transfers;
            holly_intc.raise(irq::yuv_end);
        }
    }

    dmac.complete_external(2);
    // The length is used up; a start without a new one copies nothing but still raises the end
    // interrupt.
    reg(reg_c2dlen) = 0;
    ++transfers;
    holly_intc.raise(irq::ch2_dma_end);
}

}  // namespace korvid::holly
