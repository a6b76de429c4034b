// Serial output through the SCIF's transmit FIFO, and the PASS/FAIL lines of the checks.
#include "testdisc.h"

unsigned failures;

void serial_init(void) {
    REG16(SCIF_SCSCR2) = 0;
    REG16(SCIF_SCFCR2) = 0x06;  // reset both FIFOs
    REG16(SCIF_SCSMR2) = 0;     // 8N1, peripheral clock
    REG8(SCIF_SCBRR2) = 1;
    REG16(SCIF_SCFCR2) = 0;
    REG16(SCIF_SCSCR2) = 0x20;  // transmitter on
}

static void put_char(char c) {
    // Wait for room in the FIFO (TDFE), send, then clear TDFE and TEND.
    while ((REG16(SCIF_SCFSR2) & 0x20) == 0) {
    }
    REG8(SCIF_SCFTDR2) = (unsigned char)c;
    REG16(SCIF_SCFSR2) = REG16(SCIF_SCFSR2) & ~0x60;
}

void put_str(const char* s) {
    while (*s) put_char(*s++);
}

void put_hex(unsigned v) {
    static const char digits[] = "0123456789abcdef";
    put_str("0x");
    for (int shift = 28; shift >= 0; shift -= 4) put_char(digits[(v >> shift) & 0xF]);
}

void put_dec(unsigned v) {
    char text[11];
    int n = 0;
    do {
        text[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) put_char(text[--n]);
}

unsigned check(int ok, const char* name) {
    put_str(ok ? "PASS " : "FAIL ");
    put_str(name);
    put_str("\n");
    if (!ok) ++failures;
    return ok ? 1 : 0;
}

unsigned check_eq(const char* name, unsigned got, unsigned want) {
    if (got == want) return check(1, name);
    put_str("FAIL ");
    put_str(name);
    put_str(": got ");
    put_hex(got);
    put_str(", expected ");
    put_hex(want);
    put_str("\n");
    ++failures;
    return 0;
}

unsigned check_range(const char* name, unsigned got, unsigned lo, unsigned hi) {
    if (got >= lo && got <= hi) return check(1, name);
    put_str("FAIL ");
    put_str(name);
    put_str(": got ");
    put_dec(got);
    put_str(", expected ");
    put_dec(lo);
    put_str(" to ");
    put_dec(hi);
    put_str("\n");
    ++failures;
    return 0;
}
