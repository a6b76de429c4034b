// A hand-written translation unit for the test boot file: its entry has no translated body and
// continues in the interpreter, the shape translated code takes for code the translator did not
// reach.
#include "guest/translated.h"

namespace {

using korvid::Memory;
using korvid::sh4::GuestContext;

constexpr uint32_t kStart = KORVID_TEST_ENTRY & 0x1FFFFFFF;

void fn_resume(GuestContext& ctx, Memory& mem, uint32_t pc) {
    const uint32_t at = pc != 0 ? pc : kStart;
    korvid::sh4::budget_check(ctx, mem, at);
    korvid::sh4::resume_untranslated(ctx, mem, at);
}

void fn_entry(GuestContext& ctx, Memory& mem) {
    fn_resume(ctx, mem, 0);
}

// The boot file of the call test holds "JMP @R8" here: a tail call through the runtime, the way
// translated code reaches a target it has no translation for.
constexpr uint32_t kJumpR8 = KORVID_TEST_ENTRY + 0x200;

void fn_jump_r8(GuestContext& ctx, Memory& mem) {
    ctx.pc = kJumpR8;
    korvid::sh4::call_guest(ctx, mem, ctx.r[8]);
}

const korvid::sh4::TranslatedFunction kTable[] = {
    {kStart, fn_entry, nullptr, 0, kStart + 2, fn_resume},
    {kJumpR8 & 0x1FFFFFFF, fn_jump_r8, nullptr, 0, (kJumpR8 & 0x1FFFFFFF) + 4, nullptr},
};

const bool kRegistered = [] {
    korvid::sh4::register_translated(kTable, sizeof(kTable) / sizeof(kTable[0]));
    return true;
}();

}  // namespace
