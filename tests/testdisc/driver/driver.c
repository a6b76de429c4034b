// The test disc's sound driver on the ARM7: it writes its two sounds into sound RAM, sets up a
// tone channel and a looped-sample channel with their envelopes, loads an effect program that
// delays the sample's send, and then plays a sequence paced by timer A's fast interrupt. It
// reports through the mailbox the SH-4 reads. The sound CPU has no halfword transfers, so every
// register and sample access here is a word or a byte.
#include "sound_layout.h"

#define AICA(off) (*(volatile unsigned int*)(0x00800000u + (off)))
#define CHANNEL(n, off) AICA(0x80u * (n) + (off))
#define MAILBOX(off) (*(volatile unsigned int*)(SOUND_MAILBOX + (off)))

// Channel register offsets.
#define CH_PLAY 0x00   // KYONEX, KYONB, loop, PCM format, start address bits 16-22
#define CH_START 0x04  // start address bits 0-15
#define CH_LOOP_START 0x08
#define CH_LOOP_END 0x0C
#define CH_RATES 0x10  // D2R, D1R, AR
#define CH_DECAY 0x14  // key rate scaling, DL, RR
#define CH_PITCH 0x18  // octave, FNS
#define CH_LFO 0x1C
#define CH_SEND 0x20    // IMXL, ISEL
#define CH_DIRECT 0x24  // DISDL, DIPAN
#define CH_LEVEL 0x28   // TL, VOFF, LPOFF, Q

#define KEY_EXECUTE 0x8000u
#define KEY_ON 0x4000u
#define LOOP 0x0200u
#define PCM16 0x0000u
#define PCM8 0x0080u
#define NO_KEY_SCALING (15u << 10)
#define FILTER_OFF 0x20u
#define PAN_LEFT 0x1Fu   // right side fully attenuated
#define PAN_RIGHT 0x0Fu  // left side fully attenuated

// Sound processor registers.
#define EFFECT_RETURN(n) (0x2000u + 4u * (n))  // EFSDL, EFPAN of effect output n
#define MASTER 0x2800u                         // MONO, DAC18B, MVOL
#define RING_BUFFER 0x2804u                    // RBL, RBP
#define TIMER_A 0x2890u
#define TIMER_B 0x2894u
#define TIMER_C 0x2898u
#define SCIEB 0x289Cu
#define SCIRE 0x28A4u
#define SCILV(n) (0x28A8u + 4u * (n))
#define FIQ_LEVEL 0x2D00u
#define FIQ_ACK 0x2D04u
#define COEF(step) (0x3000u + 4u * (step))
#define MADRS(n) (0x3200u + 4u * (n))
#define MPRO(step, word) (0x3400u + 16u * (step) + 4u * (word))

#define TIMER_A_BIT (1u << 6)

// A quarter of the tone's sine; the other three quarters follow by symmetry.
static const int sine_quarter[SOUND_TONE_LENGTH / 4 + 1] = {
    0, 4682, 9184, 13334, 16971, 19955, 22173, 23539, SOUND_TONE_AMPLITUDE,
};

static unsigned int tone[SOUND_TONE_LENGTH / 2];  // 16-bit samples, two to a word
static unsigned char sample[SOUND_SAMPLE_LOOP_END];

static int sine_at(unsigned int i) {
    const unsigned int quarter = SOUND_TONE_LENGTH / 4;
    const unsigned int q = i / quarter;
    const unsigned int r = i % quarter;
    switch (q) {
        case 0:
            return sine_quarter[r];
        case 1:
            return sine_quarter[quarter - r];
        case 2:
            return -sine_quarter[r];
        default:
            return -sine_quarter[quarter - r];
    }
}

static void write_sounds(void) {
    for (unsigned int i = 0; i < SOUND_TONE_LENGTH / 2; ++i) {
        const unsigned int lo = (unsigned int)sine_at(2 * i) & 0xFFFF;
        const unsigned int hi = (unsigned int)sine_at(2 * i + 1) & 0xFFFF;
        tone[i] = lo | hi << 16;
    }
    // The intro alternates in sign and fades; the loop is a sawtooth from -120 up to 117.
    int level = 100;
    for (unsigned int i = 0; i < SOUND_SAMPLE_LOOP_START; ++i) {
        sample[i] = (unsigned char)(i & 1 ? -level : level);
        if (i & 1) level -= 2;
    }
    int saw = -120;
    for (unsigned int i = SOUND_SAMPLE_LOOP_START; i < SOUND_SAMPLE_LOOP_END; ++i) {
        sample[i] = (unsigned char)saw;
        saw += 3;
    }
}

