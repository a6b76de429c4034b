// The test disc's boot program: checks the console step by step as a game would, starts its
// sound driver, plays a few seconds of a moving scene that answers the controller, and prints
// one PASS or FAIL line per check on the serial port, then returns to its caller.
#include "testdisc.h"

static void start_timers(void) {
    // TMU2 runs free at a count every 16 cycles for the program's timing.
    REG8(TMU_TSTR) = 0;
    REG16(TMU_TCR2) = 0;
    REG32(TMU_TCOR2) = 0xFFFFFFFFu;
    REG32(TMU_TCNT2) = 0xFFFFFFFFu;
    REG8(TMU_TSTR) = 4;
}

static void enable_interrupts(void) {
    set_vbr((unsigned)vbr_base);
    REG32(HOLLY_ISTNRM) = 0xFFFFFFFFu;
    REG32(HOLLY_ISTERR) = 0xFFFFFFFFu;
    REG32(HOLLY_IML2NRM) = 0;
    REG32(HOLLY_IML2EXT) = 0;
    REG32(HOLLY_IML2ERR) = 0;
    REG32(HOLLY_IML4NRM) = 0;
    REG32(HOLLY_IML4EXT) = 0;
    REG32(HOLLY_IML4ERR) = 0;
    REG32(HOLLY_IML6EXT) = 0;
    REG32(HOLLY_IML6ERR) = 0;
    REG32(HOLLY_IML6NRM) = IRQ_VBLANK_IN | IRQ_VBLANK_OUT | IRQ_RENDER_TSP | IRQ_OPAQUE_END |
                           IRQ_OPAQUE_MODVOL_END | IRQ_TRANSLUCENT_END | IRQ_PUNCH_THROUGH_END |
                           IRQ_MAPLE_END | IRQ_CH2_END;
    set_imask(0);
}

static void disable_interrupts(unsigned vbr) {
    set_imask(15);
    REG32(HOLLY_IML6NRM) = 0;
    REG16(INTC_IPRA) = 0;
    REG8(TMU_TSTR) = 0;
    set_vbr(vbr);
}

int main(void) {
    unsigned caller_vbr = get_vbr();
    serial_init();
    start_timers();
    test_bios();
    test_gdrom();
    enable_interrupts();
    test_interrupts();
    test_ta();
    test_maple();
    test_card();
    start_sound();
    test_picture();
    run_scene();
    check_sound();
    disable_interrupts(caller_vbr);
    check_eq("no unexpected interrupts at the end", irq.unexpected, 0);
    return (int)failures;
}
