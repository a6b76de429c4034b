#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "console/core/dma_bus.h"
#include "console/core/mmio.h"
#include "guest/runtime/memory.h"

namespace korvid::sh4 {

// The SH-4 DMA controller: an auto-request transfer runs inside the CHCR write when the DMA bus
// is free, else when its turn on the bus comes; a transfer longer than a slice of the bus
// continues slice by slice, DMATCR counting the units left. Channel 2 is completed by Holly's
// channel-2 DMA through complete_external.
class Dmac : public mem::MmioHandler {
public:
    // Register addresses (P4); channel n's block is at reg_sar0 + 0x10 n.
    static constexpr std::uint32_t reg_sar0 = 0xFFA00000;     // SARn: source address
    static constexpr std::uint32_t reg_dar0 = 0xFFA00004;     // DARn: destination address
    static constexpr std::uint32_t reg_dmatcr0 = 0xFFA00008;  // DMATCRn: transfer count
    static constexpr std::uint32_t reg_chcr0 = 0xFFA0000C;    // CHCRn: channel control
    static constexpr std::uint32_t reg_dmaor = 0xFFA00040;    // DMAOR: operation register

    static constexpr std::uint32_t chcr_de = 0x1;       // DE: channel enable
    static constexpr std::uint32_t chcr_te = 0x2;       // TE: transfer end, cleared by writing 0
    static constexpr std::uint32_t chcr_ie = 0x4;       // IE: interrupt enable
    static constexpr std::uint32_t chcr_ts_shift = 4;   // TS (bits 4-6): unit size
    static constexpr std::uint32_t chcr_rs_shift = 8;   // RS (bits 8-11): request source
    static constexpr std::uint32_t chcr_sm_shift = 12;  // SM (bits 12-13): source step
    static constexpr std::uint32_t chcr_dm_shift = 14;  // DM (bits 14-15): destination step
    static constexpr std::uint32_t rs_auto = 4;         // auto request
    static constexpr std::uint32_t dmaor_dme = 0x1;     // DME: master enable

    Dmac(korvid::Memory& memory, mem::DmaBus& bus);

    // Ends a transfer another device performed for the channel: TE, DMATCR = 0, callback.
    void complete_external(std::uint32_t channel);

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    std::function<void(std::uint32_t channel)> on_transfer_end;
    std::uint64_t transfers = 0;  // auto-request transfers performed
    korvid::Memory& memory;
    mem::DmaBus& bus;
    std::array<std::uint32_t, 4> sar{};
    std::array<std::uint32_t, 4> dar{};
    std::array<std::uint32_t, 4> dmatcr{};
    std::array<std::uint32_t, 4> chcr{};
    std::uint32_t dmaor = 0;
    // A channel is busy from its start, through its wait for the bus, to its end; a start while
    // busy is ignored.
    std::array<bool, 4> busy{};

private:
    // Moves one slice of channel n's transfer and ends it when nothing is left.
    void transfer(std::uint32_t n);

    std::array<std::uint32_t, 4> bus_channels_{};
};

}  // namespace korvid::sh4
