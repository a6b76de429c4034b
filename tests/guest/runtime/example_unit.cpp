// A hand-written translation unit in the shape generated units take: resident code, so no
// guards. The guest program, at the 29-bit addresses the translator uses:
//
//   main    0x0C010000  sts.l pr,@-r15 / mov #10,r4 / bsr sum / nop
//           0x0C010008  mov r0,r8 / mov.l @(disp,pc),r1 / jsr @r1 / nop      (the overlay)
//           0x0C010010  add r0,r8 / bsr child / nop
//           0x0C010016  add r0,r8 / bsr replaced / nop                       (pre-hook)
//           0x0C01001C  add r0,r8 / bsr observed / nop                       (post-hook)
//           0x0C010022  add r0,r8 / mov r8,r0 / lds.l @r15+,pr / rts / nop
//   sum     0x0C010040  mov #0,r0
//           0x0C010042  add r4,r0 / dt r4 / bf 0x0C010042                    (loop)
//           0x0C010048  rts / nop
//   child   0x0C010060  sts.l pr,@-r15 / mov.l @(disp,pc),r4 / bsr unwind / nop
//           0x0C010068  mov #1,r0 / bra 0x0C010072 / nop
//           0x0C010070  mov #5,r0                                            (continuation)
//           0x0C010072  lds.l @r15+,pr / rts / nop
//   unwind  0x0C010080  lds r4,pr / rts / mov #7,r0                          (returns elsewhere)
//   replaced 0x0C0100A0 mov #99,r0 / rts / nop
//   observed 0x0C0100C0 mov #3,r0 / rts / nop
//
// child hands unwind the address of its continuation, so unwind's RTS finds pr changed and
// leaves through a non-local return; run_guest then resumes child there and, once child
// returns, main at child's return address.
#include <iterator>

#include "example_unit.h"
#include "guest/translated.h"

namespace {

using korvid::Memory;
using korvid::sh4::GuestContext;
using namespace korvid::sh4;

constexpr uint32_t main_start = 0x0C010000;
constexpr uint32_t sum_start = 0x0C010040;
constexpr uint32_t child_start = 0x0C010060;
constexpr uint32_t unwind_start = 0x0C010080;
constexpr uint32_t replaced_start = 0x0C0100A0;
constexpr uint32_t observed_start = 0x0C0100C0;

void sum_resume(GuestContext& ctx, Memory& mem, uint32_t pc);
void child_resume(GuestContext& ctx, Memory& mem, uint32_t pc);
void unwind_resume(GuestContext& ctx, Memory& mem, uint32_t pc);
void replaced_resume(GuestContext& ctx, Memory& mem, uint32_t pc);
void observed_resume(GuestContext& ctx, Memory& mem, uint32_t pc);

void main_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    const uint32_t pr_at_entry = ctx.pr;
    if (ctx.cycles >= ctx.deadline) {
        ctx.pc = pc ? pc : main_start;
        budget_exhausted(ctx, mem);
    }
    switch (pc) {
        case 0:
        case main_start:
            goto b_0C010000;
        case 0x0C010008:
            goto b_0C010008;
        case 0x0C010010:
            goto b_0C010010;
        case 0x0C010016:
            goto b_0C010016;
        case 0x0C01001C:
            goto b_0C01001C;
        case 0x0C010022:
            goto b_0C010022;
        default:
            return resume_untranslated(ctx, mem, pc);
    }
b_0C010000:
    ctx.r[15] -= 4;
    guest_write32(mem, ctx.r[15], ctx.pr);
    ctx.r[4] = 10;
    ctx.cycles += 4;
    ctx.pc = 0x0C010004;
    ctx.pr = 0x0C010008;
    sum_resume(ctx, mem, 0);
b_0C010008:
    ctx.r[8] = ctx.r[0];
    ctx.r[1] = guest_read32(mem, 0x0C010030);
    ctx.cycles += 4;
    ctx.pc = 0x0C01000C;
    ctx.pr = 0x0C010010;
    call_guest(ctx, mem, ctx.r[1]);
b_0C010010:
    ctx.r[8] += ctx.r[0];
    ctx.cycles += 3;
    ctx.pc = 0x0C010012;
    ctx.pr = 0x0C010016;
    child_resume(ctx, mem, 0);
b_0C010016:
    ctx.r[8] += ctx.r[0];
    ctx.cycles += 3;
    ctx.pc = 0x0C010018;
    ctx.pr = 0x0C01001C;
    // The pre-hook is expanded at the direct call site, after the pc and pr stores.
    if (!example_replace_hook(ctx, mem)) replaced_resume(ctx, mem, 0);
b_0C01001C:
    ctx.r[8] += ctx.r[0];
    ctx.cycles += 3;
    ctx.pc = 0x0C01001E;
    ctx.pr = 0x0C010022;
    observed_resume(ctx, mem, 0);
    example_observe_hook(ctx, mem);
b_0C010022:
    ctx.r[8] += ctx.r[0];
    ctx.r[0] = ctx.r[8];
    ctx.pr = guest_read32(mem, ctx.r[15]);
    ctx.r[15] += 4;
    ctx.cycles += 5;
    if (pc == 0 && ctx.pr != pr_at_entry) nonlocal_return(ctx, mem, ctx.pr);
}

void sum_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    const uint32_t pr_at_entry = ctx.pr;
    if (ctx.cycles >= ctx.deadline) {
        ctx.pc = pc ? pc : sum_start;
        budget_exhausted(ctx, mem);
    }
    switch (pc) {
        case 0:
        case sum_start:
            goto b_0C010040;
        case 0x0C010042:
            goto b_0C010042;
        case 0x0C010048:
            goto b_0C010048;
        default:
            return resume_untranslated(ctx, mem, pc);
    }
