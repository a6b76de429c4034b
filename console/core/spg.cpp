/*
 * Counts scan lines with one scheduler event that renews itself. Each firing advances the line,
 * raises the interrupts whose register fields match it, updates the blanking and field flags, then
 * schedules the next line. Register reads expose that state to the guest, and writes to the
 * control and load registers also recompute the line period and restart the line under way.
 */
#include "console/core/spg.h"

namespace korvid::pvr {

namespace {

constexpr std::uint32_t bits10 = 0x3FF;
constexpr std::uint32_t control_interlace = 1u << 4;  // SPG_CONTROL: interlace
constexpr std::uint32_t hblank_mode_shift = 12;       // SPG_HBLANK_INT bits 12-13
constexpr std::uint32_t status_field = 1u << 10;      // SPG_STATUS: field parity
constexpr std::uint32_t status_blank = 1u << 11;      // SPG_STATUS: blanking
constexpr std::uint32_t status_vsync = 1u << 13;      // SPG_STATUS: in vertical blank
constexpr std::uint64_t sh4_hz = 200'000'000;

std::uint32_t low10(std::uint32_t v) {
    return v & bits10;
}
std::uint32_t high10(std::uint32_t v) {
    return (v >> 16) & bits10;
}

}  // namespace

Spg::Spg(sched::Scheduler& scheduler, holly::Intc& holly_intc)
    : scheduler(scheduler), holly_intc(holly_intc) {
    set_defaults();
    // The callback holds this object's address, so the object must stay in place for as long as
    // the scheduler can fire the event.
    event = scheduler.add("spg-line", [this](std::uint64_t, std::uint64_t) { on_line(); });
    line = 0;
    in_vblank = false;
    field = false;
    frame_count = 0;
    line_period = clock_fast ? fast_line_period : default_line_period;
    scheduler.schedule(event, line_period);
}

void Spg::set_defaults() {
    spg_hblank_int = 0x031D0000;
    spg_vblank_int = 0x00150104;
    spg_control = 0x00000000;
    spg_hblank = 0x007E0345;
    spg_load = 0x01060359;
    spg_vblank = 0x00150104;
    spg_width = 0x07F1933F;
}

void Spg::reset() {
    set_defaults();
    line = 0;
    in_vblank = false;
    field = false;
    frame_count = 0;
    line_period = clock_fast ? fast_line_period : default_line_period;
    // Replaces the pending deadline of the event registered at construction. The clock choice and
    // the hook survive a reset.
    scheduler.schedule(event, line_period);
}

std::uint64_t Spg::compute_line_period() const {
    std::uint64_t pixel_hz = clock_fast ? 27'000'000 : 13'500'000;
    // Multiplies before dividing to keep precision: 858 * 200,000,000 / 13,500,000 gives 12711
    // cycles after truncation, and interlace halves that to 6355.
    std::uint64_t period = (std::uint64_t{low10(spg_load)} + 1) * sh4_hz / pixel_hz;
    return (spg_control & control_interlace) ? period >> 1 : period;
}

void Spg::restart_line() {
    line_period = compute_line_period();
    // The new period counts in full from the present time; the part of the line already elapsed is
    // dropped.
    scheduler.schedule(event, line_period);
}

void Spg::set_clock(bool fast) {
    clock_fast = fast;
    restart_line();
}

void Spg::on_line() {
    // Past the vertical count the counter wraps, also when the count was lowered below it.
    line = line + 1 > high10(spg_load) ? 0 : line + 1;
    if (line == low10(spg_vblank_int)) holly_intc.raise(holly::irq::vblank_in);
    if (line == high10(spg_vblank_int)) {
        holly_intc.raise(holly::irq::vblank_out);
        if (vblank_hook) vblank_hook();
    }
    if (line == low10(spg_vblank)) in_vblank = true;
    // Tested after the start line, so equal start and end lines leave the flag clear.
    if (line == high10(spg_vblank)) in_vblank = false;
    std::uint32_t mode = (spg_hblank_int >> hblank_mode_shift) & 3;
    if (mode == 2 || (mode == 0 && line == high10(spg_hblank_int))) {
        holly_intc.raise(holly::irq::hblank);
    }
    if (line == 0) {
        // Fields alternate only while interlace is on; otherwise the parity returns to 0 at the
        // next wrap.
        field = (spg_control & control_interlace) ? !field : false;
        ++frame_count;
    }
    // The scheduler clears a deadline before it fires, so without this call the line clock would
    // stop.
    scheduler.schedule(event, line_period);
}

std::uint32_t Spg::read(std::uint32_t address, std::uint32_t) {
    switch (address) {
        case reg_hblank_int:
            return spg_hblank_int;
        case reg_vblank_int:
            return spg_vblank_int;
        case reg_control:
            return spg_control;
        case reg_hblank:
            return spg_hblank;
        case reg_load:
            return spg_load;
        case reg_vblank:
            return spg_vblank;
        case reg_width:
            return spg_width;
        case reg_status: {
            std::uint32_t v = line & bits10;
            if (field) v |= status_field;
            if (in_vblank || line >= low10(spg_vblank)) v |= status_blank;
            if (in_vblank) v |= status_vsync;
            return v;
        }
        default:
            return 0;
    }
}

void Spg::write(std::uint32_t address, std::uint32_t value, std::uint32_t) {
    switch (address) {
        case reg_hblank_int:
            spg_hblank_int = value;
            break;
        case reg_vblank_int:
            spg_vblank_int = value;
            break;
        case reg_control:
            spg_control = value;
            // The interlace bit decides whether the period is halved, so the deadline already set
            // no longer fits.
            restart_line();
            break;
        case reg_hblank:
            spg_hblank = value;
            break;
        case reg_load:
            spg_load = value;
            restart_line();
            break;
        case reg_vblank:
            spg_vblank = value;
            break;
        case reg_width:
            spg_width = value;
            break;
        default:
            break;
    }
}

}  // namespace korvid::pvr
