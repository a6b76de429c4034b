// The scene's textures, palette, fog table and background plane, put in place once before the
// first frame, each texture by a different path into video memory.
#include "scene.h"

// Index of texel (x, y) in a square twiddled texture: the bits of y and x interleaved, y's in
// the even positions.
static unsigned twiddle(unsigned x, unsigned y) {
    unsigned m = 0;
    for (unsigned bit = 0; bit < 10; ++bit) {
        m |= ((y >> bit) & 1) << (2 * bit);
        m |= ((x >> bit) & 1) << (2 * bit + 1);
    }
    return m;
}

// The floor by CPU stores through the 64-bit view.
static void upload_floor(void) {
    for (unsigned y = 0; y < FLOOR_SIZE; ++y)
        for (unsigned x = 0; x < FLOOR_SIZE; ++x)
            REG16(VRAM64 + FLOOR_TEXTURE + 2 * twiddle(x, y)) = FLOOR_TEXEL(x, y);
}

#define PANEL_BYTES (2048u + PANEL_SIZE * PANEL_SIZE / 4)
static unsigned char panel[PANEL_BYTES] __attribute__((aligned(32)));

// The panel's codebook and indices by channel-2 DMA to the direct texture path.
static int upload_panel(void) {
    for (unsigned k = 0; k < 256; ++k)
        for (unsigned t = 0; t < 4; ++t) {
            unsigned texel = PANEL_CODE_TEXEL(k, t);
            panel[8 * k + 2 * t] = (unsigned char)texel;
            panel[8 * k + 2 * t + 1] = (unsigned char)(texel >> 8);
        }
    for (unsigned by = 0; by < PANEL_SIZE / 2; ++by)
        for (unsigned bx = 0; bx < PANEL_SIZE / 2; ++bx)
            panel[2048 + twiddle(bx, by)] = (unsigned char)PANEL_BLOCK_CODE(bx, by);
    unsigned done = irq.ch2_end;
    REG32(SB_LMMODE0) = 0;  // 64-bit texture bus
    dma_send(TA_TEXTURE_PATH | PANEL_TEXTURE, (const unsigned*)panel, PANEL_BYTES / 32);
    int ok = wait_count(&irq.ch2_end, done + 1);
    REG32(DMAC_CHCR2) = 0;
    return ok;
}

#define SPRITE_BYTES (SPRITE_SIZE * SPRITE_SIZE / 2)
static unsigned sprite[SPRITE_BYTES / 4] __attribute__((aligned(32)));

// The sprite's indices by store queues to the direct texture path, its palette into palette RAM.
static void upload_sprite(void) {
    unsigned char* bytes = (unsigned char*)sprite;
    for (unsigned i = 0; i < SPRITE_BYTES; ++i) bytes[i] = 0;
    for (unsigned y = 0; y < SPRITE_SIZE; ++y)
        for (unsigned x = 0; x < SPRITE_SIZE; ++x) {
            unsigned m = twiddle(x, y);
            bytes[m / 2] |= (unsigned char)(SPRITE_INDEX(x, y) << (m & 1 ? 4 : 0));
        }
    sq_send(TA_TEXTURE_PATH | SPRITE_TEXTURE, sprite, SPRITE_BYTES / 32);
    REG32(PVR_PAL_RAM_CTRL) = 0;  // ARGB1555 entries
    for (unsigned i = 0; i < 16; ++i)
        REG32(PVR_PALETTE + 4 * (16 * SPRITE_PALETTE + i)) = SPRITE_COLOUR(i);
}

// Table fog that thins out towards the viewer: the entry for depth x density falls from 255 by
// 2 a step, with the density 40 (160 / 128 x 2^5).
static void set_fog(void) {
    for (unsigned i = 0; i < 128; ++i) {
        unsigned hi = 255 - 2 * i;
        unsigned lo = i == 127 ? hi : hi - 2;
        REG32(PVR_FOG_TABLE + 4 * i) = hi << 8 | lo;
    }
    REG32(PVR_FOG_DENSITY) = 0xA005;
    REG32(PVR_FOG_COL_RAM) = 0x00A0A8B8;
    REG32(PVR_FOG_COL_VERT) = 0x00A0A8B8;
}

// The background plane behind everything: a packed-colour Gouraud triangle whose corners the
// hardware widens to the screen, dark blue at the top to purple at the bottom.
static void set_background(void) {
    static const unsigned words[3 + 3 * 4] = {
        0x00800000u, 0x20800000u, 0,  // ISP/TSP word (Gouraud), TSP word, texture word
        0x00000000u, 0x00000000u, 0x3F800000u, BACKGROUND_TOP,     // (0, 0)
        0x44200000u, 0x00000000u, 0x3F800000u, BACKGROUND_TOP,     // (640, 0)
        0x00000000u, 0x43F00000u, 0x3F800000u, BACKGROUND_BOTTOM,  // (0, 480)
    };
    for (unsigned i = 0; i < sizeof words / sizeof words[0]; ++i)
        REG32(VRAM32 + BACKGROUND_PARAM + 4 * i) = words[i];
    REG32(PVR_ISP_BACKGND_D) = 0x3727C5ACu;  // 0.00001
    // Skip 1 (four words a vertex), the parameter's address in words.
    REG32(PVR_ISP_BACKGND_T) = 0x01000000u | (BACKGROUND_PARAM / 4) << 3;
}

int set_up_scene_memory(void) {
    upload_floor();
    int ok = upload_panel();
    upload_sprite();
    set_fog();
    set_background();
    return ok;
}
