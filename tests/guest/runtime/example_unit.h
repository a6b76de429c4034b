// The port hooks the example translation unit is bound to, as a game's port module provides
// them, and the guest addresses of the example program.
#pragma once

#include <cstdint>

#include "guest/translated.h"

// Pre-hook of the function at 0x0C0100A0: true when it did the function's work.
bool example_replace_hook(korvid::sh4::GuestContext& ctx, korvid::Memory& mem);
// Post-hook of the function at 0x0C0100C0.
void example_observe_hook(korvid::sh4::GuestContext& ctx, korvid::Memory& mem);

namespace example {
constexpr uint32_t main_start = 0x0C010000;
constexpr uint32_t main_overlay_literal = 0x0C010030;  // the overlay address main calls
constexpr uint32_t child_continuation_literal = 0x0C010078;
constexpr uint32_t child_continuation = 0x0C010070;
constexpr uint32_t replaced_start = 0x0C0100A0;
constexpr uint32_t observed_start = 0x0C0100C0;
constexpr uint32_t overlay_start = 0x0C020000;
// The two overlay variants: mov #1,r0 / rts / nop and mov #2,r0 / rts / nop.
constexpr uint16_t overlay_one[] = {0xE001, 0x000B, 0x0009};
constexpr uint16_t overlay_two[] = {0xE002, 0x000B, 0x0009};
}  // namespace example
