// The scene's geometry, rebuilt every frame from the frame number and the player: a rotating
// Gouraud square, the twiddled floor under a modifier volume that slides across it, the fogged
// VQ panel swinging in depth, three translucent quads in overlap, the HUD's flat sprites along
// the edges and the player's punch-through sprite. The background plane comes from registers.
#include "scene.h"

#define PI 3.14159265f

// Parameter control words.
#define PCW_POLYGON 0x80000000u
#define PCW_SPRITE 0xA0000000u
#define PCW_VERTEX 0xE0000000u
#define PCW_END_OF_STRIP 0x10000000u
#define PCW_LIST(n) ((n) << 24)
#define PCW_GROUP 0x00800000u
#define PCW_MODVOL_AFFECTED 0x80u
#define PCW_TEXTURED 0x08u
#define PCW_GOURAUD 0x02u
#define PCW_UV16 0x01u

#define LIST_OPAQUE 0u
#define LIST_OPAQUE_MODVOL 1u
#define LIST_TRANSLUCENT 2u
#define LIST_PUNCH_THROUGH 4u

// ISP/TSP instruction words: depth compare in bits 31-29, then the shading bits.
#define ISP_GREATER (4u << 29)
#define ISP_GREATER_EQUAL (6u << 29)
#define ISP_NO_DEPTH_WRITE (1u << 26)
#define ISP_TEXTURED (1u << 25)
#define ISP_GOURAUD (1u << 23)
#define ISP_UV16 (1u << 22)
#define ISP_MODVOL_NORMAL (0u << 29)
#define ISP_MODVOL_INSIDE_LAST (1u << 29)

// TSP words: blend factors, fog, alpha use, filtering, shading and the texture's size.
#define TSP_ONE_ZERO 0x20000000u
#define TSP_SRC_ALPHA_INV 0x94000000u
#define TSP_FOG_TABLE (0u << 22)
#define TSP_FOG_NONE (2u << 22)
#define TSP_USE_ALPHA (1u << 20)
#define TSP_BILINEAR (1u << 13)
#define TSP_MIP_D_ONE (4u << 8)
#define TSP_MODULATE (1u << 6)
#define TSP_SIZE(n) ((n) << 3 | (n))  // both sides 8 << n texels

// Texture control words.
#define TCW_VQ (1u << 30)
#define TCW_565 (1u << 27)
#define TCW_PAL4 (5u << 27)
#define TCW_PALETTE(n) ((n) << 21)
#define TCW_ADDRESS(a) ((a) >> 3)

static float sine(float x) {
    while (x > PI) x -= 2 * PI;
    while (x < -PI) x += 2 * PI;
    if (x > PI / 2) x = PI - x;
    if (x < -PI / 2) x = -PI - x;
    float x2 = x * x;
    return x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42)));
}

static float cosine(float x) {
    return sine(x + PI / 2);
}

void stream_add(struct stream* s, const unsigned* w, unsigned n) {
    for (unsigned i = 0; i < n && s->count < STREAM_WORDS; ++i) s->words[s->count++] = w[i];
}

static void global(struct stream* s, unsigned pcw, unsigned isp, unsigned tsp, unsigned tcw) {
    unsigned w[8] = {pcw, isp, tsp, tcw, 0, 0, 0, 0};
    stream_add(s, w, 8);
}

static void end_of_list(struct stream* s) {
    static const unsigned w[8] = {0};
    stream_add(s, w, 8);
}

static void vertex(struct stream* s, int last, float x, float y, float z, float u, float v,
                   unsigned colour) {
    unsigned w[8] = {PCW_VERTEX | (last ? PCW_END_OF_STRIP : 0),
                     float_bits(x),
                     float_bits(y),
                     float_bits(z),
                     float_bits(u),
                     float_bits(v),
                     colour,
                     0};
    stream_add(s, w, 8);
}

// An axis-aligned quad as a strip: top-left, top-right, bottom-left, bottom-right.
static void quad(struct stream* s, float x0, float y0, float x1, float y1, float z, float uv,
                 unsigned colour) {
    vertex(s, 0, x0, y0, z, 0, 0, colour);
    vertex(s, 0, x1, y0, z, uv, 0, colour);
    vertex(s, 0, x0, y1, z, 0, uv, colour);
    vertex(s, 1, x1, y1, z, uv, uv, colour);
}

