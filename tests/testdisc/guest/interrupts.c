// Interrupt set-up as a game does it, then the VBlank fields and the TMU0 underflows.
#include "testdisc.h"

static void test_vblank(void) {
    unsigned in0 = irq.vblank_in;
    unsigned out0 = irq.vblank_out;
    int ok = wait_count(&irq.vblank_in, in0 + 3);
    check(ok, "vblank-in interrupts arrive");
    // Three vblank-ins enclose only two vblank-outs for certain; the third may still be due.
    check(irq.vblank_out >= out0 + 2, "vblank-out interrupts arrive");
    // The handler stamps only the first four vblank-ins, so entries 1 and 2 belong to this wait
    // only if counting began at zero. TMU2 counts down, hence earlier minus later.
    if (ok && in0 == 0) {
        check_range("vblank field period in TMU counts", irq.vblank_stamp[1] - irq.vblank_stamp[2],
                    FIELD_COUNTS - FIELD_COUNTS / 100, FIELD_COUNTS + FIELD_COUNTS / 100);
    }
    unsigned status = REG32(PVR_SPG_STATUS);
    check((status & 0x3FF) < 263, "spg status line in range");
}

static void test_tmu0(void) {
    // Clears only channel 0's start bit, as TMU2 must keep running for the timing.
    REG8(TMU_TSTR) = REG8(TMU_TSTR) & ~1;
    REG32(TMU_TCOR0) = 999;
    REG32(TMU_TCNT0) = 999;
    REG16(TMU_TCR0) = 0x0020;  // peripheral clock / 4, underflow interrupt on
    REG16(INTC_IPRA) = (REG16(INTC_IPRA) & 0x0FFF) | 0x8000;
    unsigned count0 = irq.tmu0;
    unsigned start = tmu2_now();
    REG8(TMU_TSTR) = REG8(TMU_TSTR) | 1;
    int ok = wait_count(&irq.tmu0, count0 + 3);
    unsigned elapsed = start - tmu2_now();
    REG8(TMU_TSTR) = REG8(TMU_TSTR) & ~1;
    check(ok, "tmu0 underflow interrupts arrive");
    // Each period is TCOR0 + 1 = 1000 counts at TMU2's own rate, so three take 3000.
    check_range("tmu0 three periods in TMU2 counts", elapsed, 3000 - 30, 3000 + 60);
    check(REG32(TMU_TCNT0) <= 999, "tmu0 reloads from TCOR0");
    check((REG16(TMU_TCR0) & 0x100) == 0, "tmu0 handler cleared UNF");
    REG16(TMU_TCR0) = 0;
}

void test_interrupts(void) {
    test_vblank();
    test_tmu0();
    // Holds the latest unexpected code, or zero if none came.
    check_eq("no unexpected interrupt code", irq.unexpected_code, 0);
}
