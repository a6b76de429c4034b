/*
 * Computes three down-counters from the scheduler's clock on demand instead of ticking them. A
 * running channel stores a base from which the elapsed counts are subtracted, while a stopped one
 * stores its count directly, so a change of run state or prescaler has to read the count first and
 * store it again afterwards. Scheduler events mark the moment a count drops below zero; the event
 * or an earlier counter read then sets the flag, drives the interrupt source and reloads.
 */
#include "console/core/tmu.h"

#include <algorithm>
#include <string>

namespace korvid::sh4 {

namespace {

constexpr std::uint32_t channel_stride = 12;
constexpr std::uint32_t reg_tcor = 0;  // offsets inside a channel's block
constexpr std::uint32_t reg_tcnt = 4;
constexpr std::uint32_t reg_tcr = 8;
constexpr std::int64_t max_delay = 200'000'000;  // long periods are re-armed once a second

// Log2 of guest cycles per count for TPSC 0-7 (5-7 behave as 0).
constexpr std::uint32_t prescaler_shift[8] = {4, 6, 8, 10, 12, 4, 4, 4};

}  // namespace

// The events must exist before reset() schedules them. Their callbacks capture this, so the object
// has to keep its address while the scheduler can still call them.
Tmu::Tmu(sched::Scheduler& scheduler, Intc& intc) : scheduler(scheduler), intc(intc) {
    for (std::uint32_t n = 0; n < 3; ++n) {
        channels[n].event = scheduler.add("tmu" + std::to_string(n),
                                          [this, n](std::uint64_t, std::uint64_t) { on_event(n); });
    }
    reset();
}

void Tmu::reset() {
    for (std::uint32_t n = 0; n < 3; ++n) {
        Channel& c = channels[n];
        c.tcor = 0xFFFFFFFF;
        c.tcr = 0;
        // A selection that no TPSC value can equal makes update_channel() take the prescaler path
        // instead of returning early.
        c.selection = no_selection;
        c.shift = 4;
        c.running = false;
        c.base = 0xFFFFFFFF;
        scheduler.schedule(c.event, sched::Scheduler::never);
        update_channel(n);
    }
    tstr = 0;
    tocr = 0;
}

std::int64_t Tmu::count(std::uint32_t n) const {
    const Channel& c = channels[n];
    if (!c.running) return c.base;
    return c.base - static_cast<std::int64_t>(scheduler.now >> c.shift);
}

void Tmu::set_count(std::uint32_t n, std::int64_t value) {
    Channel& c = channels[n];
    if (c.running) {
        // The elapsed counts are added so that count() subtracts them again: at now = 1600 with
        // shift 4, a value of 99 gives base 100 + 99 = 199.
        c.base = static_cast<std::int64_t>(scheduler.now >> c.shift) + value;
        arm(n);
    } else {
        c.base = value;
        scheduler.schedule(c.event, sched::Scheduler::never);
    }
}

void Tmu::arm(std::uint32_t n) {
    const Channel& c = channels[n];
    // Underflow comes one count after zero, hence the + 1. With count 99, shift 4 and now = 1605,
    // the phase is 5 and the delay 100 * 16 - 5 = 1595, which lands on 3200, where the count first
    // reads -1.
    std::int64_t until_below_zero = std::max<std::int64_t>(count(n) + 1, 0);
    std::int64_t phase = static_cast<std::int64_t>(scheduler.now & ((1ull << c.shift) - 1));
    // Counts stay within 33 bits, so the shift cannot overflow.
    std::int64_t delay = (until_below_zero << c.shift) - phase;
    delay = std::clamp<std::int64_t>(delay, 0, max_delay);
    scheduler.schedule(c.event, static_cast<std::uint64_t>(delay));
}

void Tmu::update_channel(std::uint32_t n) {
    Channel& c = channels[n];
    // Updated before the early return, because a TCR write can clear UNF or flip UNIE without
    // touching the prescaler.
    intc.set_source(Intc::source_tmu0 + static_cast<std::int32_t>(n),
                    (c.tcr & tcr_unf) && (c.tcr & tcr_unie));
    std::uint32_t tpsc = c.tcr & tcr_tpsc;
    if (tpsc == c.selection) return;
    // Read under the old shift, then rebased under the new one. At now = 6400 a count of 50 has
    // base 450 with shift 4 and gets base 150 with shift 6.
    std::int64_t current = count(n);
    c.selection = tpsc;
    c.shift = prescaler_shift[tpsc];
    set_count(n, current);
}

void Tmu::on_event(std::uint32_t n) {
    if (!channels[n].running) return;
    std::int64_t c = count(n);
    if (c < 0) {
        underflow(n, c);
    } else {
        // The count is not yet below zero when max_delay cut the wait short, so the channel waits
        // for the rest.
        arm(n);
    }
}

void Tmu::underflow(std::uint32_t n, std::int64_t c) {
    Channel& ch = channels[n];
    ch.tcr |= tcr_unf;
    intc.set_source(Intc::source_tmu0 + static_cast<std::int32_t>(n), (ch.tcr & tcr_unie) != 0);
    // The counter reloads from TCOR, less the counts that passed since the underflow moment.
    std::int64_t reload = std::max<std::int64_t>(std::int64_t{ch.tcor} + c + 1, 0);
    set_count(n, reload);
}

std::uint32_t Tmu::read_tcnt(std::uint32_t n) {
    std::int64_t c = count(n);
    if (c < 0) [[unlikely]]
        c = underflow_before_read(n, c);
    return static_cast<std::uint32_t>(c);
}

// Out of line, so that a poll of a counter that has not run out costs only the count.
std::int64_t Tmu::underflow_before_read(std::uint32_t n, std::int64_t c) {
    underflow(n, c);
    return count(n);
}

std::uint32_t Tmu::read(std::uint32_t address, std::uint32_t) {
    // One case per register word, so a poll of a counter is a single jump.
    switch (address) {
        case reg_tocr:
            return tocr;
        case reg_tstr:
            return tstr;
        case reg_tcor0:
        case reg_tcor0 + channel_stride:
        case reg_tcor0 + 2 * channel_stride:
            return channels[(address - reg_tcor0) / channel_stride].tcor;
        case reg_tcnt0:
            return read_tcnt(0);
        case reg_tcnt0 + channel_stride:
            return read_tcnt(1);
        case reg_tcnt0 + 2 * channel_stride:
            return read_tcnt(2);
        case reg_tcr0:
        case reg_tcr0 + channel_stride:
        case reg_tcr0 + 2 * channel_stride:
            return channels[(address - reg_tcr0) / channel_stride].tcr;
        default:
            return 0;
    }
}

void Tmu::write(std::uint32_t address, std::uint32_t value, std::uint32_t) {
    if (address == reg_tocr) {
        tocr = value & 1;
        return;
    }
    if (address == reg_tstr) {
        auto next = static_cast<std::uint8_t>(value & 7);
        for (std::uint32_t n = 0; n < 3; ++n) {
            bool start = (next >> n) & 1;
            if (start == channels[n].running) continue;
            // Taken before running changes, since that flag decides how base is read. Channels
            // whose start bit stays the same are skipped and keep their base and event.
            std::int64_t current = count(n);
            channels[n].running = start;
            set_count(n, current);
        }
        tstr = next;
        return;
    }
    if (address < reg_tcor0 || address >= reg_tcor0 + 3 * channel_stride) return;
    std::uint32_t n = (address - reg_tcor0) / channel_stride;
    Channel& c = channels[n];
    switch ((address - reg_tcor0) % channel_stride) {
        case reg_tcor:
            // The current count is untouched; the new constant takes effect at the next underflow.
            c.tcor = value;
            break;
        case reg_tcnt:
            set_count(n, value);
            break;
        case reg_tcr: {
            // UNF can only be cleared; TCR2 also keeps ICPF and ICPE (bits 9 and 6-7).
            std::uint32_t low = n == 2 ? 0x2FF : 0xFF;
            // UNF survives only if it was set and is written as 1: writing 0x0120 gives 0x0120
            // when it was set and 0x0020 when it was clear.
            c.tcr = static_cast<std::uint16_t>((c.tcr & value & tcr_unf) | (value & low));
            update_channel(n);
            break;
        }
        default:
            break;
    }
}

}  // namespace korvid::sh4
