// Hand-written translated functions that chain computed jumps and non-local returns, with a
// probe of how deep the host stack gets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stack_chain {

// Jump chain: r0 counts the hops left; each hop jumps to the other function through call_guest,
// alternating between its start (entry path) and an inner label (resume path).
constexpr uint32_t hop_a = 0x0C710000;
constexpr uint32_t hop_b = 0x0C710100;
constexpr uint32_t hop_inner = 0x10;  // offset of the inner label in both

// Return chain: r0 counts iterations, r3 holds the pr to finish with; every iteration ends
// either in a non-local return or a return from resumed code to a changed pr.
constexpr uint32_t unwinder = 0x0C710200;

// A chain that grows the stack past this is stopped and reported.
constexpr size_t depth_limit = 256 * 1024;

struct Probe {
    uintptr_t base = 0;
    uintptr_t lowest = 0;
    uint64_t hops = 0;
    bool overflowed = false;
    size_t depth() const { return base - lowest; }
};
extern Probe probe;

void reset_probe();

}  // namespace stack_chain
