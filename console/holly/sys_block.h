#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "console/core/dma_bus.h"
#include "console/core/dmac.h"
#include "console/core/holly_intc.h"
#include "console/core/mmio.h"
#include "console/pvr/core.h"
#include "guest/runtime/memory.h"

namespace korvid::holly {

// Holly's system block: system-bus registers, channel-2 DMA to the TA FIFO, the YUV converter
// or texture memory, and the soft-reset request. A channel-2 start runs inside the SB_C2DST
// write when the DMA bus is free, else when its turn on the bus comes.
class SysBlock : public mem::MmioHandler {
public:
    // Register addresses (29-bit physical).
    static constexpr std::uint32_t base = 0x005F6800;
    static constexpr std::uint32_t reg_c2dstat = 0x005F6800;  // SB_C2DSTAT: ch2 destination
    static constexpr std::uint32_t reg_c2dlen = 0x005F6804;   // SB_C2DLEN: ch2 length
    static constexpr std::uint32_t reg_c2dst = 0x005F6808;    // SB_C2DST: ch2 start
    static constexpr std::uint32_t reg_sdstaw = 0x005F6810;   // SB_SDSTAW: sort-DMA table
    static constexpr std::uint32_t reg_sdbaaw = 0x005F6814;   // SB_SDBAAW: sort-DMA link base
    static constexpr std::uint32_t reg_sdwlt = 0x005F6818;    // SB_SDWLT: sort-DMA link width
    static constexpr std::uint32_t reg_sdlas = 0x005F681C;    // SB_SDLAS: sort-DMA link shift
    static constexpr std::uint32_t reg_sdst = 0x005F6820;     // SB_SDST: sort-DMA start
    static constexpr std::uint32_t reg_dbreqm = 0x005F6840;   // SB_DBREQM: DBREQ# mask
    static constexpr std::uint32_t reg_bavlwc = 0x005F6844;   // SB_BAVLWC: BAVL wait count
    static constexpr std::uint32_t reg_c2dpryc = 0x005F6848;  // SB_C2DPRYC: ch2 priority count
    static constexpr std::uint32_t reg_c2dmaxl = 0x005F684C;  // SB_C2DMAXL: ch2 max burst
    static constexpr std::uint32_t reg_unnamed = 0x005F6860;  // unnamed, writes ignored
    static constexpr std::uint32_t reg_tfrem = 0x005F6880;    // SB_TFREM: TA FIFO remaining
    static constexpr std::uint32_t reg_lmmode0 = 0x005F6884;  // SB_LMMODE0: texture bus 0 width
    static constexpr std::uint32_t reg_lmmode1 = 0x005F6888;  // SB_LMMODE1: texture bus 1 width
    static constexpr std::uint32_t reg_ffst = 0x005F688C;     // SB_FFST: FIFO status
    static constexpr std::uint32_t reg_sfres = 0x005F6890;    // SB_SFRES: soft reset
    static constexpr std::uint32_t reg_sbrev = 0x005F689C;    // SB_SBREV: block revision
    static constexpr std::uint32_t reg_rbsplt = 0x005F68A0;   // SB_RBSPLT: bus split

    static constexpr std::uint32_t sfres_key = 0x7611;          // SB_SFRES request value
    static constexpr std::uint32_t c2dstat_fixed = 0x10000000;  // SB_C2DSTAT: always-one bit
    static constexpr std::uint32_t c2dstat_texture = 1u << 24;  // destination is texture memory
    static constexpr std::uint32_t c2dstat_bus1 = 1u << 25;     // texture bus 1 (SB_LMMODE1)
    static constexpr std::uint32_t c2dstat_yuv = 1u << 23;      // destination is the YUV converter

    // The SH-4 side of a channel-2 request at the moment it was refused.
    struct Refusal {
        std::uint32_t dmaor = 0;
        std::uint32_t sar2 = 0;
        std::uint32_t c2dstat = 0;
        std::uint32_t c2dlen = 0;
    };

    SysBlock(sh4::Dmac& dmac, Intc& holly_intc, korvid::Memory& memory, pvr::Core& pvr,
             mem::DmaBus& bus);

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    std::function<void()> reset_hook;

    std::uint64_t yuv_transfers = 0;
    std::uint64_t transfers = 0;
    std::uint64_t ta_bytes = 0;
    std::uint64_t texture_bytes = 0;
    std::uint64_t refused = 0;
    std::uint64_t sort_dma_starts = 0;
    Refusal first_refusal{};
    Refusal last_refusal{};

    sh4::Dmac& dmac;
    Intc& holly_intc;
    korvid::Memory& memory;
    pvr::Core& pvr;
    mem::DmaBus& bus;

    std::array<std::uint32_t, 64> regs{};

private:
    std::uint32_t& reg(std::uint32_t address) { return regs[(address & 0xFC) >> 2]; }
    void start_channel2();
    void refuse();

    std::uint32_t bus_channel_ = 0;
};

}  // namespace korvid::holly
