// What the test disc's scene and the tests that look at it agree on: how long it plays, where its
// textures lie in video memory and what they hold, how the player's object answers the
// controller, and the save it writes to the memory card. Plain macros, shared by the SH-4
// program and the host tests.
#ifndef TESTDISC_SCENE_LAYOUT_H
#define TESTDISC_SCENE_LAYOUT_H

// Fields the scene plays, one render each.
#define SCENE_FRAMES 300u

// The floor: 64 x 64 RGB565, twiddled, written by the CPU through the 64-bit view. A gradient
// with a checkerboard in its blue channel.
#define FLOOR_TEXTURE 0x700000u
#define FLOOR_SIZE 64u
#define FLOOR_TEXEL(x, y) ((((x) >> 1) << 11) | ((y) << 5) | ((((x) ^ (y)) & 8u) ? 31u : 6u))

// The fogged panel: 64 x 64 vector-quantised RGB565, sent by channel-2 DMA down the TA's direct
// texture path: a codebook of 256 entries of four texels (in twiddled order within each 2 x 2
// block), then one index per block in twiddled order.
#define PANEL_TEXTURE 0x710000u
#define PANEL_SIZE 64u
#define PANEL_CODE_TEXEL(k, t) ((((k) >> 3) << 11) | (((k)&7u) << 8) | (4u + 9u * (t)))
#define PANEL_BLOCK_CODE(bx, by) (((bx)*8u + (by)*3u) & 0xFFu)

// The player's sprite: 32 x 32 with 4-bit palette indices (twiddled), written by store queues
// down the direct texture path, drawn punch-through: a ring whose outside and centre take the
// transparent entry 0. Its palette is the 16 entries from SPRITE_PALETTE x 16, ARGB1555.
#define SPRITE_TEXTURE 0x711000u
#define SPRITE_SIZE 32u
#define SPRITE_PALETTE 1u
#define SPRITE_RADIUS2(x, y) ((2u * (x)-31u) * (2u * (x)-31u) + (2u * (y)-31u) * (2u * (y)-31u))
#define SPRITE_INDEX(x, y)                                                                         \
    (SPRITE_RADIUS2(x, y) < 900u && SPRITE_RADIUS2(x, y) >= 100u ? 1u + SPRITE_RADIUS2(x, y) / 64u \
                                                                 : 0u)
#define SPRITE_COLOUR(i) ((i) ? 0x8000u | ((31u - 2u * (i)) << 10) | ((2u * (i)) << 5) | 20u : 0u)

// The background plane: a packed-colour Gouraud triangle, BACKGROUND_TOP at its two top corners
// and BACKGROUND_BOTTOM at the bottom one, which the hardware widens to the whole screen.
#define BACKGROUND_TOP 0xFF101848u
#define BACKGROUND_BOTTOM 0xFF502060u

// The three translucent quads' packed colours, drawn back to front in this order with
// source-alpha blending.
#define TRANSLUCENT_RED 0x80FF3030u
#define TRANSLUCENT_GREEN 0x8030FF30u
#define TRANSLUCENT_BLUE 0x803060FFu

// The player: a 48-pixel sprite centred at PLAYER_X, PLAYER_Y at the start, moved by the d-pad
// PLAYER_STEP pixels a frame and by the stick (its byte minus 128) / 16 pixels a frame, kept
// PLAYER_MARGIN pixels inside the screen.
#define PLAYER_X 480
#define PLAYER_Y 380
#define PLAYER_STEP 4
#define PLAYER_HALF 24
#define PLAYER_MARGIN 24

// The HUD: flat untextured sprites drawn last in the translucent list every frame, all at one
// depth in front of the scene, as a game draws its status display. The port's HUD description
// takes every piece at a depth shared with others for HUD unless it is wider than 600 units, so
// the rule across the screen stays a 2D piece of the picture while the others are corrected.
// Each row: x0, y0, x1, y1 in the 640 x 480 screen, ARGB colour.
#define HUD_DEPTH 2.0f
#define HUD_PIECES(P)                                                  \
    P(16, 12, 136, 36, 0xFFF0C030u)    /* score panel, top left */     \
    P(548, 14, 568, 34, 0xFFE03070u)   /* lives, top right */          \
    P(576, 14, 596, 34, 0xFFE03070u)                                   \
    P(604, 14, 624, 34, 0xFFE03070u)                                   \
    P(240, 462, 400, 474, 0xFF30E080u) /* energy bar, bottom centre */ \
    P(8, 40, 632, 44, 0xFF30B0F0u)     /* rule across the screen */
#define HUD_PIECE_COUNT 6u

// A pressed A saves to the memory card: SAVE_BLOCK in four phases, its first words the record
// below and the rest zero.
#define SAVE_BLOCK 101u
#define SAVE_MAGIC 0x5344544Bu  // "KTDS"
// The frame word is the scene frame (from 0) whose poll carried the save, the one after the frame
// that saw the press; X and Y are where that frame left the player.
#define SAVE_WORD_MAGIC 0
#define SAVE_WORD_FRAME 1
#define SAVE_WORD_X 2
#define SAVE_WORD_Y 3
#define SAVE_WORD_COUNT 4  // saves so far, this one included
#define SAVE_WORD_CHECK 5  // the XOR of words 0-4 and SAVE_CHECK_SEED
#define SAVE_CHECK_SEED 0xA5A5A5A5u

#endif
