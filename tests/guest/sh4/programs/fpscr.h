/* Puts FPSCR into the state a host build computes in: round to nearest, denormals kept. The
   compiler's own mode switches keep PR and SZ; only RM and DN are set here. */
#ifndef KORVID_TESTS_SH4_FPSCR_H
#define KORVID_TESTS_SH4_FPSCR_H

#if defined(__sh__)
static inline void program_set_fpscr_nearest(void) {
    unsigned long v;
    __asm__ volatile("sts fpscr,%0" : "=r"(v));
    v &= ~0x00040003ul;
    __asm__ volatile("lds %0,fpscr" : : "r"(v));
}
#else
static inline void program_set_fpscr_nearest(void) {}
#endif

#endif
