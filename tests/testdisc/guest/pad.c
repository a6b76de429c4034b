// The controller read once a frame, the player moved by it, and the save to the memory card
// that a press of A asks for.
#include "pad.h"

#define BUTTON_A 0x0004u
#define BUTTON_UP 0x0010u
#define BUTTON_DOWN 0x0020u
#define BUTTON_LEFT 0x0040u
#define BUTTON_RIGHT 0x0080u

struct pad_counts pad;

static unsigned save_words[128];

static void add_save(unsigned frame, const struct player* p) {
    for (unsigned i = 0; i < 128; ++i) save_words[i] = 0;
    save_words[SAVE_WORD_MAGIC] = SAVE_MAGIC;
    save_words[SAVE_WORD_FRAME] = frame;
    save_words[SAVE_WORD_X] = (unsigned)p->x;
    save_words[SAVE_WORD_Y] = (unsigned)p->y;
    save_words[SAVE_WORD_COUNT] = pad.saves + 1;
    unsigned check_word = SAVE_CHECK_SEED;
    for (unsigned i = 0; i < SAVE_WORD_CHECK; ++i) check_word ^= save_words[i];
    save_words[SAVE_WORD_CHECK] = check_word;
    for (unsigned phase = 0; phase < 4; ++phase) {
        unsigned payload[34];
        payload[0] = FN_STORAGE;
        payload[1] = card_location(SAVE_BLOCK, phase);
        for (unsigned i = 0; i < 32; ++i) payload[2 + i] = save_words[32 * phase + i];
        list_add(ADDR_A_SUB0, MAPLE_BWRITE, payload, 34, 1 + phase);
    }
    unsigned sync[2] = {FN_STORAGE, card_location(SAVE_BLOCK, 4)};
    list_add(ADDR_A_SUB0, MAPLE_BSYNC, sync, 2, 5);
}

static int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The stick's byte around its centre, a pixel for every 16 steps.
static int stick_step(unsigned byte) {
    return ((int)byte - 128) / 16;
}

// Polls port A (with the save frames when one is due), then moves the player by what it reads.
// Returns 0 when the transfer did not complete.
int pad_frame(unsigned frame, struct player* p) {
    list_start();
    unsigned fn = FN_CONTROLLER;
    list_add(ADDR_A, MAPLE_GETCOND, &fn, 1, 0);
    int saving = pad.save_due;
    if (saving) add_save(frame, p);
    if (!list_run() || (replies[0][0] & 0xFF) != MAPLE_DATA || replies[0][1] != FN_CONTROLLER)
        return 0;
    ++pad.polls;

    if (saving) {
        pad.save_due = 0;
        int acked = 1;
        for (unsigned i = 1; i <= 5; ++i)
            acked &= replies[i][0] == maple_header(MAPLE_ACK, 0x00, ADDR_A_SUB0, 0);
        ++pad.saves;
        put_str(acked ? "PASS" : "FAIL");
        put_str(" card save ");
        put_dec(pad.saves);
        put_str(" at scene frame ");
        put_dec(frame);
        put_str(" acknowledged\n");
        if (!acked) ++failures;
    }

    unsigned pressed = ~replies[0][2] & 0xFFFFu;
    unsigned sticks = replies[0][3];
    int dx = stick_step(sticks & 0xFF), dy = stick_step((sticks >> 8) & 0xFF);
    if (pressed & BUTTON_LEFT) dx -= PLAYER_STEP;
    if (pressed & BUTTON_RIGHT) dx += PLAYER_STEP;
    if (pressed & BUTTON_UP) dy -= PLAYER_STEP;
    if (pressed & BUTTON_DOWN) dy += PLAYER_STEP;
    if (dx || dy) ++pad.moves;
    p->x = clamp(p->x + dx, PLAYER_MARGIN, 640 - PLAYER_MARGIN);
    p->y = clamp(p->y + dy, PLAYER_MARGIN, 480 - PLAYER_MARGIN);

    // A new press of A saves on the next frame, with the position it reaches now.
    if ((pressed & BUTTON_A) && !(pad.last_pressed & BUTTON_A)) pad.save_due = 1;
    pad.last_pressed = pressed;
    return 1;
}
