// The host floating-point environment of the calling thread, behind one small layer so the
// rest of the runtime names no processor registers.
#pragma once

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

}  // namespace korvid::host_fpu