static unsigned int tone_play;    // the tone's CH_PLAY word without the key bits
static unsigned int sample_play;  // the same for the sample

static void set_up_channels(void) {
    const unsigned int t = (unsigned int)tone;
    tone_play = LOOP | PCM16 | (t >> 16);
    CHANNEL(SOUND_TONE_CHANNEL, CH_PLAY) = tone_play;
    CHANNEL(SOUND_TONE_CHANNEL, CH_START) = t & 0xFFFF;
    CHANNEL(SOUND_TONE_CHANNEL, CH_LOOP_START) = 0;
    CHANNEL(SOUND_TONE_CHANNEL, CH_LOOP_END) = SOUND_TONE_LENGTH;
    CHANNEL(SOUND_TONE_CHANNEL, CH_RATES) = SOUND_TONE_D1R << 6 | SOUND_TONE_AR;
    CHANNEL(SOUND_TONE_CHANNEL, CH_DECAY) = NO_KEY_SCALING | SOUND_TONE_DL << 5 | SOUND_TONE_RR;
    CHANNEL(SOUND_TONE_CHANNEL, CH_PITCH) = SOUND_TONE_OCTAVE << 11 | SOUND_TONE_FNS;
    CHANNEL(SOUND_TONE_CHANNEL, CH_LFO) = 0;
    CHANNEL(SOUND_TONE_CHANNEL, CH_SEND) = 0;
    CHANNEL(SOUND_TONE_CHANNEL, CH_DIRECT) = 15u << 8 | PAN_LEFT;
    CHANNEL(SOUND_TONE_CHANNEL, CH_LEVEL) = SOUND_TONE_TL << 8 | FILTER_OFF;

    const unsigned int s = (unsigned int)sample;
    sample_play = LOOP | PCM8 | (s >> 16);
    CHANNEL(SOUND_SAMPLE_CHANNEL, CH_PLAY) = sample_play;
    CHANNEL(SOUND_SAMPLE_CHANNEL, CH_START) = s & 0xFFFF;
    CHANNEL(SOUND_SAMPLE_CHANNEL, CH_LOOP_START) = SOUND_SAMPLE_LOOP_START;
    CHANNEL(SOUND_SAMPLE_CHANNEL, CH_LOOP_END) = SOUND_SAMPLE_LOOP_END;
    CHANNEL(SOUND_SAMPLE_CHANNEL, CH_RATES) = 31;  // immediate attack, no decay
    CHANNEL(SOUND_SAMPLE_CHANNEL, CH_DECAY) = NO_KEY_SCALING | 31;
    CHANNEL(SOUND_SAMPLE_CHANNEL, CH_PITCH) = 0;
    CHANNEL(SOUND_SAMPLE_CHANNEL, CH_LFO) = 0;
    CHANNEL(SOUND_SAMPLE_CHANNEL, CH_SEND) = 15u << 4 | 0;  // full send to effect input 0
    CHANNEL(SOUND_SAMPLE_CHANNEL, CH_DIRECT) = SOUND_SAMPLE_LEVEL << 8 | PAN_RIGHT;
    CHANNEL(SOUND_SAMPLE_CHANNEL, CH_LEVEL) = FILTER_OFF;
}

// Effect step fields.
#define W1_XSEL_INPUTS 0x8000u
#define W1_Y_COEF (1u << 13)
#define W1_IRA(n) ((n) << 7)
#define W1_IWT 0x0040u
#define W2_MWT 0x4000u
#define W2_MRD 0x2000u
#define W2_EWT 0x1000u
#define W2_ZERO 0x0002u
#define W3_MASA(n) ((n) << 9)
#define IRA_MIXS0 32u
#define COEF_ONE (4095u << 3)

