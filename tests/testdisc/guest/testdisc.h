// The test disc's boot program: console registers, BIOS calls and the check helpers.
#ifndef TESTDISC_H
#define TESTDISC_H

#define REG32(a) (*(volatile unsigned int*)(a))
#define REG16(a) (*(volatile unsigned short*)(a))
#define REG8(a) (*(volatile unsigned char*)(a))

// SH-4 on-chip registers.
#define CCN_INTEVT 0xFF000028u
#define CCN_EXPEVT 0xFF000024u
#define CCN_QACR0 0xFF000038u
#define CCN_QACR1 0xFF00003Cu
#define INTC_IPRA 0xFFD00004u
#define TMU_TOCR 0xFFD80000u
#define TMU_TSTR 0xFFD80004u
#define TMU_TCOR0 0xFFD80008u
#define TMU_TCNT0 0xFFD8000Cu
#define TMU_TCR0 0xFFD80010u
#define TMU_TCOR2 0xFFD80020u
#define TMU_TCNT2 0xFFD80024u
#define TMU_TCR2 0xFFD80028u
#define DMAC_SAR2 0xFFA00020u
#define DMAC_DAR2 0xFFA00024u
#define DMAC_DMATCR2 0xFFA00028u
#define DMAC_CHCR2 0xFFA0002Cu
#define DMAC_DMAOR 0xFFA00040u
#define SCIF_SCSMR2 0xFFE80000u
#define SCIF_SCBRR2 0xFFE80004u
#define SCIF_SCSCR2 0xFFE80008u
#define SCIF_SCFTDR2 0xFFE8000Cu
#define SCIF_SCFSR2 0xFFE80010u
#define SCIF_SCFCR2 0xFFE80018u

// Holly interrupt controller and system block (uncached P2 addresses).
#define HOLLY_ISTNRM 0xA05F6900u
#define HOLLY_ISTEXT 0xA05F6904u
#define HOLLY_ISTERR 0xA05F6908u
#define HOLLY_IML2NRM 0xA05F6910u
#define HOLLY_IML2EXT 0xA05F6914u
#define HOLLY_IML2ERR 0xA05F6918u
#define HOLLY_IML4NRM 0xA05F6920u
#define HOLLY_IML4EXT 0xA05F6924u
#define HOLLY_IML4ERR 0xA05F6928u
#define HOLLY_IML6NRM 0xA05F6930u
#define HOLLY_IML6EXT 0xA05F6934u
#define HOLLY_IML6ERR 0xA05F6938u
#define SB_C2DSTAT 0xA05F6800u
#define SB_C2DLEN 0xA05F6804u
#define SB_C2DST 0xA05F6808u
#define SB_LMMODE0 0xA05F6884u

// Holly normal interrupt bits.
#define IRQ_RENDER_VIDEO (1u << 0)
#define IRQ_RENDER_ISP (1u << 1)
#define IRQ_RENDER_TSP (1u << 2)
#define IRQ_VBLANK_IN (1u << 3)
#define IRQ_VBLANK_OUT (1u << 4)
#define IRQ_OPAQUE_END (1u << 7)
#define IRQ_OPAQUE_MODVOL_END (1u << 8)
#define IRQ_TRANSLUCENT_END (1u << 9)
#define IRQ_MAPLE_END (1u << 12)
#define IRQ_GDROM_END (1u << 14)
#define IRQ_CH2_END (1u << 19)
#define IRQ_PUNCH_THROUGH_END (1u << 21)

// Maple bus controller.
#define MAPLE_MDSTAR 0xA05F6C04u
#define MAPLE_MDTSEL 0xA05F6C10u
#define MAPLE_MDEN 0xA05F6C14u
#define MAPLE_MDST 0xA05F6C18u
#define MAPLE_MSYS 0xA05F6C80u
#define MAPLE_MDAPRO 0xA05F6C8Cu
#define MAPLE_MMSEL 0xA05F6CE8u

