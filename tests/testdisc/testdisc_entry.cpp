// The test disc's boot file has no translated code: this unit registers its entry, whose
// function runs the boot file in the interpreter as a call, so the run ends when the program
// returns to the address it was called from.
#include <stdexcept>

#include "guest/runtime/runtime.h"
#include "guest/translated.h"

namespace {

using korvid::Memory;
using korvid::sh4::GuestContext;

// The configured entry in the mirror the program is linked for, so the interpreter runs it there.
constexpr uint32_t kEntry = 0x8C010000;

void entry(GuestContext& ctx, Memory& mem) {
    korvid::sh4::Hooks* hooks = korvid::sh4::get_hooks();
    if (!hooks) throw std::runtime_error("the test disc's entry needs the console");
    hooks->untranslated_call(ctx, mem, kEntry);
}

const korvid::sh4::TranslatedFunction kTable[] = {
    {kEntry, entry, nullptr, 0, kEntry + 2, nullptr},
};

const bool kRegistered = [] {
    korvid::sh4::register_translated(kTable, sizeof(kTable) / sizeof(kTable[0]));
    return true;
}();

}  // namespace
