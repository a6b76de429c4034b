#pragma once

#include <cstdint>

namespace korvid::aica {
class Aica;
}

// The sound processor's counters in the order the report prints them.
struct AicaCounters {
    bool arm7_running = false;  // out of reset
    std::uint32_t arm7_pc = 0;
    std::uint64_t samples = 0;  // output samples produced
    std::uint64_t arm7_instructions = 0;
    std::uint64_t fiqs = 0;
    std::uint64_t swis = 0;
    std::uint64_t undefined = 0;  // undefined-instruction traps
    std::uint64_t timer_irqs = 0;
    std::uint64_t sh4_irq_raises = 0;
    std::uint64_t channel_writes = 0;
    std::uint64_t dsp_writes = 0;
    std::uint64_t dsp_work_writes = 0;  // of dsp_writes, to the work registers
    std::uint64_t key_ons = 0;
    std::uint32_t active_channels = 0;
    std::uint64_t nonzero_samples = 0;
    std::uint64_t mixed_samples = 0;
    bool dsp_stopped = true;
    std::uint64_t scpu_sh4_to_arm = 0;
    std::uint64_t scpu_arm_to_sh4 = 0;
    std::uint64_t sh4_reg_writes = 0;
    std::uint64_t arm_reg_writes = 0;
};

// The counters of the given sound processor; a console without one reads as all zero, the
// ARM7 held in reset and the DSP stopped.
AicaCounters read_aica_counters(const korvid::aica::Aica* aica);
