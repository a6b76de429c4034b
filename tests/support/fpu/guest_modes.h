// The game thread's floating-point modes for tests of host code called from it: round toward
// zero with denormals flushed, as the boot's FPSCR sets them.
#pragma once

#include "guest/runtime/host_fpu.h"

namespace korvid::test {

// The thread runs under the guest's modes while one of these lives, under the host's after.
struct GuestModes {
    GuestModes() {
        host_fpu::set_round_toward_zero(true);
        host_fpu::set_flush_denormals(true);
    }
    ~GuestModes() {
        host_fpu::set_round_toward_zero(false);
        host_fpu::set_flush_denormals(false);
    }
    GuestModes(const GuestModes&) = delete;
    GuestModes& operator=(const GuestModes&) = delete;
};

// The thread rounds to nearest and keeps denormals.
inline bool host_modes() {
    const host_fpu::FlushModes flush = host_fpu::flush_modes();
    return !host_fpu::round_toward_zero() && !flush.flush_to_zero && !flush.denormals_are_zero;
}

// The thread rounds toward zero and flushes denormals.
inline bool guest_modes() {
    const host_fpu::FlushModes flush = host_fpu::flush_modes();
    return host_fpu::round_toward_zero() && flush.flush_to_zero && flush.denormals_are_zero;
}

}  // namespace korvid::test
