// The runtime's diagnostics and error texts, kept out of line so the forwarding paths stay
// free of locals and can end in tail calls.
#pragma once

#include <cstdint>

#include "guest/runtime/context.h"
#include "guest/runtime/memory.h"

namespace korvid::sh4::trace {

// KORVID_TRACE_NONLOCAL exists (its value is not examined); read once.
bool nonlocal_on();

// "resume: 0x%08x -> entry|inside|untranslated 0x%08x (pr 0x%08x r15 0x%08x)"
[[gnu::noinline]] void resume_line(GuestContext& ctx, Memory& mem, uint32_t pc);

// "run_guest: resumed code returned (pc 0x%08x), continuing at pr 0x%08x"
[[gnu::noinline]] void resumed_returned_line(const GuestContext& ctx, uint32_t pr);

// "nonlocal: rts from pc 0x%08x to 0x%08x (r15 0x%08x)"
[[gnu::noinline]] void nonlocal_line(const GuestContext& ctx, uint32_t target);

[[noreturn, gnu::noinline, gnu::cold]] void throw_untranslated_call(const GuestContext& ctx,
                                                                    uint32_t target);
[[noreturn, gnu::noinline, gnu::cold]] void throw_cannot_resume(uint32_t pc);
[[noreturn, gnu::noinline, gnu::cold]] void throw_bare_trapa(const GuestContext& ctx, uint32_t imm);

}  // namespace korvid::sh4::trace
