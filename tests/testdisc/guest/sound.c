// The sound driver's start as a game does it: the ARM7 held in reset while its driver is copied
// into sound RAM, then released; the driver reports through its mailbox.
#include "sound_layout.h"
#include "testdisc.h"

#define AICA_REG(off) (0xA0700000u + (off))
#define AICA_ARM_RESET AICA_REG(0x2C00)
#define SOUND_RAM 0xA0800000u
#define MAILBOX(off) REG32(SOUND_RAM + SOUND_MAILBOX + (off))

extern const unsigned char sound_driver[];
extern const unsigned char sound_driver_end[];

static unsigned sound_start_time;

void start_sound(void) {
    unsigned bytes = (unsigned)(sound_driver_end - sound_driver);
    if (!check(bytes <= SOUND_DRIVER_MAX, "sound driver fits below its stacks")) return;
    REG32(AICA_ARM_RESET) = 1;
    for (unsigned off = 0; off < MAILBOX_BYTES; off += 4) MAILBOX(off) = 0;
    for (unsigned off = 0; off < bytes; off += 4)
        REG32(SOUND_RAM + off) = read_le32(sound_driver + off);
    check_eq("sound driver copied into sound ram", REG32(SOUND_RAM + 4),
             read_le32(sound_driver + 4));
    REG32(AICA_ARM_RESET) = 0;
    sound_start_time = tmu2_now();
    unsigned start = sound_start_time;
    while (MAILBOX(MAILBOX_MAGIC) != SOUND_READY && start - tmu2_now() < 4u * FIELD_COUNTS) idle();
    check_eq("sound driver runs on the arm7", MAILBOX(MAILBOX_MAGIC), SOUND_READY);
}

void check_sound(void) {
    // One timer interrupt every SOUND_TICK_SAMPLES samples of 4535 cycles, 16 cycles a count.
    unsigned elapsed = sound_start_time - tmu2_now();
    unsigned ticks = elapsed / (SOUND_TICK_SAMPLES * 4535u / 16u);
    check_range("sound driver timer interrupts by the sample clock", MAILBOX(MAILBOX_FIQS),
                ticks > 0 ? ticks - 1 : 0, ticks + 1);
    check_eq("sound driver interrupts at their level", MAILBOX(MAILBOX_BAD_LEVEL), 0);
    unsigned cycles = MAILBOX(MAILBOX_CYCLES);
    check(cycles >= 1, "sound driver sequence repeats");
    check_range("sound driver key-ons: tone and sample each cycle", MAILBOX(MAILBOX_KEY_ONS),
                2 * cycles, 2 * cycles + 2);
}
