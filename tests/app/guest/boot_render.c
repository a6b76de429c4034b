/* A boot file that sends the same display list of 65 blocks to the TA FIFO and starts a render
   of it over and over, so that a run shows what the display-list capture writes. */
#define REG(a) (*(volatile unsigned int*)(a))
#define STARTRENDER 0xA05F8014u  /* any write starts a render */
#define TA_LIST_INIT 0xA05F8144u /* bit 31 starts new lists */
#define TA_FIFO 0xB0000000u
#define BLOCKS 65u

void _start(void) __attribute__((section(".text.start"), noreturn));

void _start(void) {
    for (;;) {
        REG(TA_LIST_INIT) = 0x80000000u;
        for (unsigned int b = 0; b < BLOCKS; ++b) {
            volatile unsigned int* fifo = (volatile unsigned int*)TA_FIFO;
            /* Parameter type 0 (end of list) in the first word keeps the tracker idle. */
            for (unsigned int i = 0; i < 8; ++i) fifo[i] = (b << 8) | i;
        }
        REG(STARTRENDER) = 1;
        for (volatile unsigned int spin = 0; spin < 20000u; ++spin) {
        }
    }
}
