// The last step: a test card drawn by the CPU into video memory and shown at 640 x 480 and 60 Hz
// on a VGA cable, as a game shows a still picture, for PICTURE_FIELDS fields; then the display
// goes off again.
#include "testdisc.h"

#define WIDTH 640u
#define HEIGHT 480u

// Colour bars across the top half, a grey ramp below, a red square in the middle and a white
// frame four pixels wide; RGB565. Every feature starts and ends on an even pixel, so the card is
// written two pixels a word, the left one in the low half, without a division per pixel.
#define PAIR(c) ((unsigned)(c) | (unsigned)(c) << 16)
#define ROW_WORDS (WIDTH / 2)

static void fill_words(volatile unsigned* row, unsigned first, unsigned count, unsigned value) {
    for (unsigned i = 0; i < count; ++i) row[first + i] = value;
}

static void draw_test_card(volatile unsigned* card) {
    static const unsigned short bars[8] = {0xFFFF, 0xFFE0, 0x07FF, 0x07E0,
                                           0xF81F, 0xF800, 0x001F, 0x0000};
    for (unsigned y = 0; y < HEIGHT / 2; ++y)
        for (unsigned b = 0; b < 8; ++b)
            fill_words(card + y * ROW_WORDS, b * ROW_WORDS / 8, ROW_WORDS / 8, PAIR(bars[b]));
    // The ramp steps up one level every WIDTH / 32 = 20 pixels.
    for (unsigned y = HEIGHT / 2; y < HEIGHT; ++y)
        for (unsigned level = 0; level < 32; ++level)
            fill_words(card + y * ROW_WORDS, level * 10, 10,
                       PAIR(level << 11 | (level * 2) << 5 | level));
    for (unsigned y = 208; y < 272; ++y) fill_words(card + y * ROW_WORDS, 144, 32, PAIR(0xF800));
    for (unsigned i = 0; i < 4; ++i) {
        fill_words(card + i * ROW_WORDS, 0, ROW_WORDS, 0xFFFFFFFFu);
        fill_words(card + (HEIGHT - 1 - i) * ROW_WORDS, 0, ROW_WORDS, 0xFFFFFFFFu);
    }
    for (unsigned y = 0; y < HEIGHT; ++y) {
        fill_words(card + y * ROW_WORDS, 0, 2, 0xFFFFFFFFu);
        fill_words(card + y * ROW_WORDS, ROW_WORDS - 2, 2, 0xFFFFFFFFu);
    }
}

// 640 x 480 at 60 Hz on a VGA cable: 525 lines of 858 clocks at 27 MHz, no interlace (the pixel
// clock comes with FB_R_CTRL_VGA_565), and a display framebuffer of 320 words a line less one,
// 480 lines less one and a modulo of one word (no gap).
void set_vga_video(void) {
    REG32(PVR_SPG_CONTROL) = 0x00000100u;
    REG32(PVR_SPG_LOAD) = 0x020C0359u;
    REG32(PVR_SPG_VBLANK) = 0x00280208u;
    REG32(PVR_SPG_VBLANK_INT) = 0x00150208u;
    REG32(PVR_FB_R_SIZE) = (1u << 20) | ((HEIGHT - 1) << 10) | (WIDTH * 2 / 4 - 1);
}

// The same card in main RAM, to compare video memory with after the fields.
static unsigned reference[WIDTH * HEIGHT / 2];

void test_picture(void) {
    volatile unsigned* card = (volatile unsigned*)(VRAM64 + PICTURE_OFFSET);
    draw_test_card(card);

    set_vga_video();
    REG32(PVR_FB_R_SOF1) = PICTURE_OFFSET;
    REG32(PVR_FB_R_CTRL) = FB_R_CTRL_VGA_565;

    unsigned start = irq.vblank_in;
    unsigned t0 = tmu2_now();
    while (irq.vblank_in - start < PICTURE_FIELDS) __asm__ volatile("sleep");
    unsigned elapsed = t0 - tmu2_now();
    // Fields of 525 x 6355 cycles, in TMU counts of 16 cycles.
    const unsigned expected = PICTURE_FIELDS * (525u * 6355u / 16u);
    check_range("test card shown for its fields in TMU counts", elapsed, expected - expected / 100,
                expected + expected / 100);

    draw_test_card(reference);
    unsigned intact = 1;
    for (unsigned i = 0; i < WIDTH * HEIGHT / 2; ++i)
        if (card[i] != reference[i]) intact = 0;
    check(intact, "test card intact in video memory");
    REG32(PVR_FB_R_CTRL) = 0;
}
