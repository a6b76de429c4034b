// The host floating-point environment of the calling thread, behind one small layer so the
// rest of the runtime names no processor registers.
#pragma once

#include <cfenv>

namespace korvid::host_fpu {

struct FlushModes {
    bool flush_to_zero;       // denormal results become zero (SSE MXCSR.FTZ)
    bool denormals_are_zero;  // denormal inputs read as zero (SSE MXCSR.DAZ)
};

// Round toward zero when true, to nearest otherwise, for x87 and SSE arithmetic alike.
void set_round_toward_zero(bool on);
bool round_toward_zero();

// Sets or clears both flush bits together; every other control and status bit stays.
void set_flush_denormals(bool on);
FlushModes flush_modes();

// For its lifetime the thread rounds to nearest and keeps denormals, then returns to the modes
// it had. The game thread keeps the guest's FPSCR modes for translated code and the interpreter;
// every call from it into host code (the System's hooks, the window host, the renderer and the
// Vulkan driver, audio output, the framework, a port's hooks, number formatting) runs inside one
// of these, or its arithmetic would differ from what C++ and its constant folding assume.
class NearestRounding {
public:
    NearestRounding() {
        std::fegetenv(&saved_);
        set_round_toward_zero(false);
        set_flush_denormals(false);
    }
    ~NearestRounding() { std::fesetenv(&saved_); }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

private:
    std::fenv_t saved_;
};

}  // namespace korvid::host_fpu
