#include "guest/sh4/interpreter.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "guest/runtime/env.h"
#include "guest/runtime/registry.h"
#include "guest/runtime/runtime.h"
#include "guest/sh4/decode_table.h"
#include "guest/sh4/disassembler.h"
#include "guest/sh4/execute.h"

namespace korvid::sh4 {
namespace {

using exec::u32;
using exec::u64;

std::uint64_t read_trace_limit() {
    const char* text = env_text("KORVID_DEVINTERP_TRACE");
    return text ? parse_number(text) : 0;
}

void print_trace(const GuestContext& c, std::uint32_t address, const Sh4Instruction& insn) {
    const std::string text = sh4_disassemble(insn, address);
    std::fprintf(stderr,
                 "  interp %08x  %04x  %-28s r0=%08x r15=%08x pr=%08x sr=%08x spc=%08x ssr=%08x\n",
                 address, insn.raw, text.c_str(), c.r[0], c.r[15], c.pr, read_sr(c), c.spc, c.ssr);
}

// Where code was last fetched from main RAM: the first address of its 16 MB mirror, or
// no_window after a fetch from anywhere else. A fetch inside the same mirror then needs a single
// bound check instead of the whole decoding of the address.
constexpr u64 no_window = u64{1} << 40;

// Main RAM in any mirror is read directly; everything else through the memory object.
[[gnu::noinline]] std::uint16_t fetch_opcode_decoding(Memory& mem, u32 address, u64& window) {
    if (mem.ram && address <= 0xDFFFFFFFu && (address & 0x1C000000u) == 0x0C000000u &&
        (address & 0xFFFFFFu) != 0xFFFFFFu) {
        window = address & 0xFF000000u;
        std::uint16_t v;
        std::memcpy(&v, mem.ram + (address & 0xFFFFFFu), 2);
        return v;
    }
    window = no_window;
    return static_cast<std::uint16_t>(mem.read16(address));
}

KORVID_SH4_INLINE std::uint16_t fetch_opcode(Memory& mem, u32 address, u64& window) {
    // Inside the mirror every address but its last byte holds a whole opcode.
    const u64 offset = u64{address} - window;
    const std::uint8_t* ram = mem.ram;
    if (offset < 0xFFFFFFu && ram) [[likely]] {
        std::uint16_t v;
        std::memcpy(&v, ram + offset, 2);
        return v;
    }
    return fetch_opcode_decoding(mem, address, window);
}

// Every opcode decoded once, so the loop's decode is a single indexed load.
Sh4Instruction predecoded[65536];
std::once_flag predecoded_once;

void build_predecoded() {
    detail::ensure_decode_table();
    for (std::uint32_t o = 0; o < 65536; ++o)
        predecoded[o] = detail::decode_built(static_cast<std::uint16_t>(o));
}

KORVID_SH4_INLINE const Sh4Instruction& fetch(GuestContext& c, Memory& mem, u32 address, u64 count,
                                              u64 trace, u64& window) {
    const Sh4Instruction& insn = predecoded[fetch_opcode(mem, address, window)];
    if (count < trace) [[unlikely]]
        print_trace(c, address, insn);
    return insn;
}

KORVID_SH4_INLINE void budget(GuestContext& c, Memory& mem) {
    if (c.cycles >= c.deadline) [[unlikely]]
        budget_exhausted(c, mem);
}

bool native_allowed(const InterpretLimits& limits, u32 target) {
    return limits.call_all || (target >= limits.native_lo && target < limits.native_hi);
}

// Runs a translated function; a non-local return leaving it is caught only when the limits say
// so, and then the interpreter continues at its target.
bool run_native(InterpretState& s, EntryFn fn) {
    if (!s.limits.catch_nonlocal) {
        fn(s.ctx, s.mem);
        return true;
    }
    try {
        fn(s.ctx, s.mem);
        return true;
    } catch (const NonLocalReturn& e) {
        s.ctx.pc = e.pc;
        budget(s.ctx, s.mem);
        return false;
    }
}

bool is_bt_or_bf(Sh4Op kind) {
    return kind == op::bt || kind == op::bf;
}

// A TRAPA in a delay slot runs through the switch of execute.h, out of line; every other slot
// runs through the loop's own handlers.
[[gnu::noinline]] void execute_slot(GuestContext& c, Memory& mem, u32 addr,
                                    const Sh4Instruction& i) {
    exec::execute(c, mem, addr, i);
}

}  // namespace

std::uint64_t devinterp_trace_limit() {
    static const std::uint64_t limit = read_trace_limit();
    return limit;
}

void fetch_instruction(InterpretState& state, Sh4Instruction& out, std::uint32_t address) {
    std::call_once(predecoded_once, build_predecoded);
    u64 window = no_window;
    out = fetch(state.ctx, state.mem, address, state.stats.instructions, devinterp_trace_limit(),
                window);
}

void execute_instruction(InterpretState& state, std::uint32_t address, const Sh4Instruction& insn) {
    detail::ensure_decode_table();
    exec::execute(state.ctx, state.mem, address, insn);
}

namespace {

// The instruction count lives in a register during the loop and reaches the caller's record
// whenever the call ends, by return or by exception.
struct CountWriteBack {
    InterpretStats& stats;
    u64& count;
    ~CountWriteBack() { stats.instructions = count; }
};

}  // namespace

// The loop dispatches through a table of label addresses where the compiler offers them, so that
// each instruction's handler ends in its own indirect jump; elsewhere through a switch.
#if !defined(KORVID_SH4_THREADED)
#if defined(__GNUC__)
#define KORVID_SH4_THREADED 1
#else
#define KORVID_SH4_THREADED 0
#endif
#endif

int interpret(GuestContext& ctx, Memory& mem, std::uint32_t stop, const InterpretLimits& limits,
              InterpretStats* stats) {
    InterpretStats own{};
    InterpretState s{ctx, mem, limits, stats ? *stats : own, stop};
    InterpretStats& st = s.stats;
    std::call_once(predecoded_once, build_predecoded);

    ++st.calls;
    budget(ctx, mem);
    const u64 trace = devinterp_trace_limit();
    const u64 max = limits.max_instructions != 0 ? limits.max_instructions : ~u64{0};
    u64 count = st.instructions;
    CountWriteBack write_back{st, count};
    // The fast fetch runs while count < bound; the slow one checks the limit and traces.
    u64 bound = count < trace ? count : max;
    u64 window = no_window;
    // The delayed branch whose slot is running: the branch, its address and what it decided.
    const Sh4Instruction* branch = nullptr;
    u32 branch_pc = 0;
    u32 branch_target = 0;
    bool branch_taken = true;
    bool in_slot = false;

    // The names the instruction handlers use.
    GuestContext& c = ctx;
    u32* const R = ctx.r;
    u32 pc = 0;
    const Sh4Instruction* ip = nullptr;
    int n = 0, m = 0;
#define i (*ip)
#define addr pc

#if KORVID_SH4_THREADED
    static void* const labels[op::count_plus_one] = {
        &&op_none,
#define KORVID_SH4_KIND(name) &&op_##name,
#include "guest/sh4/kinds.inc"
#undef KORVID_SH4_KIND
    };
#define KORVID_DISPATCH goto* labels[ip->op]
#else
#define KORVID_DISPATCH goto dispatch
#endif

#define KORVID_FETCH_AND_DISPATCH()                      \
    do {                                                 \
        if (count >= bound) [[unlikely]]                 \
            goto top;                                    \
        ip = &predecoded[fetch_opcode(mem, pc, window)]; \
        ++count;                                         \
        ++ctx.cycles;                                    \
        n = ip->n;                                       \
        m = ip->m;                                       \
        KORVID_DISPATCH;                                 \
    } while (0)
#define KORVID_OP(kind) op_##kind:
#define KORVID_NEXT                  \
    do {                             \
        pc += 2;                     \
        ctx.pc = pc;                 \
        KORVID_FETCH_AND_DISPATCH(); \
    } while (0)

top:
    if (in_slot) [[unlikely]] {
        in_slot = false;
        goto slot_done;
    }
    if (count >= max) [[unlikely]]
        return interpret_limit;
    pc = ctx.pc;
    ip = &fetch(ctx, mem, pc, count, trace, window);
    ++count;
    ++ctx.cycles;
    bound = count < trace ? count : max;
    n = ip->n;
    m = ip->m;
    KORVID_DISPATCH;

#if !KORVID_SH4_THREADED
dispatch:
    switch (ip->op) {
        case op::none:
            goto op_none;
#define KORVID_SH4_KIND(name) \
    case op::name:            \
        goto op_##name;
#include "guest/sh4/kinds.inc"
#undef KORVID_SH4_KIND
        default:
            goto op_none;
    }
#endif

    {
        using namespace exec;
#include "guest/sh4/ops_arith.inc"
#include "guest/sh4/ops_fpu.inc"
#include "guest/sh4/ops_system.inc"
#include "guest/sh4/ops_transfer.inc"
    }

op_none:
op_ldtlb:
op_ldc_sgr:
op_ldc_l_sgr:
    unimplemented_instruction(ctx, ip->raw, pc);

op_bt:
op_bf : {
    const bool taken = (ctx.t != 0) == (ip->op == op::bt);
    if (!taken) KORVID_NEXT;
    ++ctx.cycles;
    const u32 target = pc + static_cast<u32>(ip->imm) * 2 + 4;
    if (target == stop) return interpret_reached_stop;
    ctx.pc = target;
    if (target > pc) {
        pc = target;
        KORVID_FETCH_AND_DISPATCH();
    }
    budget(ctx, mem);
    goto top;
}

op_bf_s:
op_bt_s:
op_bra:
op_braf:
op_bsr:
op_bsrf:
op_jmp:
op_jsr:
op_rts:
op_rte : {
    // A delayed branch: fetch and count the slot, take every operand before it runs.
    branch = ip;
    branch_pc = pc;
    const u32 slot_pc = pc + 2;
    const Sh4Instruction& slot = fetch(ctx, mem, slot_pc, count, trace, window);
    ++count;
    ++ctx.cycles;

    // Operands are taken before the slot is checked and run; a call sets PR first.
    const u32 displaced = pc + static_cast<u32>(branch->imm) * 2 + 4;
    branch_target = 0;
    branch_taken = true;
    switch (branch->op) {
        case op::bf_s:
            branch_taken = ctx.t == 0;
            branch_target = displaced;
            break;
        case op::bt_s:
            branch_taken = ctx.t != 0;
            branch_target = displaced;
            break;
        case op::bra:
            branch_target = displaced;
            break;
        case op::braf:
            branch_target = ctx.r[branch->m] + pc + 4;
            break;
        case op::jmp:
            branch_target = ctx.r[branch->m];
            break;
        case op::bsr:
            branch_target = displaced;
            ctx.pr = pc + 4;
            break;
        case op::bsrf:
            branch_target = ctx.r[branch->m] + pc + 4;
            ctx.pr = pc + 4;
            break;
        case op::jsr:
            branch_target = ctx.r[branch->m];
            ctx.pr = pc + 4;
            break;
        case op::rts:
            branch_target = ctx.pr;
            break;
        default:
            break;
    }
    if (detail::delay_slot(slot.op) || is_bt_or_bf(slot.op)) [[unlikely]]
        unimplemented_instruction(ctx, slot.raw, slot_pc);
    if (slot.op == op::trapa) [[unlikely]] {
        // The PC a TRAPA's handler returns with stays in force.
        execute_slot(ctx, mem, slot_pc, slot);
        goto slot_ran;
    }
    // The slot runs through the same handlers as any instruction: a bound of 0 sends its step
    // to top, which comes back to slot_done.
    ip = &slot;
    n = slot.n;
    m = slot.m;
    pc = slot_pc;
    bound = 0;
    in_slot = true;
    KORVID_DISPATCH;
}

slot_done:
    // The slot's step moved the PC on; only SLEEP's own PC (the same) is kept.
    if (ip->op != op::sleep) ctx.pc = branch_pc;
slot_ran : {
    pc = branch_pc;
    const Sh4Op kind = branch->op;
    u32 target = branch_target;
    bool may_go_native = false;
    switch (kind) {
        case op::bf_s:
        case op::bt_s:
            if (!branch_taken) {
                ctx.pc = pc + 4;
                goto top;
            }
            break;
        case op::braf:
        case op::jmp:
            may_go_native = true;
            break;
        case op::bsr:
        case op::bsrf:
        case op::jsr:
            if (native_allowed(limits, target)) {
                if (EntryFn fn = find_entry(target, &mem)) {
                    ++st.native_calls;
                    ctx.pc = pc;
                    if (run_native(s, fn)) {
                        ctx.pc = pc + 4;
                        budget(ctx, mem);
                    }
                    goto top;
                }
            }
            ctx.pc = target;
            goto top;
        case op::rts:
            trace_return(ctx, mem, pc);
            if (target == stop) return interpret_reached_stop;
            ctx.pc = target;
            budget(ctx, mem);
            goto top;
        case op::rte:
            ctx.pc = pc;
            if (guest_rte(ctx, mem)) return interpret_rte_ended;
            target = ctx.pc;
            may_go_native = true;
            break;
        default:
            break;
    }

    // Jump.
    if (target == stop && kind != op::rte) return interpret_reached_stop;
    if (may_go_native && native_allowed(limits, target)) {
        if (EntryFn fn = find_entry(target, &mem)) {
            ++st.native_calls;
            ctx.pc = target;
            if (run_native(s, fn)) {
                if (ctx.pr == stop) return interpret_reached_stop;
                ctx.pc = ctx.pr;
                budget(ctx, mem);
            }
            goto top;
        }
    }
    ctx.pc = target;
    if (target <= pc) budget(ctx, mem);
    goto top;
}

#undef KORVID_NEXT
#undef KORVID_OP
#undef KORVID_FETCH_AND_DISPATCH
#undef KORVID_DISPATCH
#undef addr
#undef i
}

}  // namespace korvid::sh4
