#include "guest/runtime/trace.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "guest/runtime/env.h"
#include "guest/runtime/registry.h"
#include "guest/runtime/runtime.h"

namespace korvid::sh4 {

namespace trace {

namespace {

std::string hex32(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

}  // namespace

bool nonlocal_on() {
    static const bool on = env_present("KORVID_TRACE_NONLOCAL");
    return on;
}

void resume_line(GuestContext& ctx, Memory& mem, uint32_t pc) {
    const TranslatedFunction* f = find_containing(pc, mem);
    const char* where = !f ? "untranslated" : f->start == (pc & physical_mask) ? "entry" : "inside";
    std::fprintf(stderr, "resume: 0x%08x -> %s 0x%08x (pr 0x%08x r15 0x%08x)\n", pc, where,
                 f ? f->start : 0u, ctx.pr, ctx.r[15]);
}

void resumed_returned_line(const GuestContext& ctx, uint32_t pr) {
    std::fprintf(stderr, "run_guest: resumed code returned (pc 0x%08x), continuing at pr 0x%08x\n",
                 ctx.pc, pr);
}

void nonlocal_line(const GuestContext& ctx, uint32_t target) {
    std::fprintf(stderr, "nonlocal: rts from pc 0x%08x to 0x%08x (r15 0x%08x)\n", ctx.pc, target,
                 ctx.r[15]);
}

void throw_untranslated_call(const GuestContext& ctx, uint32_t target) {
    throw std::runtime_error("untranslated call target " + hex32(target) + " from pc " +
                             hex32(ctx.pc));
}

void throw_cannot_resume(uint32_t pc) {
    throw std::runtime_error("cannot resume translated code at " + hex32(pc));
}

void throw_bare_trapa(const GuestContext& ctx, uint32_t imm) {
    throw std::runtime_error("TRAPA #" + std::to_string(imm) + " at " + hex32(ctx.pc) +
                             " (no exception model in the bare harness)");
}

}  // namespace trace

void nonlocal_return(GuestContext& ctx, Memory& /*mem*/, uint32_t target) {
    if (trace::nonlocal_on()) trace::nonlocal_line(ctx, target);
    ctx.pc = target;
    throw NonLocalReturn{target};
}

void unimplemented_instruction(GuestContext& ctx, uint32_t opcode, uint32_t pc) {
    ctx.pc = pc;
    char buf[64];
    std::snprintf(buf, sizeof buf, "unimplemented instruction 0x%04x at 0x%08x", opcode, pc);
    throw std::runtime_error(buf);
}

void trace_return(GuestContext& ctx, Memory& /*mem*/, uint32_t pc) {
    // The stream stays open until the process exits.
    static std::FILE* const out = [] {
        const char* path = env_text("KORVID_TRACE_RETURNS");
        return path ? std::fopen(path, "w") : nullptr;
    }();
    if (!out) return;
    std::fprintf(out, "%08x", pc);
    for (uint32_t r : ctx.r) std::fprintf(out, " %08x", r);
    std::fprintf(out, " %08x %08x\n", ctx.pr, read_sr(ctx));
}

}  // namespace korvid::sh4
