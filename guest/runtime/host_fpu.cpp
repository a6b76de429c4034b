/*
 * Controls the calling thread's rounding through <cfenv> and its denormal handling through two
 * MXCSR bits. Without SSE, the flush setter does nothing and flush_modes reports both modes off.
 */
#include "guest/runtime/host_fpu.h"

#include <cfenv>

#if defined(__SSE__) || defined(_M_X64) || defined(_M_AMD64)
#include <xmmintrin.h>
#define KORVID_HOST_SSE 1
#endif

namespace korvid::host_fpu {

namespace {
#ifdef KORVID_HOST_SSE
constexpr unsigned mxcsr_ftz = 1u << 15;  // MXCSR.FTZ: flush denormal results to zero
constexpr unsigned mxcsr_daz = 1u << 6;   // MXCSR.DAZ: read denormal inputs as zero
#endif
}  // namespace

void set_round_toward_zero(bool on) {
    std::fesetround(on ? FE_TOWARDZERO : FE_TONEAREST);
}

bool round_toward_zero() {
    return std::fegetround() == FE_TOWARDZERO;
}

void set_flush_denormals(bool on) {
#ifdef KORVID_HOST_SSE
    // Clearing both bits first lets one read-modify-write serve on and off while keeping the other
    // MXCSR bits.
    unsigned csr = _mm_getcsr() & ~(mxcsr_ftz | mxcsr_daz);
    if (on) csr |= mxcsr_ftz | mxcsr_daz;
    _mm_setcsr(csr);
#else
    (void)on;
#endif
}

FlushModes flush_modes() {
#ifdef KORVID_HOST_SSE
    unsigned csr = _mm_getcsr();
    return {(csr & mxcsr_ftz) != 0, (csr & mxcsr_daz) != 0};
#else
    return {false, false};
#endif
}

}  // namespace korvid::host_fpu