// Maple commands and reply codes, function codes and the addresses of port A's units.
enum {
    MAPLE_DEVINFO = 1,
    MAPLE_ACK = 7,
    MAPLE_DATA = 8,
    MAPLE_GETCOND = 9,
    MAPLE_MEDIAINFO = 10,
    MAPLE_BREAD = 11,
    MAPLE_BWRITE = 12,
    MAPLE_BSYNC = 13
};
#define FN_CONTROLLER 0x01000000u
#define FN_STORAGE 0x02000000u
#define ADDR_A 0x20u
#define ADDR_A_SUB0 0x01u
#define ADDR_A_SUB1 0x02u
#define ADDR_B 0x60u
#define REPLY_WORDS 136

// PowerVR registers and the tile accelerator's FIFO.
#define PVR_REG(off) (0xA05F8000u + (off))
#define PVR_ID PVR_REG(0x000)
#define PVR_SOFTRESET PVR_REG(0x008)
#define PVR_STARTRENDER PVR_REG(0x014)
#define PVR_PARAM_BASE PVR_REG(0x020)
#define PVR_REGION_BASE PVR_REG(0x02C)
#define PVR_FB_R_CTRL PVR_REG(0x044)
#define PVR_FB_W_CTRL PVR_REG(0x048)
#define PVR_FB_W_LINESTRIDE PVR_REG(0x04C)
#define PVR_FB_R_SOF1 PVR_REG(0x050)
#define PVR_FB_R_SIZE PVR_REG(0x05C)
#define PVR_FB_W_SOF1 PVR_REG(0x060)
#define PVR_FB_X_CLIP PVR_REG(0x068)
#define PVR_FB_Y_CLIP PVR_REG(0x06C)
#define PVR_FPU_SHAD_SCALE PVR_REG(0x074)
#define PVR_ISP_BACKGND_D PVR_REG(0x088)
#define PVR_ISP_BACKGND_T PVR_REG(0x08C)
#define PVR_FOG_COL_RAM PVR_REG(0x0B0)
#define PVR_FOG_COL_VERT PVR_REG(0x0B4)
#define PVR_FOG_DENSITY PVR_REG(0x0B8)
#define PVR_SPG_VBLANK_INT PVR_REG(0x0CC)
#define PVR_SPG_CONTROL PVR_REG(0x0D0)
#define PVR_SPG_LOAD PVR_REG(0x0D8)
#define PVR_SPG_VBLANK PVR_REG(0x0DC)
#define PVR_TEXT_CONTROL PVR_REG(0x0E4)
#define PVR_PAL_RAM_CTRL PVR_REG(0x108)
#define PVR_SPG_STATUS PVR_REG(0x10C)
#define PVR_PT_ALPHA_REF PVR_REG(0x11C)
#define PVR_FOG_TABLE PVR_REG(0x200)
#define PVR_PALETTE PVR_REG(0x1000)

// FB_R_CTRL: display on, RGB565, the low bits of each channel filled with ones, 27 MHz clock.
#define FB_R_CTRL_VGA_565 (1u | (1u << 2) | (7u << 4) | (1u << 23))
#define PVR_TA_OL_BASE PVR_REG(0x124)
#define PVR_TA_ISP_BASE PVR_REG(0x128)
#define PVR_TA_OL_LIMIT PVR_REG(0x12C)
#define PVR_TA_ISP_LIMIT PVR_REG(0x130)
#define PVR_TA_NEXT_OPB PVR_REG(0x134)
#define PVR_TA_ITP_CURRENT PVR_REG(0x138)
#define PVR_TA_GLOB_TILE_CLIP PVR_REG(0x13C)
#define PVR_TA_ALLOC_CTRL PVR_REG(0x140)
#define PVR_TA_LIST_INIT PVR_REG(0x144)
#define PVR_TA_NEXT_OPB_INIT PVR_REG(0x164)
#define TA_FIFO 0x10000000u
#define TA_TEXTURE_PATH 0x11000000u
#define STORE_QUEUES 0xE0000000u

// Video memory through its 64-bit view (texture addresses) and its 32-bit view (the background
// plane and the framebuffers).
#define VRAM64 0xA4000000u
#define VRAM32 0xA5000000u