// The delay: effect input 0 is written into the ring and read back SOUND_ECHO_DELAY samples
// later (a read on step 3 reaches MEMS through the write on step 5), then scaled by one and sent
// to effect output 0. Steps 2 and 4 stay zero.
static void load_echo(void) {
    static const unsigned int program[8][4] = {
        {0, W1_XSEL_INPUTS | W1_Y_COEF | W1_IRA(IRA_MIXS0), W2_ZERO, 0},
        {0, 0, W2_MWT | W2_ZERO, W3_MASA(0)},
        {0, 0, 0, 0},
        {0, 0, W2_MRD | W2_ZERO, W3_MASA(1)},
        {0, 0, 0, 0},
        {0, W1_IWT, W2_ZERO, 0},
        {0, W1_XSEL_INPUTS | W1_Y_COEF | W1_IRA(0), W2_ZERO, 0},
        {0, 0, W2_EWT | W2_ZERO, 0},
    };
    // The ring holds 16-bit floating-point words, in which zero is exponent 12 (0x6000); an
    // all-zero word would read back as half of full scale.
    for (unsigned int i = 0; i < SOUND_RING_WORDS / 2; ++i)
        *(volatile unsigned int*)(SOUND_RING + 4 * i) = 0x60006000u;
    AICA(RING_BUFFER) = SOUND_RING >> 11;  // RBL 0: 8192 words
    AICA(MADRS(0)) = 0;
    AICA(MADRS(1)) = SOUND_ECHO_DELAY;
    AICA(COEF(0)) = COEF_ONE;
    AICA(COEF(6)) = COEF_ONE;
    for (unsigned int step = 0; step < 8; ++step)
        for (unsigned int w = 0; w < 4; ++w) AICA(MPRO(step, w)) = program[step][w];
    AICA(EFFECT_RETURN(0)) = SOUND_ECHO_LEVEL << 8 | PAN_LEFT;
}

static void key(unsigned int channel, unsigned int play, int on) {
    CHANNEL(channel, CH_PLAY) = play | (on ? KEY_ON : 0) | KEY_EXECUTE;
    if (on) ++MAILBOX(MAILBOX_KEY_ONS);
}

// Timer A's interrupt, through the vector at 0x1C: check its level, clear it, acknowledge it and
// take the sequence's next step.
void fiq_handler(void) {
    if ((AICA(FIQ_LEVEL) & 7) != SOUND_FIQ_LEVEL) ++MAILBOX(MAILBOX_BAD_LEVEL);
    AICA(SCIRE) = TIMER_A_BIT;
    AICA(FIQ_ACK) = 1;
    const unsigned int tick = MAILBOX(MAILBOX_FIQS)++ % SOUND_CYCLE_TICKS;
    if (tick == 0) {
        // One key-execute write keys the sample off (its key bit cleared) and the tone on.
        if (MAILBOX(MAILBOX_FIQS) > 1) ++MAILBOX(MAILBOX_CYCLES);
        CHANNEL(SOUND_SAMPLE_CHANNEL, CH_PLAY) = sample_play;
        key(SOUND_TONE_CHANNEL, tone_play, 1);
    } else if (tick == SOUND_TONE_OFF) {
        key(SOUND_TONE_CHANNEL, tone_play, 0);
    } else if (tick == SOUND_SAMPLE_ON) {
        key(SOUND_SAMPLE_CHANNEL, sample_play, 1);
    }
}

static void start_timer(void) {
    AICA(TIMER_B) = 7u << 8;  // B and C at their slowest, never enabled
    AICA(TIMER_C) = 7u << 8;
    AICA(TIMER_A) = SOUND_TIMER_PRESCALE << 8;  // count 0
    // Timer A's interrupt index is 6: its level is bit 6 of the three level registers.
    AICA(SCILV(0)) = (SOUND_FIQ_LEVEL & 1) ? TIMER_A_BIT : 0;
    AICA(SCILV(1)) = (SOUND_FIQ_LEVEL & 2) ? TIMER_A_BIT : 0;
    AICA(SCILV(2)) = (SOUND_FIQ_LEVEL & 4) ? TIMER_A_BIT : 0;
    AICA(SCIRE) = TIMER_A_BIT;
    AICA(SCIEB) = TIMER_A_BIT;
}

void driver_main(void) {
    for (unsigned int off = 0; off < MAILBOX_BYTES; off += 4) MAILBOX(off) = 0;
    write_sounds();
    AICA(MASTER) = 15;  // MVOL full, stereo
    set_up_channels();
    load_echo();
    start_timer();
    MAILBOX(MAILBOX_MAGIC) = SOUND_READY;
    __asm__ volatile("msr cpsr_c, #0x13" ::: "memory");  // unmask the fast interrupt
    for (;;) {
    }
}
