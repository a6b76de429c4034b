/* A boot file whose DMA controller channel 1 writes one long 16 million times to a start
   register: channel 0's CHCR while channel 0's count is 0 (DMA_TARGET 0), the channel-2 start
   SB_C2DST (1) or G2 channel 0's start (2). Once channel 1 has ended the program marks it in
   RAM and spins, so only a limit of the run ends it. */
#define REG(a) (*(volatile unsigned int*)(a))
#define SAR(n) (0xFFA00000u + 0x10u * (n))
#define DAR(n) (0xFFA00004u + 0x10u * (n))
#define DMATCR(n) (0xFFA00008u + 0x10u * (n))
#define CHCR(n) (0xFFA0000Cu + 0x10u * (n))
#define DMAOR 0xFFA00040u
#define SB_C2DSTAT 0xA05F6800u /* channel-2 destination */
#define SB_C2DLEN 0xA05F6804u  /* channel-2 length */
#define SB_C2DST 0xA05F6808u   /* channel-2 start */
#define G2_STAG0 0xA05F7800u   /* G2 channel 0: G2-side address */
#define G2_STAR0 0xA05F7804u   /* system-side address */
#define G2_LEN0 0xA05F7808u
#define G2_DIR0 0xA05F780Cu
#define G2_EN0 0xA05F7814u
#define G2_ST0 0xA05F7818u

#define VALUE 0x8C100000u /* the long channel 1 writes */
#define DONE 0x8C100004u  /* 1 once channel 1 has ended */
#define DATA 0x8C200000u

#define CHCR_TE 2u
#define FIXED_LONGS 0x0431u /* DE, 4-byte units, auto request, both addresses fixed */
#define FIXED_BYTES 0x0411u /* DE, byte units, auto request, both addresses fixed */

void _start(void) __attribute__((section(".text.start"), noreturn));

void _start(void) {
    unsigned int target;
    REG(DONE) = 0;
    REG(DMAOR) = 0x8201u;
#if DMA_TARGET == 0
    REG(SAR(0)) = DATA;
    REG(DAR(0)) = DATA + 0x100u;
    REG(DMATCR(0)) = 0; /* 16 million units */
    REG(VALUE) = FIXED_BYTES;
    target = CHCR(0);
#elif DMA_TARGET == 1
    REG(SAR(2)) = DATA;
    REG(SB_C2DSTAT) = 0x11000000u; /* texture memory */
    REG(SB_C2DLEN) = 0x00100000u;
    REG(VALUE) = 1;
    target = SB_C2DST;
#else
    REG(G2_STAR0) = DATA & 0x1FFFFFFFu;
    REG(G2_STAG0) = 0x00800000u; /* sound memory */
    REG(G2_LEN0) = 0x00080000u;
    REG(G2_DIR0) = 0;
    REG(G2_EN0) = 1;
    REG(VALUE) = 1;
    target = G2_ST0;
#endif
    REG(SAR(1)) = VALUE;
    REG(DAR(1)) = target;
    REG(DMATCR(1)) = 0; /* 16 million units */
    REG(CHCR(1)) = FIXED_LONGS;
    while (!(REG(CHCR(1)) & CHCR_TE)) {
    }
    REG(DONE) = 1;
    for (;;) {
    }
}