b_0C010040:
    ctx.r[0] = 0;
    ctx.cycles += 1;
b_0C010042:
    ctx.r[0] += ctx.r[4];
    ctx.r[4] -= 1;
    ctx.t = ctx.r[4] == 0;
    ctx.cycles += 3;
    if (!ctx.t) {
        // Loop back-edge: a budget check at the loop head.
        if (ctx.cycles >= ctx.deadline) {
            ctx.pc = 0x0C010042;
            budget_exhausted(ctx, mem);
        }
        goto b_0C010042;
    }
b_0C010048:
    ctx.cycles += 2;
    if (pc == 0 && ctx.pr != pr_at_entry) nonlocal_return(ctx, mem, ctx.pr);
}

void child_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    const uint32_t pr_at_entry = ctx.pr;
    if (ctx.cycles >= ctx.deadline) {
        ctx.pc = pc ? pc : child_start;
        budget_exhausted(ctx, mem);
    }
    switch (pc) {
        case 0:
        case child_start:
            goto b_0C010060;
        case 0x0C010068:
            goto b_0C010068;
        case 0x0C010070:
            goto b_0C010070;
        case 0x0C010072:
            goto b_0C010072;
        default:
            return resume_untranslated(ctx, mem, pc);
    }
b_0C010060:
    ctx.r[15] -= 4;
    guest_write32(mem, ctx.r[15], ctx.pr);
    ctx.r[4] = guest_read32(mem, 0x0C010078);
    ctx.cycles += 4;
    ctx.pc = 0x0C010064;
    ctx.pr = 0x0C010068;
    unwind_resume(ctx, mem, 0);
b_0C010068:
    ctx.r[0] = 1;
    ctx.cycles += 3;
    goto b_0C010072;
b_0C010070:
    ctx.r[0] = 5;
    ctx.cycles += 1;
b_0C010072:
    ctx.pr = guest_read32(mem, ctx.r[15]);
    ctx.r[15] += 4;
    ctx.cycles += 3;
    if (pc == 0 && ctx.pr != pr_at_entry) nonlocal_return(ctx, mem, ctx.pr);
}

void unwind_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    const uint32_t pr_at_entry = ctx.pr;
    if (ctx.cycles >= ctx.deadline) {
        ctx.pc = pc ? pc : unwind_start;
        budget_exhausted(ctx, mem);
    }
    switch (pc) {
        case 0:
        case unwind_start:
            break;
        default:
            return resume_untranslated(ctx, mem, pc);
    }
    ctx.pr = ctx.r[4];
    ctx.r[0] = 7;  // the delay slot runs before the return
    ctx.cycles += 3;
    if (pc == 0 && ctx.pr != pr_at_entry) nonlocal_return(ctx, mem, ctx.pr);
}

// A body that the pre-hook normally replaces.
void replaced_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    const uint32_t pr_at_entry = ctx.pr;
    if (ctx.cycles >= ctx.deadline) {
        ctx.pc = pc ? pc : replaced_start;
        budget_exhausted(ctx, mem);
    }
    if (pc != 0 && pc != replaced_start) return resume_untranslated(ctx, mem, pc);
    ctx.r[0] = 99;
    ctx.cycles += 3;
    if (pc == 0 && ctx.pr != pr_at_entry) nonlocal_return(ctx, mem, ctx.pr);
}

void observed_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    const uint32_t pr_at_entry = ctx.pr;
    if (ctx.cycles >= ctx.deadline) {
        ctx.pc = pc ? pc : observed_start;
        budget_exhausted(ctx, mem);
    }
    if (pc != 0 && pc != observed_start) return resume_untranslated(ctx, mem, pc);
    ctx.r[0] = 3;
    ctx.cycles += 3;
    if (pc == 0 && ctx.pr != pr_at_entry) nonlocal_return(ctx, mem, ctx.pr);
}

// Entry functions: plain thunks, and the two hooked forms.
void main_entry(GuestContext& ctx, Memory& mem) {
    main_resume(ctx, mem, 0);
}
void sum_entry(GuestContext& ctx, Memory& mem) {
    sum_resume(ctx, mem, 0);
}
void child_entry(GuestContext& ctx, Memory& mem) {
    child_resume(ctx, mem, 0);
}
void unwind_entry(GuestContext& ctx, Memory& mem) {
    unwind_resume(ctx, mem, 0);
}
void replaced_entry(GuestContext& ctx, Memory& mem) {
    if (example_replace_hook(ctx, mem)) return;
    replaced_resume(ctx, mem, 0);
}
void observed_entry(GuestContext& ctx, Memory& mem) {
    observed_resume(ctx, mem, 0);
    return example_observe_hook(ctx, mem);
}

const TranslatedFunction functions[] = {
    {main_start, main_entry, nullptr, 0, 0x0C01002C, main_resume},
    {sum_start, sum_entry, nullptr, 0, 0x0C01004C, sum_resume},
    {child_start, child_entry, nullptr, 0, 0x0C010078, child_resume},
    {unwind_start, unwind_entry, nullptr, 0, 0x0C010086, unwind_resume},
    {replaced_start, replaced_entry, nullptr, 0, 0x0C0100A6, replaced_resume},
    {observed_start, observed_entry, nullptr, 0, 0x0C0100C6, observed_resume},
};

struct Registration {
    Registration() { register_translated(functions, std::size(functions)); }
} registration;

}  // namespace
