#pragma once

// One console for every test of a program that only needs a System to hand on. Building it
// sets the guest's floating-point modes on this thread; the tests' own arithmetic is put back
// to the host's defaults.

#include "console/core/system.h"
#include "guest/runtime/host_fpu.h"

namespace korvid::test {

inline System& test_system() {
    static System& system = []() -> System& {
        static System s;
        host_fpu::set_round_toward_zero(false);
        host_fpu::set_flush_denormals(false);
        return s;
    }();
    return system;
}

}  // namespace korvid::test
