// Byte helpers, cache maintenance before and after DMA, timing and the CPU's control registers.
#include "testdisc.h"

void copy_bytes(void* dst, const void* src, unsigned n) {
    unsigned char* d = dst;
    const unsigned char* s = src;
    while (n--) *d++ = *s++;
}

void fill_bytes(void* dst, unsigned char v, unsigned n) {
    unsigned char* d = dst;
    while (n--) *d++ = v;
}

int same_bytes(const void* a, const void* b, unsigned n) {
    const unsigned char* x = a;
    const unsigned char* y = b;
    for (unsigned i = 0; i < n; ++i)
        if (x[i] != y[i]) return 0;
    return 1;
}

unsigned read_le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24);
}

unsigned read_le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

// DMA engines read memory, not the operand cache: write dirty lines back first.
void cache_writeback(const void* p, unsigned n) {
    unsigned a = (unsigned)p & ~31u;
    unsigned end = (unsigned)p + n;
    for (; a < end; a += 32) __asm__ volatile("ocbwb @%0" : : "r"(a) : "memory");
}

// After a DMA into memory, stale cache lines must not hide the new data.
void cache_invalidate(const void* p, unsigned n) {
    unsigned a = (unsigned)p & ~31u;
    unsigned end = (unsigned)p + n;
    for (; a < end; a += 32) __asm__ volatile("ocbi @%0" : : "r"(a) : "memory");
}

// TMU channel 2 runs free from start-up, one count down every 16 cycles.
unsigned tmu2_now(void) {
    return REG32(TMU_TCNT2);
}

// Waits until an interrupt counter reaches the target; 0 after about four fields.
int wait_count(volatile unsigned* counter, unsigned target) {
    unsigned start = tmu2_now();
    while (*counter < target) {
        if (start - tmu2_now() > 4u * FIELD_COUNTS) return 0;
    }
    return 1;
}

// SLEEP waits for the next interrupt, as a game's idle loop does.
void idle(void) {
    __asm__ volatile("sleep" ::: "memory");
}

// The same wait as wait_count, idling between interrupts.
int sleep_until(volatile unsigned* counter, unsigned target) {
    unsigned start = tmu2_now();
    while (*counter < target) {
        if (start - tmu2_now() > 4u * FIELD_COUNTS) return 0;
        idle();
    }
    return 1;
}

unsigned float_bits(float f) {
    union {
        float f;
        unsigned u;
    } x = {f};
    return x.u;
}

unsigned data_byte_next(unsigned* state) {
    *state = (*state * 1103515245u + 12345u) & 0x7FFFFFFFu;
    return (*state >> 16) & 0xFF;
}

unsigned get_sr(void) {
    unsigned sr;
    __asm__ volatile("stc sr, %0" : "=r"(sr));
    return sr;
}

void set_sr(unsigned sr) {
    __asm__ volatile("ldc %0, sr" : : "r"(sr) : "memory");
}

unsigned get_vbr(void) {
    unsigned vbr;
    __asm__ volatile("stc vbr, %0" : "=r"(vbr));
    return vbr;
}

void set_vbr(unsigned vbr) {
    __asm__ volatile("ldc %0, vbr" : : "r"(vbr) : "memory");
}

void set_imask(unsigned level) {
    set_sr((get_sr() & ~0xF0u) | ((level & 0xF) << 4));
}
