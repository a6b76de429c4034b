#pragma once

#include <cstdint>
#include <functional>

#include "console/core/holly_intc.h"
#include "console/core/mmio.h"
#include "console/core/scheduler.h"

namespace korvid::pvr {

// The sync-pulse generator: the scan-line clock, VBlank/HBlank interrupts and field count.
class Spg : public mem::MmioHandler {
public:
    // Register addresses (29-bit physical).
    static constexpr std::uint32_t reg_hblank_int = 0x005F80C8;  // SPG_HBLANK_INT
    static constexpr std::uint32_t reg_vblank_int = 0x005F80CC;  // SPG_VBLANK_INT
    static constexpr std::uint32_t reg_control = 0x005F80D0;     // SPG_CONTROL
    static constexpr std::uint32_t reg_hblank = 0x005F80D4;      // SPG_HBLANK (stored only)
    static constexpr std::uint32_t reg_load = 0x005F80D8;        // SPG_LOAD: counts per line/field
    static constexpr std::uint32_t reg_vblank = 0x005F80DC;      // SPG_VBLANK: blanking lines
    static constexpr std::uint32_t reg_width = 0x005F80E0;       // SPG_WIDTH (stored only)
    static constexpr std::uint32_t reg_status = 0x005F810C;      // SPG_STATUS: read only

    static constexpr std::uint64_t default_line_period = 12711;  // 13.5 MHz pixel clock
    static constexpr std::uint64_t fast_line_period = 6355;      // 27 MHz pixel clock

    Spg(sched::Scheduler& scheduler, holly::Intc& holly_intc);

    void reset();
    void set_clock(bool fast);
    void on_line();

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    // Called on every VBlank-out line, after the interrupt is raised.
    std::function<void()> vblank_hook;

    std::uint32_t spg_hblank_int = 0;
    std::uint32_t spg_vblank_int = 0;
    std::uint32_t spg_control = 0;
    std::uint32_t spg_hblank = 0;
    std::uint32_t spg_load = 0;
    std::uint32_t spg_vblank = 0;
    std::uint32_t spg_width = 0;

    sched::Scheduler& scheduler;
    holly::Intc& holly_intc;
    std::int32_t event = -1;
    bool clock_fast = false;
    std::uint64_t line_period = default_line_period;
    std::uint32_t line = 0;
    bool in_vblank = false;
    bool field = false;
    std::uint64_t frame_count = 0;  // completed fields

private:
    void set_defaults();
    std::uint64_t compute_line_period() const;
    void restart_line();
};

}  // namespace korvid::pvr