static void spinning_square(struct stream* s, unsigned frame) {
    static const unsigned colours[4] = {0xFFFF4020u, 0xFF20C040u, 0xFFFFE040u, 0xFF4060FFu};
    const float cx = 540, cy = 110, r = 64;
    const float a = frame * (2 * PI / 180);
    global(s, PCW_POLYGON | PCW_LIST(LIST_OPAQUE) | PCW_GROUP | PCW_GOURAUD,
           ISP_GREATER | ISP_GOURAUD, TSP_ONE_ZERO | TSP_FOG_NONE, 0);
    // Corners 0, 1, 3, 2 around the square make one strip.
    static const unsigned order[4] = {0, 1, 3, 2};
    for (unsigned i = 0; i < 4; ++i) {
        float t = a + order[i] * (PI / 2);
        vertex(s, i == 3, cx + r * cosine(t), cy + r * sine(t), 0.6f, 0, 0, colours[order[i]]);
    }
}

static void floor_quad(struct stream* s) {
    global(s,
           PCW_POLYGON | PCW_LIST(LIST_OPAQUE) | PCW_GROUP | PCW_MODVOL_AFFECTED | PCW_TEXTURED |
               PCW_GOURAUD,
           ISP_GREATER | ISP_TEXTURED | ISP_GOURAUD,
           TSP_ONE_ZERO | TSP_FOG_NONE | TSP_BILINEAR | TSP_MIP_D_ONE | TSP_MODULATE | TSP_SIZE(3),
           TCW_565 | TCW_ADDRESS(FLOOR_TEXTURE));
    quad(s, 40, 300, 600, 460, 0.5f, 2.0f, 0xFFFFFFFFu);
}

// The panel swings left and right and in depth, so its fog thickens and thins.
static void fogged_panel(struct stream* s, unsigned frame) {
    const float t = frame * (2 * PI / 240);
    const float x = 110 + 50 * sine(t);
    const float z = 0.4f + 0.2f * cosine(t);
    global(s, PCW_POLYGON | PCW_LIST(LIST_OPAQUE) | PCW_GROUP | PCW_TEXTURED | PCW_GOURAUD,
           ISP_GREATER | ISP_TEXTURED | ISP_GOURAUD,
           TSP_ONE_ZERO | TSP_FOG_TABLE | TSP_BILINEAR | TSP_MIP_D_ONE | TSP_MODULATE | TSP_SIZE(3),
           TCW_VQ | TCW_565 | TCW_ADDRESS(PANEL_TEXTURE));
    quad(s, x - 80, 50, x + 80, 210, z, 1.0f, 0xFFFFFFFFu);
}

static void modvol_triangle(struct stream* s, int last, const float* a, const float* b,
                            const float* c) {
    unsigned w[16] = {PCW_VERTEX | (last ? PCW_END_OF_STRIP : 0),
                      float_bits(a[0]),
                      float_bits(a[1]),
                      float_bits(a[2]),
                      float_bits(b[0]),
                      float_bits(b[1]),
                      float_bits(b[2]),
                      float_bits(c[0]),
                      float_bits(c[1]),
                      float_bits(c[2])};
    stream_add(s, w, 16);
}

// A closed triangular frustum that straddles the floor's depth and slides across it: its near
// cap at depth 0.9, its far cap (smaller) at 0.1, three sides of two triangles each. The last
// triangle goes alone under an inside-last instruction, which closes the volume.
static void shadow_volume(struct stream* s, unsigned frame) {
    const float cx = 320 + 200 * sine(frame * (2 * PI / 300));
    const float cy = 385;
    float near[3][3], far[3][3];
    static const float shape[3][2] = {{0, -60}, {70, 55}, {-70, 55}};
    for (unsigned i = 0; i < 3; ++i) {
        near[i][0] = cx + shape[i][0];
        near[i][1] = cy + shape[i][1];
        near[i][2] = 0.9f;
        far[i][0] = cx + 0.8f * shape[i][0];
        far[i][1] = cy + 0.8f * shape[i][1];
        far[i][2] = 0.1f;
    }
    global(s, PCW_POLYGON | PCW_LIST(LIST_OPAQUE_MODVOL), ISP_MODVOL_NORMAL, 0, 0);
    modvol_triangle(s, 0, near[0], near[1], near[2]);
    for (unsigned i = 0; i < 3; ++i) {
        unsigned j = (i + 1) % 3;
        modvol_triangle(s, 0, near[i], far[i], near[j]);
        modvol_triangle(s, 0, near[j], far[i], far[j]);
    }
    global(s, PCW_POLYGON | PCW_LIST(LIST_OPAQUE_MODVOL), ISP_MODVOL_INSIDE_LAST, 0, 0);
    modvol_triangle(s, 1, far[0], far[2], far[1]);
}

