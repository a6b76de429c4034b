// A frame's display lists: the opaque list through the store queues, the translucent list by
// channel-2 DMA, then STARTRENDER and the render-done interrupt.
#include "testdisc.h"

#define ISP_BASE 0x00001000u
#define OPB_INIT 0x00200000u
#define BLOCKS_PER_LIST 5u

// Polygon header (packed colour, Gouraud), three vertices and the end of list; float
// coordinates written as their bit patterns.
static void build_list(unsigned* w, unsigned list_type, unsigned colour) {
    static const unsigned xy[3][2] = {
        {0x42C80000u, 0x43960000u},  // (100, 300)
        {0x43480000u, 0x42C80000u},  // (200, 100)
        {0x43960000u, 0x43960000u},  // (300, 300)
    };
    for (unsigned i = 0; i < BLOCKS_PER_LIST * 8; ++i) w[i] = 0;
    w[0] = 0x80000000u | (list_type << 24) | 0x00800000u | 0x2;  // polygon, group, Gouraud
    w[1] = 0x80000000u;                                          // ISP: depth greater
    w[2] = 0x20800440u;                                          // TSP: blend one/zero
    for (unsigned v = 0; v < 3; ++v) {
        unsigned* vert = w + 8 * (v + 1);
        vert[0] = v == 2 ? 0xF0000000u : 0xE0000000u;  // vertex, end of strip on the last
        vert[1] = xy[v][0];
        vert[2] = xy[v][1];
        vert[3] = 0x3F800000u;  // 1/z = 1.0
        vert[6] = colour;
    }
    // Block 4 stays zero: the end-of-list parameter.
}

// Store queues to a TA-side target (the FIFO or the direct texture path, area 4): the queue
// address carries the target's low 26 bits, QACR0 and QACR1 its area.
void sq_send(unsigned target, const unsigned* w, unsigned blocks) {
    REG32(CCN_QACR0) = (target >> 24) & 0x1C;
    REG32(CCN_QACR1) = (target >> 24) & 0x1C;
    for (unsigned b = 0; b < blocks; ++b) {
        unsigned queue = STORE_QUEUES | ((target + 32 * b) & 0x03FFFFE0);
        volatile unsigned* sq = (volatile unsigned*)queue;
        for (unsigned i = 0; i < 8; ++i) sq[i] = w[8 * b + i];
        __asm__ volatile("pref @%0" : : "r"(queue) : "memory");
    }
}

static unsigned dma_list[BLOCKS_PER_LIST * 8] __attribute__((aligned(32)));

// Channel-2 DMA of whole blocks to the TA FIFO or, with bit 24 of the target, to texture memory.
void dma_send(unsigned target, const unsigned* w, unsigned blocks) {
    cache_writeback(w, blocks * 32);
    REG32(DMAC_DMAOR) = 0x8201;
    REG32(DMAC_SAR2) = (unsigned)w;
    REG32(DMAC_DMATCR2) = blocks;
    REG32(DMAC_CHCR2) = 0x12C1;  // source increments, 32-byte units, external request
    REG32(SB_C2DSTAT) = target;
    REG32(SB_C2DLEN) = blocks * 32;
    REG32(SB_C2DST) = 1;
}

static void setup_ta(void) {
    REG32(PVR_SOFTRESET) = 1;
    REG32(PVR_SOFTRESET) = 0;
    REG32(PVR_TA_OL_BASE) = 0x00100000u;
    REG32(PVR_TA_ISP_BASE) = ISP_BASE;
    REG32(PVR_TA_OL_LIMIT) = 0x00200000u;
    REG32(PVR_TA_ISP_LIMIT) = 0x00100000u;
    REG32(PVR_TA_NEXT_OPB_INIT) = OPB_INIT;
    REG32(PVR_TA_GLOB_TILE_CLIP) = (14u << 16) | 19u;  // 640 x 480
    REG32(PVR_TA_ALLOC_CTRL) = 0x00100002u;            // opaque lists only, 8-word blocks
    REG32(PVR_TA_LIST_INIT) = 0x80000000u;
    (void)REG32(PVR_TA_LIST_INIT);
}

void test_ta(void) {
    check_eq("pvr id", REG32(PVR_ID), 0x17FD11DB);
    setup_ta();
    check_eq("ta list init sets TA_ITP_CURRENT", REG32(PVR_TA_ITP_CURRENT), ISP_BASE);
    check_eq("ta list init sets TA_NEXT_OPB", REG32(PVR_TA_NEXT_OPB), OPB_INIT);

    static unsigned opaque[BLOCKS_PER_LIST * 8];
    build_list(opaque, 0, 0xFF20A040u);
    sq_send(TA_FIFO, opaque, BLOCKS_PER_LIST);
    check(wait_count(&irq.opaque_end, 1), "ta opaque list by store queues ends with its interrupt");
    check_eq("ta store-queue blocks counted", REG32(PVR_TA_ITP_CURRENT) - ISP_BASE,
             BLOCKS_PER_LIST * 32);

    build_list(dma_list, 2, 0x8040A0FFu);
    dma_send(TA_FIFO, dma_list, BLOCKS_PER_LIST);
    check(wait_count(&irq.ch2_end, 1), "ch2 dma end interrupt");
    check(wait_count(&irq.translucent_end, 1),
          "ta translucent list by dma ends with its interrupt");
    check(REG32(DMAC_CHCR2) & 2, "ch2 dma sets TE");
    check_eq("ch2 dma clears DMATCR2", REG32(DMAC_DMATCR2), 0);
    check_eq("ch2 dma clears SB_C2DLEN", REG32(SB_C2DLEN), 0);
    check_eq("ta dma blocks counted", REG32(PVR_TA_ITP_CURRENT) - ISP_BASE,
             2 * BLOCKS_PER_LIST * 32);
    REG32(DMAC_CHCR2) = 0;  // clear TE for the next transfer

    REG32(PVR_PARAM_BASE) = 0;
    REG32(PVR_REGION_BASE) = 0x00300000u;
    REG32(PVR_FB_W_SOF1) = 0x00600000u;
    REG32(PVR_FB_W_CTRL) = 0x00000001u;  // RGB565
    REG32(PVR_FB_W_LINESTRIDE) = 640 * 2 / 8;
    REG32(PVR_ISP_BACKGND_D) = 0x3727C5ACu;  // 0.00001
    REG32(PVR_ISP_BACKGND_T) = 0x01000000u;
    unsigned start = tmu2_now();
    REG32(PVR_STARTRENDER) = 0xFFFFFFFFu;
    check(wait_count(&irq.render_done, 1), "render done interrupt");
    check_range("render time in TMU counts", start - tmu2_now(), 10000, 20000);
    check_eq("one render done", irq.render_done, 1);
}
