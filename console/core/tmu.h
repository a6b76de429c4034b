#pragma once

#include <array>
#include <cstdint>

#include "console/core/mmio.h"
#include "console/core/scheduler.h"
#include "console/core/sh4_intc.h"

namespace korvid::sh4 {

// The SH-4 timer unit: three down-counters with reload and underflow interrupts.
class Tmu : public mem::MmioHandler {
public:
    // Register addresses (P4); channel n's TCOR/TCNT/TCR are 12n bytes after channel 0's.
    static constexpr std::uint32_t reg_tocr = 0xFFD80000;   // TOCR: output control
    static constexpr std::uint32_t reg_tstr = 0xFFD80004;   // TSTR: start bits 0-2
    static constexpr std::uint32_t reg_tcor0 = 0xFFD80008;  // TCOR0: reload constant
    static constexpr std::uint32_t reg_tcnt0 = 0xFFD8000C;  // TCNT0: counter
    static constexpr std::uint32_t reg_tcr0 = 0xFFD80010;   // TCR0: control

    static constexpr std::uint16_t tcr_tpsc = 0x0007;  // TPSC: prescaler selection
    static constexpr std::uint16_t tcr_unie = 0x0020;  // UNIE: underflow interrupt enable
    static constexpr std::uint16_t tcr_unf = 0x0100;   // UNF: underflow flag, cleared by writing 0
    static constexpr std::uint32_t no_selection = 0xFFFF;

    struct Channel {
        std::int32_t event = -1;
        std::uint32_t tcor = 0xFFFFFFFF;
        std::uint32_t selection = no_selection;  // the TPSC in force
        std::uint16_t tcr = 0;
        std::uint32_t shift = 4;  // log2 of guest cycles per count
        bool running = false;
        std::int64_t base = 0xFFFFFFFF;  // running: TCNT = base - (now >> shift)
    };

    Tmu(sched::Scheduler& scheduler, Intc& intc);

    void reset();

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    // The channel's count; negative once it has passed zero and the underflow is still due.
    std::int64_t count(std::uint32_t n) const;

    sched::Scheduler& scheduler;
    Intc& intc;
    std::array<Channel, 3> channels{};
    std::uint8_t tstr = 0;
    std::uint8_t tocr = 0;

private:
    void update_channel(std::uint32_t n);
    void set_count(std::uint32_t n, std::int64_t count);
    void arm(std::uint32_t n);
    void on_event(std::uint32_t n);
    void underflow(std::uint32_t n, std::int64_t count);
    std::uint32_t read_tcnt(std::uint32_t n);
    [[gnu::noinline]] std::int64_t underflow_before_read(std::uint32_t n, std::int64_t count);
};

}  // namespace korvid::sh4
