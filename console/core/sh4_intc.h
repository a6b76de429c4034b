#pragma once

#include <cstdint>

#include "console/core/mmio.h"

namespace korvid::sh4 {

// The SH-4 on-chip interrupt controller: fifteen level-triggered sources, the priority
// registers and the choice of the interrupt the CPU accepts next.
class Intc : public mem::MmioHandler {
public:
    // Source numbers (bits of pending_mask).
    enum Source : std::int32_t {
        source_irl6 = 0,  // Holly level-6 line
        source_irl4 = 1,  // Holly level-4 line
        source_irl2 = 2,  // Holly level-2 line
        source_tmu0 = 3,  // TUNI0
        source_tmu1 = 4,  // TUNI1
        source_tmu2 = 5,  // TUNI2
        source_dmte0 = 6,
        source_dmte1 = 7,
        source_dmte2 = 8,
        source_dmte3 = 9,
        source_dmae = 10,
        source_scif_eri = 11,
        source_scif_rxi = 12,
        source_scif_bri = 13,
        source_scif_txi = 14,
        source_count = 15,
    };

    // Register addresses (P4).
    static constexpr std::uint32_t reg_icr = 0xFFD00000;   // ICR: interrupt control
    static constexpr std::uint32_t reg_ipra = 0xFFD00004;  // IPRA: TMU0-2, RTC priorities
    static constexpr std::uint32_t reg_iprb = 0xFFD00008;  // IPRB: WDT, REF, SCI1 priorities
    static constexpr std::uint32_t reg_iprc = 0xFFD0000C;  // IPRC: GPIO, DMAC, SCIF, UDI

    struct Pending {
        std::int32_t source = -1;
        std::uint32_t code = 0;  // INTEVT
        std::uint32_t level = 0;
        bool pending = false;
    };

    void set_source(std::int32_t source, bool pending);

    // The source an INTEVT code stands for ("TUNI0", "IRL level 6"), for messages.
    static const char* name_of(std::uint32_t code);

    // The interrupt the CPU would accept now with the guest-visible sr, or pending false.
    // Inline so that the common answer at a budget check (blocked or nothing pending) is cheap.
    Pending pending(std::uint32_t sr) const {
        if ((sr & sr_bl) || pending_mask == 0) return Pending{};
        return choose(sr);
    }

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    std::uint16_t ipra = 0;
    std::uint16_t iprb = 0;
    std::uint16_t iprc = 0;
    std::uint16_t icr = 0;
    std::uint32_t pending_mask = 0;

private:
    static constexpr std::uint32_t sr_bl = 1u << 28;  // SR.BL: interrupts blocked

    Pending choose(std::uint32_t sr) const;
};

}  // namespace korvid::sh4
