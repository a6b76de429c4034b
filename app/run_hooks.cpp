/*
 * Hooks that act on a running guest: they replay scripted button presses, forward vibration,
 * advance a seconds counter and watch for reasons to stop. The schedule made by parse_press is
 * read back through press_mask at each vertical blank. A hook ends the run by throwing StopRun,
 * which unwinds out of the guest to run_game. The two timed ticks continue only because each
 * schedules its own event again.
 */
#include "app/run_hooks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/core/system.h"
#include "console/host/extension.h"
#include "guest/runtime/host_fpu.h"

namespace {

// Guest cycles in one second. rtc_tick uses it as a delay and watchdog_tick as a divisor, so the
// scheduler and now must count the same cycles.
constexpr uint64_t kCyclesPerSecond = 200000000;

struct ButtonName {
    const char* name;
    uint16_t bit;
};

// Controller button bits as the button word numbers them.
constexpr ButtonName kButtons[] = {
    {"c", 0x0001},  {"b", 0x0002},    {"a", 0x0004},    {"start", 0x0008},
    {"up", 0x0010}, {"down", 0x0020}, {"left", 0x0040}, {"right", 0x0080},
    {"z", 0x0100},  {"y", 0x0200},    {"x", 0x0400},
};

void print_registers(const korvid::sh4::GuestContext& ctx) {
    for (unsigned row = 0; row < 16; row += 4) {
        std::fprintf(stderr, "  r%-2u %08x  r%-2u %08x  r%-2u %08x  r%-2u %08x\n", row, ctx.r[row],
                     row + 1, ctx.r[row + 1], row + 2, ctx.r[row + 2], row + 3, ctx.r[row + 3]);
    }
}

}  // namespace

// Names must match kButtons exactly, so "A@60" adds nothing. "start@120,a@0x100" gives 0x0008 at
// frame 120 and 0x0004 at frame 256, in the order of the text.
std::vector<PressStep> parse_press(const std::string& text) {
    std::vector<PressStep> schedule;
    size_t start = 0;
    // With <=, an empty text or an empty item after a last comma still gets one pass, which adds
    // nothing as it has no "@". After the last item start is size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(start, comma - start);
        const size_t at = item.find('@');
        if (at != std::string::npos) {
            const std::string name = item.substr(0, at);
            for (const ButtonName& b : kButtons) {
                if (name == b.name) {
                    PressStep step;
                    // Base 0 takes decimal, 0x hexadecimal and leading-zero octal, so 010 is frame
                    // 8. Text without digits gives frame 0.
                    step.frame = std::strtoull(item.c_str() + at + 1, nullptr, 0);
                    step.buttons = b.bit;
                    schedule.push_back(step);
                    break;
                }
            }
        }
        start = comma + 1;
    }
    return schedule;
}

uint16_t press_mask(const std::vector<PressStep>& schedule, uint64_t frame) {
    uint16_t mask = 0;
    for (const PressStep& s : schedule) {
        // The first test keeps the unsigned subtraction from wrapping for steps still to come. A
        // step at 100 counts for frames 100 to 107, and overlapping steps are ORed.
        if (s.frame <= frame && frame - s.frame < 8) mask |= s.buttons;
    }
    return mask;
}

void stop_on_first_ta_write(bool& ta_seen) {
    ta_seen = true;
    throw StopRun{"first TA FIFO data"};
}

void vblank_tick(korvid::System& system, const std::vector<PressStep>& schedule,
                 VblankTargets& targets) {
    // The game thread may be rounding toward zero for the guest, which the host code called below
    // should not inherit.
    const korvid::host_fpu::NearestRounding rounding;
    for (korvid::host::Extension* e : korvid::host::extensions()) e->on_frame(system);
    // The word is active-low, hence the inversion: start alone, 0x0008, is stored as 0xFFF7. A
    // schedule overwrites the whole word at each blank, even when no step is active. This comes
    // before the Maple hook so that the hook finds this frame's buttons in place.
    if (!schedule.empty() && targets.buttons) {
        *targets.buttons = static_cast<uint16_t>(~press_mask(schedule, system.spg.frame_count));
    }
    if (targets.maple_on_vblank) targets.maple_on_vblank();
}

