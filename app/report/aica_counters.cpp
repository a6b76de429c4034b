/*
 * Flattens the counters held by the sound processor, its ARM7 and its sound generator into one
 * plain struct, so the report can print them without including the sound headers.
 */
#include "app/report/aica_counters.h"

#include "sound/aica/aica.h"

AicaCounters read_aica_counters(const korvid::aica::Aica* aica) {
    AicaCounters a;
    // This return has to come before the references below, which dereference the pointer.
    if (aica == nullptr) return a;
    const korvid::aica::Arm7& arm = aica->arm;
    const korvid::aica::SoundGenerator& g = aica->generator;
    a.arm7_running = arm.running;
    a.arm7_pc = arm.pc;
    a.samples = aica->samples;
    a.arm7_instructions = arm.instructions;
    a.fiqs = arm.fiqs;
    a.swis = arm.swis;
    a.undefined = arm.undefined_count;
    a.timer_irqs = aica->timer_irqs;
    a.sh4_irq_raises = aica->sh4_irq_raises;
    a.channel_writes = aica->channel_writes;
    a.dsp_writes = aica->dsp_writes;
    a.dsp_work_writes = g.work_writes;
    a.key_ons = g.key_ons;
    // The one value obtained by a call; the others are plain field copies.
    a.active_channels = g.active_voices();
    a.nonzero_samples = g.nonzero_samples;
    a.mixed_samples = g.mixed_samples;
    a.dsp_stopped = g.program_empty;
    a.scpu_sh4_to_arm = aica->sh4_to_arm;
    a.scpu_arm_to_sh4 = aica->arm_to_sh4;
    a.sh4_reg_writes = aica->sh4_writes;
    a.arm_reg_writes = aica->arm_writes;
    return a;
}
