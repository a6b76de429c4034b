#include "console/core/system.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "guest/runtime/env.h"

namespace korvid {

namespace {

// Interrupt trace switch: on whenever the variable exists.
bool trace_irq() {
    static const bool on = env_present("KORVID_TRACE_NONLOCAL");
    return on;
}

constexpr std::uint32_t sr_exception = 0x70000000;   // MD, RB and BL set on exception entry
constexpr std::uint32_t initial_sr = 0x700000F0;     // MD, RB, BL, IMASK 15
constexpr std::uint32_t initial_fpscr = 0x00040001;  // DN set, round to zero
constexpr std::uint32_t expevt_trapa = 0x160;
constexpr std::uint32_t bios_stubs_lo = 0x8C001000;  // host-implemented BIOS entry points
constexpr std::uint32_t bios_stubs_hi = 0x8C00100C;

// Undoes a handler's bookkeeping whether it ends by its RTE or by an exception.
class HandlerScope {
public:
    HandlerScope(System& system, sh4::GuestContext& ctx, std::uint32_t pr, std::uint32_t r15)
        : system_(system), ctx_(ctx), pr_(pr), r15_(r15) {}
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
    ~HandlerScope() {
        if (trace_irq()) {
            std::fprintf(stderr, "irq done: pr 0x%08x -> 0x%08x, r15 0x%08x -> 0x%08x\n", pr_,
                         ctx_.pr, r15_, ctx_.r[15]);
        }
        system_.saved_spc.pop_back();
        system_.saved_r15.pop_back();
        --system_.nesting;
    }

private:
    System& system_;
    sh4::GuestContext& ctx_;
    std::uint32_t pr_;
    std::uint32_t r15_;
};

// Clears the re-entry guard also when a device event throws.
class SyncScope {
public:
    explicit SyncScope(bool& flag) : flag_(flag) { flag_ = true; }
    SyncScope(const SyncScope&) = delete;
    SyncScope& operator=(const SyncScope&) = delete;
    ~SyncScope() { flag_ = false; }

private:
    bool& flag_;
};

}  // namespace

System::System()
    : tmu(scheduler, intc), holly_intc(intc), spg(scheduler, holly_intc), dma_bus(scheduler) {
    memory.map_p4(0xFFD00000, 0xFFD00010, &intc);
    memory.map_p4(0xFFD80000, 0xFFD80030, &tmu);
    memory.map(0x005F6900, 0x005F6940, &holly_intc);
    // Mapped before the PowerVR core, so these win over its register block.
    memory.map(0x005F80C8, 0x005F80E4, &spg);
    memory.map(0x005F810C, 0x005F8110, &spg);

    ctx = sh4::GuestContext{};
    ctx.sr = initial_sr;
    sh4::set_fpscr(ctx, initial_fpscr);
    ctx.deadline = 0;

    tmu.reset();
    holly_intc.reset();
    spg.reset();
}

System::~System() {
    if (sh4::get_hooks() == this) sh4::set_hooks(nullptr);
}

void System::install() {
    sh4::set_hooks(this);
    memory.sync_hook = [this] { sync(); };
}

void System::sync() {
    if (in_sync) return;
    if (ctx.cycles > scheduler.now) {
        SyncScope scope(in_sync);
        scheduler.run_until(ctx.cycles);
    }
}

// A handler that unblocks interrupts before it has acknowledged its source is entered again and
// again on the host stack; past a fixed depth the run ends with a fault naming the source.
void System::refuse_nesting(const char* kind, std::uint32_t code, const char* name,
                            std::uint32_t pc) const {
    char text[160];
    std::snprintf(text, sizeof text, "%s 0x%03x (%s) at pc 0x%08x nested deeper than %u handlers",
                  kind, code, name, pc, max_handler_nesting);
    throw std::runtime_error(text);
}

void System::set_deadline(sh4::GuestContext& c) {
    if (intc.pending(sh4::read_sr(c)).pending) {
        c.deadline = c.cycles;
    } else {
        c.deadline = scheduler.next_deadline();
    }
}

void System::budget_exhausted(sh4::GuestContext& c, Memory& mem) {
    // When nothing is due, one scan of the deadlines serves both the catch-up and the new
    // deadline: running the scheduler would only move its clock.
    std::uint64_t next = scheduler.next_deadline();
    if (c.cycles > scheduler.now) {
        if (next <= c.cycles) {
            scheduler.run_until(c.cycles);
            next = scheduler.next_deadline();
        } else {
            scheduler.now = c.cycles;
        }
    }
    sh4::Intc::Pending p = intc.pending(sh4::read_sr(c));
    if (!p.pending) {
        c.deadline = next;
        return;
    }
    for (std::uint32_t i = 0; p.pending && i < max_deliveries; ++i) {
        if (nesting >= max_handler_nesting) {
            refuse_nesting("interrupt", p.code, sh4::Intc::name_of(p.code), c.pc);
        }
        memory.intevt = p.code;
        ++interrupts;
        enter_exception(c, mem, vector_interrupt);
        p = intc.pending(sh4::read_sr(c));
    }
    set_deadline(c);
}

void System::enter_exception(sh4::GuestContext& c, Memory& mem, std::uint32_t offset) {
    std::uint32_t sr = sh4::read_sr(c);
    c.ssr = sr;
    c.spc = c.pc;
    c.sgr = c.r[15];
    sh4::write_sr(c, sr | sr_exception);
    c.pc = c.vbr + offset;

    ++nesting;
    max_nesting = std::max(max_nesting, nesting);
    saved_spc.push_back(c.spc);
    saved_r15.push_back(c.sgr);
    if (trace_irq()) {
        std::fprintf(stderr, "irq: vector 0x%03x at pc 0x%08x pr 0x%08x r15 0x%08x nesting %u\n",
                     offset, c.spc, c.pr, c.r[15], nesting);
    }
    HandlerScope scope(*this, c, c.pr, c.r[15]);
    if (interpret_all) {
        sh4::InterpretLimits limits;
        limits.call_all = false;
        limits.native_lo = bios_stubs_lo;
        limits.native_hi = bios_stubs_hi;
        limits.catch_nonlocal = false;
        limits.max_instructions = 0;
        sh4::interpret(c, mem, 0, limits, nullptr);
    } else {
        sh4::call_guest(c, mem, c.pc);
    }
}

void System::trapa(sh4::GuestContext& c, Memory& mem, std::uint32_t imm) {
    if (nesting >= max_handler_nesting) {
        char name[16];
        std::snprintf(name, sizeof name, "TRAPA #0x%02x", imm & 0xFF);
        refuse_nesting("exception", expevt_trapa, name, c.pc);
    }
    memory.tra = (imm & 0xFF) << 2;
    memory.expevt = expevt_trapa;
    ++traps;
    enter_exception(c, mem, vector_general);
    set_deadline(c);
}

void System::rte(sh4::GuestContext& c, Memory& mem) {
    if (saved_spc.empty()) {
        sh4::write_sr(c, c.ssr);
        c.pc = c.spc;
        return;
    }
    std::uint32_t entry_spc = saved_spc.back();
    std::uint32_t entry_r15 = saved_r15.back();
    bool switched = c.spc != entry_spc || c.r[15] != entry_r15;
    sh4::write_sr(c, c.ssr);
    c.pc = c.spc;
    if (!switched) return;
    ++task_switches;
    if (task_switch_log.size() < task_switch_log_limit) {
        task_switch_log.push_back(TaskSwitch{entry_spc, entry_r15, c.spc, c.r[15]});
    }
    sh4::nonlocal_return(c, mem, c.spc);
}

void System::record_untranslated(sh4::GuestContext& c, std::uint32_t target) {
    untranslated_targets.record(target, 4, false);
    if (untranslated_calls.size() < untranslated_call_limit) {
        untranslated_calls.push_back(UntranslatedCall{target, c.pc});
    }
}

void System::interpret_untranslated(sh4::GuestContext& c, Memory& mem, std::uint32_t stop) {
    sh4::InterpretLimits limits;
    limits.call_all = true;
    sh4::InterpretStats stats;
    // The counts of a run that ends by an exception (a task switch, a fault) are kept too.
    struct AddStats {
        sh4::InterpretStats& sum;
        const sh4::InterpretStats& run;
        ~AddStats() {
            sum.calls += run.calls;
            sum.instructions += run.instructions;
            sum.native_calls += run.native_calls;
        }
    } add{interp_stats, stats};
    sh4::interpret(c, mem, stop, limits, &stats);
}

void System::untranslated_call(sh4::GuestContext& c, Memory& mem, std::uint32_t target) {
    record_untranslated(c, target);
    std::uint32_t stop = c.pr;
    c.pc = target;
    interpret_untranslated(c, mem, stop);
}

void System::untranslated_resume(sh4::GuestContext& c, Memory& mem, std::uint32_t pc) {
    record_untranslated(c, pc);
    c.pc = pc;
    // Runs until one of the interpreter's other ends rather than to a return address.
    interpret_untranslated(c, mem, 0xFFFFFFFF);
}

bool System::in_interrupt() {
    return nesting != 0;
}

}  // namespace korvid
