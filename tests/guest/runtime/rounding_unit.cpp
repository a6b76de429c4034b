// A hand-written translation unit whose guest code divides two constants it loads itself, as
// generated units do: compiled like the interpreter, the division happens at run time under the
// guest's rounding mode instead of being folded at compile time to the nearest value.
//
//   divide  0x0C030000  fldi1 fr0 / mov #3,r1 / lds r1,fpul / float fpul,fr1 / fdiv fr1,fr0
//           0x0C03000A  rts / nop
#include "rounding_unit.h"
#include "guest/translated.h"

namespace {

using korvid::Memory;
using korvid::sh4::GuestContext;
using namespace korvid::sh4;

void divide_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    if (pc != 0 && pc != rounding_unit::divide_start) return resume_untranslated(ctx, mem, pc);
    ctx.fr[0] = 1.0f;
    ctx.r[1] = 3;
    ctx.fpul = ctx.r[1];
    ctx.fr[1] = static_cast<float>(static_cast<int32_t>(ctx.fpul));
    ctx.fr[0] = ctx.fr[0] / ctx.fr[1];
    ctx.cycles += 7;
}

void divide_entry(GuestContext& ctx, Memory& mem) {
    divide_resume(ctx, mem, 0);
}

const TranslatedFunction functions[] = {
    {rounding_unit::divide_start, divide_entry, nullptr, 0, 0x0C03000E, divide_resume},
};

struct Registration {
    Registration() { register_translated(functions, std::size(functions)); }
} registration;

}  // namespace
