// The registry of translated guest functions and its lookups by guest address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "guest/runtime/context.h"
#include "guest/runtime/memory.h"

namespace korvid::sh4 {

// Runs a guest function from its start until it returns.
using EntryFn = void (*)(GuestContext& ctx, Memory& mem);
// Runs the same guest function from pc; 0 means from the start.
using ResumeFn = void (*)(GuestContext& ctx, Memory& mem, uint32_t pc);

struct TranslatedFunction {
    uint32_t start;         // guest address of the first instruction
    EntryFn entry;          // runs the function from its start
    const uint16_t* guard;  // opcodes memory must hold for this record to apply, or null
    uint32_t guard_count;   // number of guard halfwords
    uint32_t end;           // one past the last instruction, 0 when not recorded
    ResumeFn resume;        // resumes inside the function, or null
};

// Direct-mapped cache of exact starts that have only an unguarded record.
struct EntryCache {
    static constexpr size_t size = 4096;
    struct Slot {
        uint32_t start;
        EntryFn entry;
    };
    Slot slots[size];

    static size_t slot_of(uint32_t pc) { return (pc >> 1) & (size - 1); }
    // The cached entry for pc, or null.
    EntryFn probe(uint32_t pc) const {
        const Slot& s = slots[slot_of(pc)];
        return s.entry && s.start == (pc & physical_mask) ? s.entry : nullptr;
    }
};

// Adds a table of records (start and end stored masked to 29 bits) and clears the entry cache.
void register_translated(const TranslatedFunction* table, size_t count);

// The host function that starts exactly at pc, or null. With a null mem guarded records are
// skipped.
EntryFn find_entry(uint32_t pc, Memory* mem);

// The record whose range holds pc and whose guard, if any, matches memory, or null.
const TranslatedFunction* find_containing(uint32_t pc, Memory& mem);

// One half-open range always run by the interpreter; empty while lo == hi.
void set_interpret_range(uint32_t lo, uint32_t hi);

// Further always-interpreted ranges; pairs whose hi is not above lo are dropped.
void set_interpret_functions(const std::vector<std::pair<uint32_t, uint32_t>>& ranges);

// True when addr (masked to 29 bits here) must run in the interpreter.
bool is_interpreted(uint32_t addr);

// Read-only views for diagnostics and tests.
const std::vector<TranslatedFunction>& translation_registry();
const EntryCache& entry_cache();

}  // namespace korvid::sh4
