/* A boot file that polls the controller on port A through Maple DMA and sends a block to the
   TA FIFO once A is held, so a run shows the scripted presses by its stop. */
#define REG(a) (*(volatile unsigned int*)(a))
#define MDSTAR 0xA05F6C04u /* descriptor list address */
#define MDEN 0xA05F6C14u   /* DMA enable */
#define MDST 0xA05F6C18u   /* start; reads 1 while busy */
#define MMSEL 0xA05F6CE8u  /* bit 0 set: no byte swap */
#define TA_FIFO 0xB0000000u
#define BUTTON_A 0x0004u

static unsigned int descriptor[8] __attribute__((aligned(32)));
static unsigned int reply[16] __attribute__((aligned(32)));

void _start(void) __attribute__((section(".text.start"), noreturn));

void _start(void) {
    volatile unsigned int* d = descriptor;
    volatile unsigned int* r = reply;
    REG(MMSEL) = 1;
    for (;;) {
        d[0] = 0x80000000u | 1u;                        /* last entry, port A, one word */
        d[1] = (unsigned int)reply & 0x1FFFFFFFu;       /* reply address */
        d[2] = 9u | (0x20u << 8) | (1u << 24);          /* get condition of the main unit */
        d[3] = 0x01000000u;                             /* controller function */
        REG(MDSTAR) = (unsigned int)descriptor & 0x1FFFFFFFu;
        REG(MDEN) = 1;
        REG(MDST) = 1;
        while (REG(MDST) & 1) {
        }
        if (!(r[2] & BUTTON_A)) {
            volatile unsigned int* fifo = (volatile unsigned int*)TA_FIFO;
            for (int i = 0; i < 8; ++i) fifo[i] = 0;
        }
    }
}
