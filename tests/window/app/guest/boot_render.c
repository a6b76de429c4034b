/* A boot file that renders one display list every frame into the framebuffer it shows: an
   opaque red quad over the whole screen with a green triangle on it, drawn by the tile
   accelerator, at 640x480 and 60 Hz. */
#define REG(a) (*(volatile unsigned int*)(a))
#define STARTRENDER 0xA05F8014u
#define FB_R_CTRL 0xA05F8044u
#define FB_W_CTRL 0xA05F8048u
#define FB_W_LINESTRIDE 0xA05F804Cu
#define FB_R_SOF1 0xA05F8050u
#define FB_R_SIZE 0xA05F805Cu
#define FB_W_SOF1 0xA05F8060u
#define FB_X_CLIP 0xA05F8068u
#define FB_Y_CLIP 0xA05F806Cu
#define SPG_VBLANK_INT 0xA05F80CCu
#define SPG_CONTROL 0xA05F80D0u
#define SPG_LOAD 0xA05F80D8u
#define SPG_VBLANK 0xA05F80DCu
#define TA_LIST_INIT 0xA05F8144u
#define TA_FIFO 0xB0000000u
#define PICTURE 0x00200000u
#define LINES_PER_FRAME 525u

void _start(void) __attribute__((section(".text.start"), noreturn));

/* Floats as their bit patterns. */
#define F0 0x00000000u
#define F1 0x3F800000u
#define F2 0x40000000u
#define F100 0x42C80000u
#define F200 0x43480000u
#define F300 0x43960000u
#define F480 0x43F00000u
#define F640 0x44200000u

static void send(const unsigned* w) {
    volatile unsigned* fifo = (volatile unsigned*)TA_FIFO;
    for (unsigned i = 0; i < 8; ++i) fifo[i] = w[i];
}

/* An opaque, packed-colour polygon header: depth test "greater", blend one/zero, no fog. */
static void polygon(void) {
    const unsigned w[8] = {0x80800002u, 0x80000000u, 0x20800440u, 0, 0, 0, 0, 0};
    send(w);
}

static void vertex(unsigned x, unsigned y, unsigned z, unsigned colour, int last) {
    const unsigned w[8] = {last ? 0xF0000000u : 0xE0000000u, x, y, z, 0, 0, colour, 0};
    send(w);
}

static void end_of_list(void) {
    const unsigned w[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    send(w);
}

static void frame(void) {
    REG(TA_LIST_INIT) = 0x80000000u;
    polygon();
    vertex(F0, F0, F1, 0xFFFF0000u, 0);
    vertex(F640, F0, F1, 0xFFFF0000u, 0);
    vertex(F0, F480, F1, 0xFFFF0000u, 0);
    vertex(F640, F480, F1, 0xFFFF0000u, 1);
    /* Nearer (a larger 1/w), so it passes the "greater" depth test over the quad. */
    polygon();
    vertex(F100, F300, F2, 0xFF00FF00u, 0);
    vertex(F200, F100, F2, 0xFF00FF00u, 0);
    vertex(F300, F300, F2, 0xFF00FF00u, 1);
    end_of_list();
    REG(STARTRENDER) = 1;
}

void _start(void) {
    REG(SPG_CONTROL) = 0x00000100u;
    REG(SPG_LOAD) = 0x020C0359u;
    REG(SPG_VBLANK) = 0x00280208u;
    REG(SPG_VBLANK_INT) = 0x00150208u;
    REG(FB_W_SOF1) = PICTURE;
    REG(FB_W_CTRL) = 1u;                 /* RGB565 */
    REG(FB_W_LINESTRIDE) = 640u * 2 / 8; /* in 64-bit units */
    REG(FB_X_CLIP) = 639u << 16;
    REG(FB_Y_CLIP) = 479u << 16;
    REG(FB_R_SOF1) = PICTURE;
    REG(FB_R_SIZE) = (1u << 20) | (479u << 10) | 319u;
    REG(FB_R_CTRL) = 1u | (1u << 2) | (7u << 4) | (1u << 23);
    for (;;) {
        frame();
        /* Each sleep lasts to the next scan line. */
        for (unsigned i = 0; i < LINES_PER_FRAME; ++i) __asm__ volatile("sleep");
    }
}
