// Guest calls by address, resumption, non-local returns and the console's callbacks.
#pragma once

#include <cstdint>

#include "guest/runtime/context.h"
#include "guest/runtime/memory.h"

namespace korvid::sh4 {

// Thrown to leave host frames when the guest continues somewhere a host return cannot reach;
// run_guest resumes at pc.
struct NonLocalReturn {
    uint32_t pc;
};

// The console's side of the runtime: interrupts, exceptions and the interpreter fallback.
class Hooks {
public:
    virtual ~Hooks() = default;
    // Runs due events up to ctx.cycles, delivers pending interrupts and sets ctx.deadline.
    virtual void budget_exhausted(GuestContext& ctx, Memory& mem) = 0;
    // Takes TRAPA #imm and returns when its handler has finished.
    virtual void trapa(GuestContext& ctx, Memory& mem, uint32_t imm) = 0;
    // SR from ssr by the SR write rule, pc from spc; may throw NonLocalReturn.
    virtual void rte(GuestContext& ctx, Memory& mem) = 0;
    // Runs a call to untranslated code until it returns to ctx.pr.
    virtual void untranslated_call(GuestContext& ctx, Memory& mem, uint32_t target) = 0;
    // Continues at pc where no translated code can resume.
    virtual void untranslated_resume(GuestContext& ctx, Memory& mem, uint32_t pc) = 0;
    // True while a handler this object started is running.
    virtual bool in_interrupt() = 0;
};

void set_hooks(Hooks* hooks);
Hooks* get_hooks();

// Entry points for translated code.

// With hooks: Hooks::budget_exhausted; without: no further budget calls (deadline all ones).
void budget_exhausted(GuestContext& ctx, Memory& mem);

// Calls or jumps to guest address target; ctx.pc (and pr for a call) is stored first.
void call_guest(GuestContext& ctx, Memory& mem, uint32_t target);

// Continues at pc in untranslated code: Hooks::untranslated_resume, or an error without hooks.
void resume_untranslated(GuestContext& ctx, Memory& mem, uint32_t pc);

// Leaves every host frame up to run_guest, which continues at target.
[[noreturn]] void nonlocal_return(GuestContext& ctx, Memory& mem, uint32_t target);

// TRAPA #imm; returns when the handler has finished.
void guest_trapa(GuestContext& ctx, Memory& mem, uint32_t imm);

// RTE; true when it ended a handler the hooks object started, so the caller returns to the host;
// false means continue at ctx.pc by a non-local return.
bool guest_rte(GuestContext& ctx, Memory& mem);

// Stores pc and throws "unimplemented instruction 0x%04x at 0x%08x".
[[noreturn]] void unimplemented_instruction(GuestContext& ctx, uint32_t opcode, uint32_t pc);

// The budget check at function entries, resumptions and loop back-edges.
inline void budget_check(GuestContext& ctx, Memory& mem, uint32_t pc) {
    if (ctx.cycles >= ctx.deadline) {
        ctx.pc = pc;
        budget_exhausted(ctx, mem);
    }
}

// Entry points for the host.

// Runs the guest from the function at entry until it returns to the pr it had on entry.
void run_guest(GuestContext& ctx, Memory& mem, uint32_t entry);

// Continues the guest at any address.
void resume_guest(GuestContext& ctx, Memory& mem, uint32_t pc);

// One line of the KORVID_TRACE_RETURNS trace for an RTS at pc.
void trace_return(GuestContext& ctx, Memory& mem, uint32_t pc);

}  // namespace korvid::sh4
