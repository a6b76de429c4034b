// A hand-written translation unit of code the game loads into RAM at run time: two overlays
// that occupy the same addresses, so every record carries a guard of the code it came from.
#include <iterator>

#include "example_unit.h"
#include "guest/translated.h"

namespace {

using korvid::Memory;
using korvid::sh4::GuestContext;
using namespace korvid::sh4;

// mov #1,r0 / rts / nop
void one_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    const uint32_t pr_at_entry = ctx.pr;
    if (ctx.cycles >= ctx.deadline) {
        ctx.pc = pc ? pc : example::overlay_start;
        budget_exhausted(ctx, mem);
    }
    if (pc != 0 && pc != example::overlay_start) return resume_untranslated(ctx, mem, pc);
    ctx.r[0] = 1;
    ctx.cycles += 3;
    if (pc == 0 && ctx.pr != pr_at_entry) nonlocal_return(ctx, mem, ctx.pr);
}

// mov #2,r0 / rts / nop
void two_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    const uint32_t pr_at_entry = ctx.pr;
    if (ctx.cycles >= ctx.deadline) {
        ctx.pc = pc ? pc : example::overlay_start;
        budget_exhausted(ctx, mem);
    }
    if (pc != 0 && pc != example::overlay_start) return resume_untranslated(ctx, mem, pc);
    ctx.r[0] = 2;
    ctx.cycles += 3;
    if (pc == 0 && ctx.pr != pr_at_entry) nonlocal_return(ctx, mem, ctx.pr);
}

void one_entry(GuestContext& ctx, Memory& mem) {
    one_resume(ctx, mem, 0);
}
void two_entry(GuestContext& ctx, Memory& mem) {
    two_resume(ctx, mem, 0);
}

const uint16_t one_guard[] = {0xE001, 0x000B, 0x0009};
const uint16_t two_guard[] = {0xE002, 0x000B, 0x0009};

const TranslatedFunction functions[] = {
    {example::overlay_start, one_entry, one_guard, 3, example::overlay_start + 6, one_resume},
    {example::overlay_start, two_entry, two_guard, 3, example::overlay_start + 6, two_resume},
};

struct Registration {
    Registration() { register_translated(functions, std::size(functions)); }
} registration;

}  // namespace