// Low-RAM contents the boot leaves: the system-call vectors and IP.BIN.
#define VEC_SYSINFO 0x8C0000B0u
#define VEC_FONT 0x8C0000B4u
#define VEC_FLASHROM 0x8C0000B8u
#define VEC_GDROM 0x8C0000BCu
#define VEC_GDROM2 0x8C0000C0u
#define VEC_SYSMISC 0x8C0000E0u
#define IP_BIN 0x8C008000u

// The data file's contents, as make_disc_source.py writes them.
#define DATA_SIZE 14000u
#define DATA_SEED 0x1234u

// The test card: 640 x 480 RGB565 pixels at this video-memory offset, shown for this many fields.
#define PICTURE_OFFSET 0x00400000u
#define PICTURE_FIELDS 120u

// The memory-card block the program writes (a user block).
#define CARD_BLOCK 100u

// One field of 263 lines of 12711 cycles, in TMU counts of 16 cycles.
#define FIELD_COUNTS 208937u

// Interrupt counters, kept by irq.c.
struct irq_counts {
    unsigned vblank_in;
    unsigned vblank_out;
    unsigned render_done;
    unsigned opaque_end;
    unsigned opaque_modvol_end;
    unsigned translucent_end;
    unsigned punch_through_end;
    unsigned maple_end;
    unsigned ch2_end;
    unsigned tmu0;
    unsigned unexpected;
    unsigned unexpected_code;
    unsigned vblank_stamp[4];
};
extern volatile struct irq_counts irq;

// Serial output and checks (report.c).
void serial_init(void);
void put_str(const char* s);
void put_hex(unsigned v);
void put_dec(unsigned v);
unsigned check(int ok, const char* name);
unsigned check_eq(const char* name, unsigned got, unsigned want);
unsigned check_range(const char* name, unsigned got, unsigned lo, unsigned hi);
extern unsigned failures;

// Small helpers (util.c).
void copy_bytes(void* dst, const void* src, unsigned n);
void fill_bytes(void* dst, unsigned char v, unsigned n);
int same_bytes(const void* a, const void* b, unsigned n);
unsigned read_le32(const unsigned char* p);
unsigned read_le16(const unsigned char* p);
void cache_writeback(const void* p, unsigned n);
void cache_invalidate(const void* p, unsigned n);
unsigned tmu2_now(void);
int wait_count(volatile unsigned* counter, unsigned target);
int sleep_until(volatile unsigned* counter, unsigned target);
void idle(void);
unsigned float_bits(float f);
unsigned data_byte_next(unsigned* state);

// The CPU's control registers (util.c).
unsigned get_sr(void);
void set_sr(unsigned sr);
unsigned get_vbr(void);
void set_vbr(unsigned vbr);
void set_imask(unsigned level);

// BIOS calls (bios_calls.S).
int bios_sysinfo(int r4, int r5, int r6, int function);
int bios_font(int function);
int bios_flashrom(int r4, int r5, int r6, int function);
int bios_gdrom(int r4, int r5, int r6, int function);
int bios_gdrom2(int r4, int r5, int r6, int function);
int bios_sysmisc(int function, int r5, int r6, int r7);

// Maple transfer lists (maple.c): replies[i] receives the reply of the ith frame added.
extern unsigned replies[8][REPLY_WORDS];
void list_start(void);
void list_add(unsigned recipient, unsigned command, const unsigned* payload, unsigned n,
              unsigned reply);
void list_finish(void);
int list_run(void);
unsigned maple_header(unsigned command, unsigned recipient, unsigned sender, unsigned words);
unsigned card_location(unsigned block, unsigned phase);

// The TA's two ways in (ta.c): 32-byte blocks by store queue or by channel-2 DMA from RAM.
void sq_send(unsigned target, const unsigned* w, unsigned blocks);
void dma_send(unsigned target, const unsigned* w, unsigned blocks);

// The interrupt vector table (vectors.S).
extern char vbr_base[];

// The test steps.
void test_bios(void);
void test_gdrom(void);
void test_interrupts(void);
void test_ta(void);
void test_maple(void);
void test_card(void);
void start_sound(void);
void check_sound(void);
void run_scene(void);
void test_picture(void);
void set_vga_video(void);

#endif
