#pragma once

#include <cstdint>
#include <vector>

#include "console/core/dc_memory.h"
#include "console/core/dma_bus.h"
#include "console/core/fault_log.h"
#include "console/core/holly_intc.h"
#include "console/core/scheduler.h"
#include "console/core/sh4_intc.h"
#include "console/core/spg.h"
#include "console/core/tmu.h"
#include "guest/runtime/context.h"
#include "guest/runtime/runtime.h"
#include "guest/sh4/interpreter.h"

namespace korvid {

// The emulated console: memory map, clock, interrupt controllers, timers, the sync-pulse
// generator, the bus the DMA engines share and the guest register context; the runtime's hooks
// object once installed.
class System : public sh4::Hooks {
public:
    struct TaskSwitch {
        std::uint32_t entry_spc = 0;
        std::uint32_t entry_r15 = 0;
        std::uint32_t new_spc = 0;
        std::uint32_t new_r15 = 0;
    };
    struct UntranslatedCall {
        std::uint32_t target = 0;
        std::uint32_t pc = 0;  // the calling site
    };

    static constexpr std::size_t task_switch_log_limit = 8;
    static constexpr std::size_t untranslated_call_limit = 32;
    static constexpr std::uint32_t max_deliveries = 65;  // per budget check
    static constexpr std::uint32_t max_handler_nesting = 64;
    static constexpr std::uint32_t vector_general = 0x100;
    static constexpr std::uint32_t vector_interrupt = 0x600;

    System();
    ~System() override;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Becomes the runtime's hooks object and the memory's device catch-up.
    void install();

    void budget_exhausted(sh4::GuestContext& ctx, Memory& mem) override;
    void trapa(sh4::GuestContext& ctx, Memory& mem, std::uint32_t imm) override;
    void rte(sh4::GuestContext& ctx, Memory& mem) override;
    void untranslated_call(sh4::GuestContext& ctx, Memory& mem, std::uint32_t target) override;
    void untranslated_resume(sh4::GuestContext& ctx, Memory& mem, std::uint32_t pc) override;
    bool in_interrupt() override;

    // Delivers one exception or interrupt at VBR + offset and runs its handler to its RTE.
    void enter_exception(sh4::GuestContext& ctx, Memory& mem, std::uint32_t offset);

    // The memory's sync hook: catches the scheduler up to the guest, never re-entered.
    void sync();

    mem::DcMemory memory;
    sched::Scheduler scheduler;
    sh4::Intc intc;
    sh4::Tmu tmu;
    holly::Intc holly_intc;
    pvr::Spg spg;
    mem::DmaBus dma_bus;
    sh4::GuestContext ctx{};

    std::uint64_t interrupts = 0;
    std::uint64_t traps = 0;
    std::uint32_t nesting = 0;
    std::uint32_t max_nesting = 0;
    std::uint64_t task_switches = 0;
    bool interpret_all = false;
    bool in_sync = false;
    std::vector<std::uint32_t> saved_spc;
    std::vector<std::uint32_t> saved_r15;
    std::vector<TaskSwitch> task_switch_log;
    std::vector<UntranslatedCall> untranslated_calls;
    mem::FaultLog untranslated_targets;
    sh4::InterpretStats interp_stats{};

private:
    void set_deadline(sh4::GuestContext& ctx);
    void record_untranslated(sh4::GuestContext& ctx, std::uint32_t target);
    void interpret_untranslated(sh4::GuestContext& ctx, Memory& mem, std::uint32_t stop);
    [[noreturn]] void refuse_nesting(const char* kind, std::uint32_t code, const char* name,
                                     std::uint32_t pc) const;
};

}  // namespace korvid
