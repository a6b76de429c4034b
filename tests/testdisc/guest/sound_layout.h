// What the test disc's boot program, its sound driver and the tests that listen to it agree on:
// where the driver sits in sound RAM, its mailbox, and the sounds it plays. Plain macros, so the
// SH-4 program, the ARM7 driver (its assembly too, hence no suffixes on the stack addresses)
// and the host tests can all include it.
#ifndef TESTDISC_SOUND_LAYOUT_H
#define TESTDISC_SOUND_LAYOUT_H

// Sound RAM offsets: the driver image from 0 (its vectors first), its stacks, the mailbox it
// reports through and the effect processor's delay ring.
#define SOUND_DRIVER_MAX 0x8000
#define SOUND_FIQ_STACK 0xD000
#define SOUND_SVC_STACK 0xE000
#define SOUND_MAILBOX 0xF000
#define SOUND_RING 0x100000u
#define SOUND_RING_WORDS 0x2000u

// Mailbox words (offsets from SOUND_MAILBOX), written by the driver and read by the SH-4.
#define MAILBOX_MAGIC 0x00u      // SOUND_READY once the driver has set everything up
#define MAILBOX_FIQS 0x04u       // timer interrupts taken
#define MAILBOX_BAD_LEVEL 0x08u  // interrupts whose level was not SOUND_FIQ_LEVEL
#define MAILBOX_KEY_ONS 0x0Cu    // channels the driver keyed on
#define MAILBOX_CYCLES 0x10u     // sequences completed
#define MAILBOX_BYTES 0x20u
#define SOUND_READY 0x41524D37u  // "7MRA" in memory: the driver runs

// Timer A paces the driver: one count every 2^SOUND_TIMER_PRESCALE samples, an interrupt at
// every wrap of its 8-bit count, at the interrupt level SOUND_FIQ_LEVEL.
#define SOUND_TIMER_PRESCALE 4u
#define SOUND_TICK_SAMPLES (256u << SOUND_TIMER_PRESCALE)
#define SOUND_FIQ_LEVEL 5u

// The sequence, in timer ticks: the tone keys on at tick 0 of every cycle and off at
// SOUND_TONE_OFF; the looped sample keys on at SOUND_SAMPLE_ON and off at the next cycle's tick 0.
#define SOUND_CYCLE_TICKS 8u
#define SOUND_TONE_OFF 4u
#define SOUND_SAMPLE_ON 5u

// The tone: channel 0, a 32-sample sine of amplitude SOUND_TONE_AMPLITUDE looped, on the left.
// Octave -2 with FNS 284 steps (1024 + 284) / 4 = 327 / 1024 samples per output sample,
// 440 Hz at 44,100 samples a second. TL 8 and a decay to DL 2 attenuate it by 8 + 2 x 8 = 24
// units of 3/8 dB.
#define SOUND_TONE_CHANNEL 0u
#define SOUND_TONE_LENGTH 32u
#define SOUND_TONE_AMPLITUDE 24000
#define SOUND_TONE_OCTAVE 14u  // -2 in four bits
#define SOUND_TONE_FNS 284u
#define SOUND_TONE_PITCH 327u  // (0x400 | FNS) >> 2
#define SOUND_TONE_TL 8u
#define SOUND_TONE_AR 20u
#define SOUND_TONE_D1R 16u
#define SOUND_TONE_DL 2u
#define SOUND_TONE_RR 28u
#define SOUND_TONE_ATTENUATION (SOUND_TONE_TL + 8u * SOUND_TONE_DL)

// The looped sample: channel 1, 8-bit PCM, an intro of SOUND_SAMPLE_LOOP_START samples and then
// the loop up to SOUND_SAMPLE_LOOP_END at pitch 1024, on the right at DISDL 13 (half). Its
// effect send feeds the delay, whose echo comes back on the left at EFSDL 13.
#define SOUND_SAMPLE_CHANNEL 1u
#define SOUND_SAMPLE_LOOP_START 40u
#define SOUND_SAMPLE_LOOP_END 120u
#define SOUND_SAMPLE_LEVEL 13u
#define SOUND_ECHO_LEVEL 13u

// The effect program delays its input by this many samples.
#define SOUND_ECHO_DELAY 3000u

#endif
