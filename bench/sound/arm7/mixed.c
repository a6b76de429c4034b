/* A mixed load for the sound CPU, shaped like a sound driver's main loop: a mixing loop over
   signed 16-bit samples with volume multiplies and clamping, a command stream decoded by a
   switch, channel records updated through calls, and some bit twiddling. It never ends. */
#include "guest_io.h"

/* Each pass of the endless loop clears the mix buffers, lets every channel add its wave to them,
   folds the clamped frames into one word, then runs 32 pseudo-random commands that alter the
   channels for the next pass. Channel state is never reset as a whole, so the load drifts from
   pass to pass. */
#define CHANNELS 8
#define FRAMES 32

struct channel {
    /* Fixed point with 16 fraction bits: a step of 0x10000 moves one wave entry per frame. */
    unsigned int position;
    unsigned int step;
    int volume;
    int pan;
    unsigned int flags;
};

static const short wave[64] = {
    0,      3212,   6393,   9512,   12539,  15446,  18204,  20787,  23170,  25329,  27245,
    28898,  30273,  31356,  32137,  32609,  32767,  32609,  32137,  31356,  30273,  28898,
    27245,  25329,  23170,  20787,  18204,  15446,  12539,  9512,   6393,   3212,   0,
    -3212,  -6393,  -9512,  -12539, -15446, -18204, -20787, -23170, -25329, -27245, -28898,
    -30273, -31356, -32137, -32609, -32767, -32609, -32137, -31356, -30273, -28898, -27245,
    -25329, -23170, -20787, -18204, -15446, -12539, -9512,  -6393,  -3212,
};

static struct channel channels[CHANNELS];
static int mix_left[FRAMES], mix_right[FRAMES];
static unsigned char commands[64];
/* Volatile, so the compiler must keep the store and the mixing behind it. */
volatile unsigned int sink;

static void __attribute__((noinline)) mix(struct channel* ch) {
    unsigned int pos = ch->position;
    /* Volume 64 at pan 0 gives left 8192 and right 0, so after the shift by 14 a sample of 32767
       adds 16383 on the left. */
    const int left = ch->volume * (128 - ch->pan), right = ch->volume * ch->pan;
    for (int i = 0; i < FRAMES; ++i) {
        const int s = wave[(pos >> 16) & 63];
        pos += ch->step;
        mix_left[i] += (s * left) >> 14;
        mix_right[i] += (s * right) >> 14;
    }
    ch->position = pos;
}

static int clamp(int v) { return v > 32767 ? 32767 : v < -32768 ? -32768 : v; }

static void __attribute__((noinline)) command(unsigned int op, unsigned int arg) {
    /* The mask needs CHANNELS to be a power of two. The same byte is also the operand: 0x43 picks
       channel 3, and as a volume means 67. */
    struct channel* ch = &channels[arg & (CHANNELS - 1)];
    switch (op & 7) {
        case 0: ch->step = 0x8000 + (arg << 6); break;
        case 1: ch->volume = (int)(arg & 127); break;
        case 2: ch->pan = (int)(arg & 127); break;
        case 3: ch->flags ^= 1u << (arg & 31); break;
        case 4: ch->position = 0; break;
        case 5: ch->step += arg; break;
        case 6: ch->volume = (ch->volume * 3) >> 2; break;
        default: ch->flags = (ch->flags << 1) | (ch->flags >> 31); break;
    }
}

int main(void) {
    unsigned int seed = 1;
    for (int c = 0; c < CHANNELS; ++c) {
        channels[c].step = 0x10000 + (unsigned int)c * 0x1234;
        channels[c].volume = 64 + c;
        channels[c].pan = 16 * c;
    }
    for (;;) {
        for (int i = 0; i < FRAMES; ++i) mix_left[i] = mix_right[i] = 0;
        for (int c = 0; c < CHANNELS; ++c) mix(&channels[c]);
        unsigned int out = 0;
        for (int i = 0; i < FRAMES; ++i)
            out += (unsigned int)clamp(mix_left[i]) ^ ((unsigned int)clamp(mix_right[i]) << 16);
        for (int i = 0; i < 64; ++i) {
            /* The top byte is taken because the low bits of such a generator repeat after short
               periods. */
            seed = seed * 1664525u + 1013904223u;
            commands[i] = (unsigned char)(seed >> 24);
        }
        for (int i = 0; i < 64; i += 2) command(commands[i], commands[i + 1]);
        sink = out;
    }
}
