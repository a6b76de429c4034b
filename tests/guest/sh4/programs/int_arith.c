/* Integer arithmetic: add/sub with carries, 32x32 and 64-bit products, 32-bit division and
   remainder, shifts of every amount, and a small LCG-driven mix. */
#include "guest_io.h"

/* Draws pairs of pseudo-random words and folds products, quotients, remainders and shifts of them
   into two running mixes, then prints those with a few fixed cases. The generator's state lives in
   main and wraps modulo 2^32, so the order of the draws decides the output. */
static unsigned int lcg(unsigned int* s) {
    *s = *s * 1103515245u + 12345u;
    return *s;
}

static void line(const char* name, unsigned int v) {
    put_str(name);
    put_str(" ");
    put_hex(v);
    put_str("\n");
}

int main(void) {
    unsigned int seed = 1;
    unsigned int sum = 0, x = 0;
    for (int i = 0; i < 2000; ++i) {
        /* Setting the low bit of b keeps the divisor from being zero. */
        unsigned int a = lcg(&seed), b = lcg(&seed) | 1;
        int sa = (int)a, sb = (int)b;
        sum += a * b;
        sum ^= a / b + a % b;
        sum += (unsigned int)(sa / sb) + (unsigned int)(sa % sb);
        x += (unsigned int)(((unsigned long long)a * b) >> 32);
        x ^= (unsigned int)(((long long)sa * sb) >> 29);
        sum += (a << (b & 31)) ^ (a >> (b & 31)) ^ (unsigned int)(sa >> (b & 31));
    }
    line("mix", sum);
    line("mul64", x);

    unsigned long long big = 0x123456789ABCDEFull;
    for (int i = 0; i < 40; ++i) big = big * 3 + (big >> 7) - (unsigned long long)i;
    put_str("big ");
    put_hex64(big);
    put_str("\n");

    int neg = -123456789;
    put_str("div ");
    /* Division truncates toward zero, so this prints -123456 and the remainder below is -789. */
    put_dec(neg / 1000);
    put_str(" ");
    put_dec(neg % 1000);
    put_str(" ");
    put_dec((int)(0x80000000u / 7u));
    put_str("\n");

    unsigned short h = 0xFFFF;
    signed char c = -5;
    unsigned char uc = 250;
    line("narrow", (unsigned int)(h * h) + (unsigned int)(c * 3) + uc * uc);
    return (int)(sum & 0x3F);
}
