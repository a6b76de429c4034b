// The forwarding entry points. Each ends in a tail call and keeps no local state, so a long
// chain of computed jumps does not grow the host stack by runtime frames; error texts and
// traces live in trace.cpp for the same reason.
#include "guest/runtime/registry.h"
#include "guest/runtime/runtime.h"
#include "guest/runtime/trace.h"

namespace korvid::sh4 {

namespace {
Hooks* installed_hooks = nullptr;
}  // namespace

void set_hooks(Hooks* hooks) {
    installed_hooks = hooks;
}

Hooks* get_hooks() {
    return installed_hooks;
}

void budget_exhausted(GuestContext& ctx, Memory& mem) {
    if (Hooks* hooks = installed_hooks) return hooks->budget_exhausted(ctx, mem);
    ctx.deadline = ~uint64_t{0};
}

void call_guest(GuestContext& ctx, Memory& mem, uint32_t target) {
    if (EntryFn entry = find_entry(target, &mem)) return entry(ctx, mem);
    if (!is_interpreted(target)) {
        const TranslatedFunction* f = find_containing(target, mem);
        if (f && f->resume) {
            ctx.pc = target;
            return f->resume(ctx, mem, target);
        }
    }
    if (Hooks* hooks = installed_hooks) return hooks->untranslated_call(ctx, mem, target);
    trace::throw_untranslated_call(ctx, target);
}

void resume_untranslated(GuestContext& ctx, Memory& mem, uint32_t pc) {
    if (Hooks* hooks = installed_hooks) return hooks->untranslated_resume(ctx, mem, pc);
    trace::throw_cannot_resume(pc);
}

void resume_guest(GuestContext& ctx, Memory& mem, uint32_t pc) {
    if (trace::nonlocal_on()) trace::resume_line(ctx, mem, pc);
    ctx.pc = pc;
    if (is_interpreted(pc)) return resume_untranslated(ctx, mem, pc);
    const TranslatedFunction* f = find_containing(pc, mem);
    if (!f) return resume_untranslated(ctx, mem, pc);
    if (f->start == (pc & physical_mask)) return f->entry(ctx, mem);
    if (f->resume) return f->resume(ctx, mem, pc);
    return resume_untranslated(ctx, mem, pc);
}

void guest_trapa(GuestContext& ctx, Memory& mem, uint32_t imm) {
    if (Hooks* hooks = installed_hooks) return hooks->trapa(ctx, mem, imm);
    trace::throw_bare_trapa(ctx, imm);
}

bool guest_rte(GuestContext& ctx, Memory& mem) {
    if (Hooks* hooks = installed_hooks) {
        bool ended_handler = hooks->in_interrupt();
        hooks->rte(ctx, mem);
        return ended_handler;
    }
    write_sr(ctx, ctx.ssr);
    ctx.pc = ctx.spc;
    return false;
}

}  // namespace korvid::sh4
