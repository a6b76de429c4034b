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

const korvid::sh4::TranslatedFunction kTable[] = {
    {kStart, fn_entry, nullptr, 0, kStart + 2, fn_resume},
};

const bool kRegistered = [] {
    korvid::sh4::register_translated(kTable, sizeof(kTable) / sizeof(kTable[0]));
    return true;
}();

}  // namespace
