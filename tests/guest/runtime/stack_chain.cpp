/*
 * Four small guest functions are written out by hand in the shape of translated code, to exercise
 * jumps and returns that could pile up host stack frames. The two hop functions jump to each other
 * through call_guest until r0 runs out, while the unwinder keeps returning to its own label, on
 * odd counts through the popper. The hops and the unwinder report to the shared probe through
 * note_stack, which also ends a chain that has grown too deep. A static object registers the
 * table, so a test has only to reset the probe and start a function by guest address.
 */
#include "stack_chain.h"

#include <iterator>

#include "guest/translated.h"

namespace stack_chain {

Probe probe;

namespace {

using korvid::Memory;
using namespace korvid::sh4;

[[gnu::noinline]] uintptr_t stack_here() {
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

// Records the current depth; false once the chain has grown past the limit.
[[gnu::noinline]] bool note_stack() {
    uintptr_t here = stack_here();
    // A base of 0 means no sample yet, so the first call after a reset sets the point that depth
    // is measured from. The subtraction in depth() relies on a stack that grows downwards.
    if (probe.base == 0) probe.base = probe.lowest = here;
    if (here < probe.lowest) probe.lowest = here;
    ++probe.hops;
    if (probe.depth() > depth_limit) probe.overflowed = true;
    return !probe.overflowed;
}

// Bit 1 of the lowered r0 picks the path while the function alternates with every hop, so both
// functions are reached both ways: counts 7 and 6 go to the inner label, 5 and 4 to the start.
uint32_t next_target(GuestContext& ctx, uint32_t other) {
    return other + ((ctx.r[0] & 2) ? hop_inner : 0);
}

void hop_a_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    if (ctx.cycles >= ctx.deadline) {
        // A pc of 0 means a normal entry, so the hook is shown the function's own address instead.
        ctx.pc = pc ? pc : hop_a;
        budget_exhausted(ctx, mem);
    }
    switch (pc) {
        case 0:
        case hop_a:
            goto start;
        case hop_a + hop_inner:
            goto inner;
        default:
            return resume_untranslated(ctx, mem, pc);
    }
start:
    ctx.cycles += 1;
inner:
    ctx.cycles += 3;
    if (!note_stack() || ctx.r[0] == 0) return;
    --ctx.r[0];
    ctx.pc = hop_a + hop_inner + 4;
    // The call stands last, so an optimised build can reuse this frame; otherwise each hop would
    // add one.
    return call_guest(ctx, mem, next_target(ctx, hop_b));
}

void hop_b_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    if (ctx.cycles >= ctx.deadline) {
        ctx.pc = pc ? pc : hop_b;
        budget_exhausted(ctx, mem);
    }
    switch (pc) {
        case 0:
        case hop_b:
            goto start;
        case hop_b + hop_inner:
            goto inner;
        default:
            return resume_untranslated(ctx, mem, pc);
    }
start:
    ctx.cycles += 1;
inner:
    ctx.cycles += 3;
    if (!note_stack() || ctx.r[0] == 0) return;
    --ctx.r[0];
    ctx.pc = hop_b + hop_inner + 4;
    return call_guest(ctx, mem, next_target(ctx, hop_a));
}

constexpr uint32_t unwinder_label = unwinder + 0x10;
constexpr uint32_t unwinder_call_return = unwinder + 0x18;
constexpr uint32_t popper = unwinder + 0x40;

// lds r(label),pr / rts / nop: returns to the label instead of its caller.
void popper_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    const uint32_t pr_at_entry = ctx.pr;
    if (ctx.cycles >= ctx.deadline) {
        ctx.pc = pc ? pc : popper;
        budget_exhausted(ctx, mem);
    }
    if (pc != 0 && pc != popper) return resume_untranslated(ctx, mem, pc);
    ctx.pr = unwinder_label;
    ctx.cycles += 3;
    // Called with pr at unwinder_call_return, this finds pr changed to the label and reports a
    // non-local return.
    if (pc == 0 && ctx.pr != pr_at_entry) nonlocal_return(ctx, mem, ctx.pr);
}

void unwinder_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    const uint32_t pr_at_entry = ctx.pr;
    if (ctx.cycles >= ctx.deadline) {
        ctx.pc = pc ? pc : unwinder;
        budget_exhausted(ctx, mem);
    }
    switch (pc) {
        case 0:
        case unwinder:
            goto start;
        case unwinder_label:
            goto label;
        case unwinder_call_return:
            goto label;
        default:
            return resume_untranslated(ctx, mem, pc);
    }
start:
    ctx.cycles += 1;
label:
    ctx.cycles += 2;
    if (!note_stack() || ctx.r[0] == 0) {
        // The count is used up, so the pr saved in r3 goes back and the chain ends at the original
        // caller.
        ctx.pr = ctx.r[3];
        goto rts;
    }
    --ctx.r[0];
    if (ctx.r[0] & 1) {
        ctx.pc = unwinder_call_return - 4;
        ctx.pr = unwinder_call_return;
        popper_resume(ctx, mem, 0);
    }
    ctx.pr = unwinder_label;
rts:
    ctx.cycles += 2;
    // Resumed code has no host caller expecting the old pr, so a changed pr is reported only when
    // entered with pc 0.
    if (pc == 0 && ctx.pr != pr_at_entry) nonlocal_return(ctx, mem, ctx.pr);
}

void hop_a_entry(GuestContext& ctx, Memory& mem) {
    hop_a_resume(ctx, mem, 0);
}
void hop_b_entry(GuestContext& ctx, Memory& mem) {
    hop_b_resume(ctx, mem, 0);
}
void unwinder_entry(GuestContext& ctx, Memory& mem) {
    unwinder_resume(ctx, mem, 0);
}
void popper_entry(GuestContext& ctx, Memory& mem) {
    popper_resume(ctx, mem, 0);
}

const TranslatedFunction functions[] = {
    {hop_a, hop_a_entry, nullptr, 0, hop_a + 0x20, hop_a_resume},
    {hop_b, hop_b_entry, nullptr, 0, hop_b + 0x20, hop_b_resume},
    {unwinder, unwinder_entry, nullptr, 0, unwinder + 0x20, unwinder_resume},
    {popper, popper_entry, nullptr, 0, popper + 6, popper_resume},
};

// The constructor runs during static initialisation, which puts the functions in the registry
// before a test starts.
struct Registration {
    Registration() { register_translated(functions, std::size(functions)); }
} registration;

}  // namespace

void reset_probe() {
    probe = Probe{};
}

}  // namespace stack_chain
