#pragma once

#include <cstdint>
#include <functional>

#include "console/core/dc_memory.h"
#include "console/core/holly_intc.h"
#include "console/core/mmio.h"
#include "console/core/scheduler.h"
#include "sound/aica/sound_generator.h"
#include "sound/arm7/arm7.h"
#include "sound/arm7/arm_bus.h"

namespace korvid::aica {

// Receives every mixed stereo sample, before any volume is applied.
using SampleSink = std::function<void(std::int16_t left, std::int16_t right)>;

// The sound processor as both CPUs see it: the 32 KB register file (the SH-4 at 0x00700000, the
// ARM7 through its bus), three 8-bit timers, the interrupt logic towards the ARM7's FIQ and
// towards the SH-4 (Holly external bit 1), the ARM7 reset line, and the sample tick, which runs
// every 4,535 SH-4 cycles: the ARM7 for 512 of its cycles, the timers, and one mixed sample.
class Aica : public mem::MmioHandler, public ArmBus {
public:
    static constexpr std::uint64_t sample_period = 4535;  // SH-4 cycles per output sample
    static constexpr std::int32_t arm_cycles_per_sample = 512;

    Aica(sched::Scheduler& scheduler, holly::Intc& intc, mem::DcMemory& memory);
    ~Aica() override;
    Aica(const Aica&) = delete;
    Aica& operator=(const Aica&) = delete;

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    std::uint8_t* sound_ram() override;
    std::uint32_t arm_read(std::uint32_t address, std::uint32_t size) override;
    void arm_write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    // The write decoder both CPUs share.
    void write_register(std::uint32_t address, std::uint32_t value, std::uint32_t size);
    void update_arm_interrupt();
    void update_sh4_interrupt();
    void tick_timers();
    void sample_tick();

    SampleSink sample_sink;
    std::int16_t left = 0;  // the sample just mixed
    std::int16_t right = 0;
    std::uint8_t registers[0x8000] = {};
    Arm7 arm;
    SoundGenerator generator;

    std::uint64_t samples = 0;
    std::uint64_t timer_irqs = 0;
    std::uint64_t sh4_irq_raises = 0;
    std::uint64_t channel_writes = 0;
    std::uint64_t dsp_writes = 0;
    std::uint64_t dma_requests = 0;
    std::uint64_t sh4_to_arm = 0;
    std::uint64_t arm_to_sh4 = 0;
    std::uint64_t arm_writes = 0;
    std::uint64_t sh4_writes = 0;

    sched::Scheduler& scheduler;
    holly::Intc& intc;
    mem::DcMemory& memory;
    std::int32_t timer_reload[3] = {1, 1, 1};     // samples per count: 1 << prescale
    std::int32_t timer_countdown[3] = {1, 1, 1};  // samples left until the next count
    std::int32_t sample_event = -1;

private:
    std::uint32_t reg16(std::uint32_t offset) const;
    void set_reg16(std::uint32_t offset, std::uint32_t value);
    void plain_store(std::uint32_t address, std::uint32_t value, std::uint32_t size);
    // The enable, pending and reset rules shared by the ARM7 and SH-4 interrupt registers.
    bool write_interrupt_register(std::uint32_t base, std::uint32_t off, std::uint32_t value,
                                  std::uint64_t& software_requests);
};

}  // namespace korvid::aica