void forward_rumble(const RumbleSink& sink, uint32_t port, float strength, uint32_t duration) {
    if (!sink) return;
    const korvid::host_fpu::NearestRounding rounding;
    sink(port, strength, duration);
}

void rtc_tick(uint32_t& seconds, korvid::System& system, int32_t event) {
    seconds += 1;
    system.scheduler.schedule(event, kCyclesPerSecond);
}

void watchdog_tick(WatchdogState& s, korvid::System& system, uint64_t now) {
    const uint64_t frame = system.spg.frame_count;
    korvid::mem::DcMemory& memory = system.memory;
    // Several ticks can fall within one frame, but a frame is logged once. The initial value of
    // all ones differs from frame 0, so that frame is logged too.
    if (s.hash_file && frame != s.last_hashed_frame) {
        s.last_hashed_frame = frame;
        s.hash_file->print("%llu %llu %016llx %llu\n", static_cast<unsigned long long>(frame),
                           static_cast<unsigned long long>(now),
                           static_cast<unsigned long long>(memory.write_hash),
                           static_cast<unsigned long long>(memory.write_count));
    }
    // The fault log is examined at a tick, after the access itself, so the registers printed are
    // the current ones and may have moved on since.
    if (!*s.unmapped_reported && memory.faults.total != 0) {
        const korvid::host_fpu::NearestRounding rounding;
        *s.unmapped_reported = true;
        const korvid::sh4::GuestContext& ctx = system.ctx;
        std::fprintf(stderr,
                     "first unmapped access by frame %llu (%.3f guest s): pc 0x%08x pr 0x%08x "
                     "r15 0x%08x\n",
                     static_cast<unsigned long long>(frame),
                     static_cast<double>(now) / kCyclesPerSecond, ctx.pc, ctx.pr, ctx.r[15]);
        print_registers(ctx);
        const std::vector<korvid::mem::FaultLog::Record> records = memory.faults.entries();
        for (size_t i = 0; i < records.size() && i < 8; ++i) {
            std::fprintf(stderr, "  %s%u 0x%08x x%llu\n", records[i].write ? "write" : "read",
                         records[i].size, records[i].address,
                         static_cast<unsigned long long>(records[i].count));
        }
        if (s.stop_on_unmapped) throw StopRun{"first unmapped memory access"};
    }
    // For both limits 0 means no limit.
    if (s.max_frames != 0 && frame >= s.max_frames) throw StopRun{"frame limit"};
    // Dividing keeps a huge limit from overflowing the cycle product.
    if (s.max_seconds != 0 && now / kCyclesPerSecond >= s.max_seconds) {
        throw StopRun{"time limit"};
    }
    // Reached only when no check above has thrown, so a stopped run has no further tick queued
    // from here.
    system.scheduler.schedule(s.event, s.period);
}

// Reports the access it is given and then stops the run; once the flag is set, later calls return
// quietly. size is in bytes but printed in bits, so a 4-byte write shows as write32.
void report_unmapped_access(bool& unmapped_reported, korvid::System& system, uint32_t address,
                            uint32_t size, bool write) {
    if (unmapped_reported) return;
    unmapped_reported = true;
    const korvid::sh4::GuestContext& ctx = system.ctx;
    std::fprintf(stderr, "unmapped %s%u of 0x%08x at frame %llu: pc 0x%08x pr 0x%08x r15 0x%08x\n",
                 write ? "write" : "read", size * 8, address,
                 static_cast<unsigned long long>(system.spg.frame_count), ctx.pc, ctx.pr,
                 ctx.r[15]);
    print_registers(ctx);
    std::fprintf(stderr, "  guest call chain: not available on this platform\n");
    throw StopRun{"first unmapped memory access"};
}
