// SH-4 interpreter for guest code the translator did not reach.
#pragma once

#include <cstdint>

#include "guest/runtime/context.h"
#include "guest/runtime/memory.h"
#include "guest/sh4/decoder.h"

namespace korvid::sh4 {

// Which calls and jumps may be handed to translated code, and when to stop.
struct InterpretLimits {
    bool call_all = false;        // any target may run as translated code
    std::uint32_t native_lo = 0;  // otherwise only targets in [native_lo, native_hi)
    std::uint32_t native_hi = 0;
    bool catch_nonlocal = false;         // continue at a NonLocalReturn leaving translated code
    std::uint64_t max_instructions = 0;  // stop after this many counted instructions; 0: none
};

// Counters that only ever grow; owned by the caller. The instruction count reaches the record
// when the interpret call ends, by return or by exception.
struct InterpretStats {
    std::uint64_t calls = 0;         // interpret calls
    std::uint64_t instructions = 0;  // instructions fetched, delay slots included
    std::uint64_t native_calls = 0;  // calls and jumps handed to translated code
};

// What one interpret call hands to its fetch and execute steps.
struct InterpretState {
    GuestContext& ctx;
    Memory& mem;
    const InterpretLimits& limits;
    InterpretStats& stats;
    std::uint32_t stop;
};

// Results of interpret.
inline constexpr int interpret_reached_stop = 0;  // control transferred to the stop address
inline constexpr int interpret_rte_ended = 1;     // an RTE ended an engine-delivered handler
inline constexpr int interpret_limit = 2;         // max_instructions reached; pc is the next one

// Runs from ctx.pc until the stop address, an engine-handler RTE or the instruction limit.
// Errors, the hooks' exceptions and (unless caught by the limits) NonLocalReturn propagate.
int interpret(GuestContext& ctx, Memory& mem, std::uint32_t stop, const InterpretLimits& limits,
              InterpretStats* stats);

// Reads and decodes the opcode at address, tracing it when the trace limit allows.
void fetch_instruction(InterpretState& state, Sh4Instruction& out, std::uint32_t address);

// Performs one instruction that is not a branch.
void execute_instruction(InterpretState& state, std::uint32_t address, const Sh4Instruction& insn);

// Instructions to trace per interpret call, from KORVID_DEVINTERP_TRACE (read once); 0 when unset.
std::uint64_t devinterp_trace_limit();

}  // namespace korvid::sh4