// Three half-transparent quads at different depths over one another; the green one drifts.
static void translucent_quads(struct stream* s, unsigned frame) {
    const float dx = 60 * sine(frame * (2 * PI / 200));
    global(s, PCW_POLYGON | PCW_LIST(LIST_TRANSLUCENT) | PCW_GROUP | PCW_GOURAUD,
           ISP_GREATER | ISP_NO_DEPTH_WRITE | ISP_GOURAUD,
           TSP_SRC_ALPHA_INV | TSP_FOG_NONE | TSP_USE_ALPHA, 0);
    quad(s, 220, 70, 360, 190, 0.70f, 0, TRANSLUCENT_RED);
    quad(s, 290 + dx, 110, 430 + dx, 230, 0.75f, 0, TRANSLUCENT_GREEN);
    quad(s, 250, 150, 390, 270, 0.80f, 0, TRANSLUCENT_BLUE);
}

// One flat HUD piece: an untextured sprite in its own colour, corners A, B, C and the x and y
// of D.
static void hud_sprite(struct stream* s, float x0, float y0, float x1, float y1,
                       unsigned colour) {
    unsigned head[8] = {PCW_SPRITE | PCW_LIST(LIST_TRANSLUCENT),
                        ISP_GREATER | ISP_NO_DEPTH_WRITE,
                        TSP_SRC_ALPHA_INV | TSP_FOG_NONE | TSP_USE_ALPHA,
                        0,
                        colour,
                        0,
                        0,
                        0};
    stream_add(s, head, 8);
    const float z = HUD_DEPTH;
    unsigned w[16] = {PCW_VERTEX | PCW_END_OF_STRIP,
                      float_bits(x0),
                      float_bits(y0),
                      float_bits(z),
                      float_bits(x1),
                      float_bits(y0),
                      float_bits(z),
                      float_bits(x1),
                      float_bits(y1),
                      float_bits(z),
                      float_bits(x0),
                      float_bits(y1),
                      0,
                      0,
                      0,
                      0};
    stream_add(s, w, 16);
}

static void hud(struct stream* s) {
#define HUD_PIECE(x0, y0, x1, y1, colour) hud_sprite(s, x0, y0, x1, y1, colour);
    HUD_PIECES(HUD_PIECE)
#undef HUD_PIECE
}

// The sprite's corners A (top left), B (top right), C (bottom right) and the x and y of D,
// with the 16-bit texture coordinates of A, B and C.
static void player_sprite(struct stream* s, const struct player* p) {
    unsigned pcw = PCW_SPRITE | PCW_LIST(LIST_PUNCH_THROUGH) | PCW_TEXTURED | PCW_UV16;
    unsigned head[8] = {
        pcw,
        ISP_GREATER_EQUAL | ISP_TEXTURED | ISP_UV16,
        TSP_ONE_ZERO | TSP_FOG_NONE | TSP_USE_ALPHA | TSP_MIP_D_ONE | TSP_MODULATE | TSP_SIZE(2),
        TCW_PAL4 | TCW_PALETTE(SPRITE_PALETTE) | TCW_ADDRESS(SPRITE_TEXTURE),
        0xFFFFFFFFu,
        0,
        0,
        0};
    stream_add(s, head, 8);
    const float x0 = (float)(p->x - PLAYER_HALF), x1 = (float)(p->x + PLAYER_HALF);
    const float y0 = (float)(p->y - PLAYER_HALF), y1 = (float)(p->y + PLAYER_HALF);
    const float z = 0.95f;
    const unsigned u1 = 0x3F800000u >> 16;  // 1.0 in the upper half of a float
    unsigned w[16] = {PCW_VERTEX | PCW_END_OF_STRIP,
                      float_bits(x0),
                      float_bits(y0),
                      float_bits(z),
                      float_bits(x1),
                      float_bits(y0),
                      float_bits(z),
                      float_bits(x1),
                      float_bits(y1),
                      float_bits(z),
                      float_bits(x0),
                      float_bits(y1),
                      0,
                      0,               // A: (0, 0)
                      u1 << 16,        // B: (1, 0)
                      u1 << 16 | u1};  // C: (1, 1)
    stream_add(s, w, 16);
}

void build_lists(unsigned frame, const struct player* p, struct stream* opaque,
                 struct stream* rest) {
    spinning_square(opaque, frame);
    floor_quad(opaque);
    fogged_panel(opaque, frame);
    end_of_list(opaque);

    shadow_volume(rest, frame);
    end_of_list(rest);
    translucent_quads(rest, frame);
    hud(rest);
    end_of_list(rest);
    player_sprite(rest, p);
    end_of_list(rest);
}
