/* A boot file that draws a 640x480 RGB565 picture into video memory with the CPU, shows it and
   then idles, so a windowed run presents that framebuffer until it is stopped. The picture is
   a pattern of the pixel's coordinates with a solid red square of 64x64 in the middle. */
#define REG(a) (*(volatile unsigned int*)(a))
#define FB_R_CTRL 0xA05F8044u
#define FB_R_SOF1 0xA05F8050u
#define FB_R_SIZE 0xA05F805Cu
#define SPG_VBLANK_INT 0xA05F80CCu
#define SPG_CONTROL 0xA05F80D0u
#define SPG_LOAD 0xA05F80D8u
#define SPG_VBLANK 0xA05F80DCu
#define VRAM64 0xA4000000u
#define PICTURE 0x00200000u
#define WIDTH 640u
#define HEIGHT 480u

void _start(void) __attribute__((section(".text.start"), noreturn));

static unsigned short pixel(unsigned x, unsigned y) {
    if (x >= 288 && x < 352 && y >= 208 && y < 272) return 0xF800;
    return (unsigned short)(((x & 31) << 11) | ((y & 63) << 5) | (((x >> 5) ^ (y >> 5)) & 31));
}

void _start(void) {
    /* 640x480 at 60 Hz on a VGA cable: 525 lines of 858 pixel clocks, no interlace. */
    REG(SPG_CONTROL) = 0x00000100u;
    REG(SPG_LOAD) = 0x020C0359u;
    REG(SPG_VBLANK) = 0x00280208u;
    REG(SPG_VBLANK_INT) = 0x00150208u;
    volatile unsigned short* fb = (volatile unsigned short*)(VRAM64 + PICTURE);
    for (unsigned y = 0; y < HEIGHT; ++y)
        for (unsigned x = 0; x < WIDTH; ++x) fb[y * WIDTH + x] = pixel(x, y);
    REG(FB_R_SOF1) = PICTURE;
    /* 320 words a line less one, 480 lines less one, a modulo of one word (no gap). */
    REG(FB_R_SIZE) = (1u << 20) | ((HEIGHT - 1) << 10) | (WIDTH * 2 / 4 - 1);
    /* On, RGB565, low bits filled with ones, the pixel clock for 480 lines. */
    REG(FB_R_CTRL) = 1u | (1u << 2) | (7u << 4) | (1u << 23);
    for (;;) __asm__ volatile("sleep");
}
