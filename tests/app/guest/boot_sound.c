/* A boot file that sounds as a game does: it holds the ARM7 in reset, copies a sound driver and
   a one-cycle square wave into sound RAM, sets up channel 0 to loop the wave at 441 Hz, keys it
   on and releases the ARM7, whose driver then counts timer interrupts. */
#define AICA(off) (*(volatile unsigned int*)(0xA0700000u + (off)))
#define SOUND_RAM ((volatile unsigned char*)0xA0800000u)
#define WAVE_AT 0x10000u    /* the wave in sound RAM */
#define WAVE_LENGTH 100u    /* samples: 44100 / 100 = 441 Hz at pitch 1024 */
#define DRIVER_COUNT 0x1000u /* where the driver counts its interrupts */

extern const unsigned char sound_driver[];
extern const unsigned char sound_driver_end[];

void _start(void) __attribute__((section(".text.start"), noreturn));

void _start(void) {
    AICA(0x2C00) = 1; /* ARM7 held in reset */
    for (const unsigned char* p = sound_driver; p < sound_driver_end; ++p) {
        SOUND_RAM[p - sound_driver] = *p;
    }
    volatile unsigned short* wave = (volatile unsigned short*)(SOUND_RAM + WAVE_AT);
    for (unsigned int i = 0; i < WAVE_LENGTH; ++i) {
        wave[i] = i < WAVE_LENGTH / 2 ? 16000 : (unsigned short)-16000;
    }
    AICA(0x2800) = 15;               /* MVOL full */
    AICA(0x04) = WAVE_AT & 0xFFFF;   /* SA */
    AICA(0x08) = 0;                  /* LSA */
    AICA(0x0C) = WAVE_LENGTH;        /* LEA */
    AICA(0x10) = 31;                 /* AR 31 */
    AICA(0x14) = (15u << 10) | 31;   /* no key rate scaling, RR 31 */
    AICA(0x18) = 0;                  /* octave 0, FNS 0: pitch 1024 */
    AICA(0x24) = 15u << 8;           /* DISDL 15, centre */
    AICA(0x28) = 0x20;               /* TL 0, filter off */
    AICA(0x00) = 0xC000u | 0x200u | (WAVE_AT >> 16); /* key on, loop, 16-bit */
    AICA(0x2C00) = 0;                /* release the ARM7 */
    volatile unsigned int* seen = (volatile unsigned int*)0x8C100000u;
    for (;;) *seen = *(volatile unsigned int*)(SOUND_RAM + DRIVER_COUNT);
}
