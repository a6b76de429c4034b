// The C side of the exception and interrupt vectors: counts what arrives and acknowledges it.
#include "testdisc.h"

volatile struct irq_counts irq;

static void holly_interrupt(void) {
    unsigned pending = REG32(HOLLY_ISTNRM) & REG32(HOLLY_IML6NRM) & 0x3FFFFFFFu;
    if (pending == 0) {
        // An external or error source: mask everything so the line cannot stay asserted.
        REG32(HOLLY_IML6NRM) = 0;
        REG32(HOLLY_IML6EXT) = 0;
        REG32(HOLLY_IML6ERR) = 0;
        ++irq.unexpected;
        irq.unexpected_code = 0x320;
        return;
    }
    unsigned ack = pending;
    if (pending & IRQ_VBLANK_IN) {
        unsigned n = irq.vblank_in++;
        if (n < 4) irq.vblank_stamp[n] = tmu2_now();
    }
    if (pending & IRQ_VBLANK_OUT) ++irq.vblank_out;
    if (pending & IRQ_RENDER_TSP) {
        ++irq.render_done;
        ack |= IRQ_RENDER_VIDEO | IRQ_RENDER_ISP;
    }
    if (pending & IRQ_OPAQUE_END) ++irq.opaque_end;
    if (pending & IRQ_OPAQUE_MODVOL_END) ++irq.opaque_modvol_end;
    if (pending & IRQ_TRANSLUCENT_END) ++irq.translucent_end;
    if (pending & IRQ_PUNCH_THROUGH_END) ++irq.punch_through_end;
    if (pending & IRQ_MAPLE_END) ++irq.maple_end;
    if (pending & IRQ_CH2_END) ++irq.ch2_end;
    REG32(HOLLY_ISTNRM) = ack;
}

void irq_dispatch(void) {
    unsigned code = REG32(CCN_INTEVT);
    if (code == 0x320) {
        holly_interrupt();
    } else if (code == 0x400) {
        // TMU0 underflow: clear UNF, keep the interrupt enabled.
        REG16(TMU_TCR0) = 0x0020;
        ++irq.tmu0;
    } else {
        ++irq.unexpected;
        irq.unexpected_code = code;
        // Nothing else is unmasked on purpose; shut every source the program opened.
        REG16(INTC_IPRA) = 0;
        REG32(HOLLY_IML6NRM) = 0;
        REG32(HOLLY_IML4NRM) = 0;
        REG32(HOLLY_IML2NRM) = 0;
    }
}

void exception_dispatch(void) {
    put_str("FAIL unexpected exception ");
    put_hex(REG32(CCN_EXPEVT));
    put_str("\n");
    ++failures;
}
