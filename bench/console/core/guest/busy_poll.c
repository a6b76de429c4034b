/* A guest that waits for every field by reading SPG_STATUS in a loop, as a game that does not
   sleep does, and reports each field on the serial port, reading the transmitter's status before
   every byte. In: r4 the number of fields to wait for. Returns the number of bytes sent. The
   display runs at 60 Hz: 525 lines of 858 pixel clocks at 27 MHz, no interlace. */
#define REG32(a) (*(volatile unsigned int*)(a))
#define REG16(a) (*(volatile unsigned short*)(a))
#define REG8(a) (*(volatile unsigned char*)(a))
#define SPG_CONTROL 0xA05F80D0u
#define SPG_LOAD 0xA05F80D8u
#define SPG_VBLANK 0xA05F80DCu
#define SPG_STATUS 0xA05F810Cu
#define SCFTDR2 0xFFE8000Cu
#define SCFSR2 0xFFE80010u
#define STATUS_VSYNC (1u << 13)
#define SCFSR2_TDFE 0x20u

unsigned _start(unsigned fields) __attribute__((section(".text.start")));

static unsigned put(char c) {
    while (!(REG16(SCFSR2) & SCFSR2_TDFE)) {
    }
    REG8(SCFTDR2) = (unsigned char)c;
    return 1;
}

unsigned _start(unsigned fields) {
    static const char digits[] = "0123456789abcdef";
    REG32(SPG_CONTROL) = 0x00000100u;
    REG32(SPG_LOAD) = 0x020C0359u;
    REG32(SPG_VBLANK) = 0x00280208u;
    unsigned sent = 0;
    for (unsigned field = 0; field < fields; ++field) {
        while (REG32(SPG_STATUS) & STATUS_VSYNC) {
        }
        while (!(REG32(SPG_STATUS) & STATUS_VSYNC)) {
        }
        for (const char* p = "field "; *p; ++p) sent += put(*p);
        for (int shift = 12; shift >= 0; shift -= 4) sent += put(digits[(field >> shift) & 15]);
        sent += put('\n');
    }
    return sent;
}
