#include "app/after_run.h"

#include <cstdio>

void write_after_run_output(const RunSettings& settings, BootStage&, Console& c,
                            double wall_seconds) {
    korvid::System& system = *c.system;
    korvid::mem::DcMemory& memory = system.memory;
    if (c.write_hash) {
        std::fprintf(c.write_hash, "%llu %llu %016llx %llu\n",
                     static_cast<unsigned long long>(system.spg.frame_count),
                     static_cast<unsigned long long>(system.ctx.cycles),
                     static_cast<unsigned long long>(memory.write_hash),
                     static_cast<unsigned long long>(memory.write_count));
        std::fclose(c.write_hash);
        c.write_hash = nullptr;
        std::printf("wrote %s: %llu writes hashed\n", settings.write_hash.c_str(),
                    static_cast<unsigned long long>(memory.write_count));
    }
    if (c.write_log) {
        std::fclose(c.write_log);
        c.write_log = nullptr;
        std::printf("wrote %s\n", settings.write_log.c_str());
    }

    // The opening lines of the end-of-run report.
    const double guest_seconds = static_cast<double>(system.ctx.cycles) / 200000000.0;
    std::printf(
        "stop: %s\nguest: %.3f s (%llu cycles), %llu frames, pc 0x%08x\nhost: %.2f s "
        "(%.1fx real time)\n",
        c.stop_reason, guest_seconds, static_cast<unsigned long long>(system.ctx.cycles),
        static_cast<unsigned long long>(system.spg.frame_count), system.ctx.pc, wall_seconds,
        wall_seconds > 0 ? guest_seconds / wall_seconds : 0.0);
}
