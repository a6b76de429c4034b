// The last step: a test card drawn by the CPU into video memory and shown at 640 x 480 and 60 Hz
// on a VGA cable, as a game shows a still picture, for PICTURE_FIELDS fields; then the display
// goes off again.
#include "testdisc.h"

#define VRAM64 0xA4000000u
#define WIDTH 640u
#define HEIGHT 480u

// Colour bars across the top half, a grey ramp below, a red square in the middle and a white
// frame four pixels wide; RGB565. (Drawn in plain passes: gcc 12 for SH-4 miscompiles the same
// picture written as one function of x and y with early returns at -O2.)
static void draw_test_card(volatile unsigned short* card) {
    static const unsigned short bars[8] = {0xFFFF, 0xFFE0, 0x07FF, 0x07E0,
                                           0xF81F, 0xF800, 0x001F, 0x0000};
    for (unsigned y = 0; y < HEIGHT / 2; ++y)
        for (unsigned x = 0; x < WIDTH; ++x) card[y * WIDTH + x] = bars[x / (WIDTH / 8)];
    for (unsigned y = HEIGHT / 2; y < HEIGHT; ++y)
        for (unsigned x = 0; x < WIDTH; ++x) {
            unsigned level = x * 32 / WIDTH;
            card[y * WIDTH + x] = (unsigned short)(level << 11 | (level * 2) << 5 | level);
        }
    for (unsigned y = 208; y < 272; ++y)
        for (unsigned x = 288; x < 352; ++x) card[y * WIDTH + x] = 0xF800;
    for (unsigned i = 0; i < 4; ++i) {
        for (unsigned x = 0; x < WIDTH; ++x) {
            card[i * WIDTH + x] = 0xFFFF;
            card[(HEIGHT - 1 - i) * WIDTH + x] = 0xFFFF;
        }
        for (unsigned y = 0; y < HEIGHT; ++y) {
            card[y * WIDTH + i] = 0xFFFF;
            card[y * WIDTH + WIDTH - 1 - i] = 0xFFFF;
        }
    }
}

// The same card in main RAM, to compare video memory with after the fields.
static unsigned short reference[WIDTH * HEIGHT];

void test_picture(void) {
    volatile unsigned short* card = (volatile unsigned short*)(VRAM64 + PICTURE_OFFSET);
    draw_test_card(card);

    // 525 lines of 858 clocks at 27 MHz, no interlace; the pixel clock comes with FB_R_CTRL.
    REG32(PVR_SPG_CONTROL) = 0x00000100u;
    REG32(PVR_SPG_LOAD) = 0x020C0359u;
    REG32(PVR_SPG_VBLANK) = 0x00280208u;
    REG32(PVR_SPG_VBLANK_INT) = 0x00150208u;
    REG32(PVR_FB_R_SOF1) = PICTURE_OFFSET;
    // 320 words a line less one, 480 lines less one, a modulo of one word (no gap).
    REG32(PVR_FB_R_SIZE) = (1u << 20) | ((HEIGHT - 1) << 10) | (WIDTH * 2 / 4 - 1);
    // On, RGB565, the low bits of each channel filled with ones, the 27 MHz pixel clock.
    REG32(PVR_FB_R_CTRL) = 1u | (1u << 2) | (7u << 4) | (1u << 23);

    unsigned start = irq.vblank_in;
    unsigned t0 = tmu2_now();
    while (irq.vblank_in - start < PICTURE_FIELDS) __asm__ volatile("sleep");
    unsigned elapsed = t0 - tmu2_now();
    // 600 fields of 525 x 6355 cycles, in TMU counts of 16 cycles.
    check_range("test card shown for 600 fields in TMU counts", elapsed,
                125128125u - 125128125u / 100, 125128125u + 125128125u / 100);

    draw_test_card(reference);
    unsigned intact = 1;
    for (unsigned i = 0; i < WIDTH * HEIGHT; ++i)
        if (card[i] != reference[i]) intact = 0;
    check(intact, "test card intact in video memory");
    REG32(PVR_FB_R_CTRL) = 0;
}
