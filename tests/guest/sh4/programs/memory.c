/* Memory and string operations of every width: copies, fills, compares, reversals, packed
   structures and unaligned byte assembly. */
#include "guest_io.h"

/* Fills static buffers from formulas, puts them through hand-written copy, reverse, checksum and
   compare loops, and prints a digest of each stage. The stages run in order: buf_b is the shifted
   copy of buf_a, then reversed in place before both are summed. */
static unsigned char buf_a[1024], buf_b[1024];
static unsigned short words[256];

/* The members are accessed by name, so padding bytes between them do not enter the total. */
struct Packed {
    unsigned char tag;
    unsigned short len;
    unsigned int value;
    signed char delta;
};

static unsigned int str_len(const char* s) {
    const char* p = s;
    while (*p) ++p;
    return (unsigned int)(p - s);
}

static int str_cmp(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    /* Comparing as unsigned char keeps the sign of the result the same whether plain char is
       signed or not. */
    return (unsigned char)*a - (unsigned char)*b;
}

static void mem_copy(void* d, const void* s, unsigned int n) {
    unsigned char* dp = d;
    const unsigned char* sp = s;
    while (n--) *dp++ = *sp++;
}

/* Adler-32: a is one plus the sum of the bytes and b the sum of the successive a values, both
   modulo 65521. A single byte 1 gives a = 2, b = 2 and the result 0x00020002. */
static unsigned int checksum(const unsigned char* p, unsigned int n) {
    unsigned int a = 1, b = 0;
    for (unsigned int i = 0; i < n; ++i) {
        a = (a + p[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

int main(void) {
    for (int i = 0; i < 1024; ++i) buf_a[i] = (unsigned char)(i * 7 + (i >> 3));
    /* The offset of 3 gives source and destination different alignments; bytes 0-2 and 1003-1023
       of buf_b stay zero. */
    mem_copy(buf_b + 3, buf_a, 1000);
    for (int i = 0; i < 512; ++i) {
        unsigned char t = buf_b[i];
        buf_b[i] = buf_b[1023 - i];
        buf_b[1023 - i] = t;
    }
    put_str("adler ");
    put_hex(checksum(buf_a, 1024));
    put_str(" ");
    put_hex(checksum(buf_b, 1024));
    put_str("\n");

    for (int i = 0; i < 256; ++i) words[i] = (unsigned short)(i * 0x1234u);
    unsigned int wsum = 0;
    /* The cast to short sign-extends: words[8] is 0x91A0 and enters the product as 0xFFFF91A0. */
    for (int i = 0; i < 256; ++i) wsum += (unsigned int)(short)words[i] * (unsigned int)i;
    put_str("words ");
    put_hex(wsum);
    put_str("\n");

    unsigned int unaligned = 0;
    for (int i = 0; i < 32; ++i)
        unaligned += (unsigned int)buf_a[i + 1] | ((unsigned int)buf_a[i + 2] << 8) |
                     ((unsigned int)buf_a[i + 3] << 16) | ((unsigned int)buf_a[i + 4] << 24);
    put_str("unaligned ");
    put_hex(unaligned);
    put_str("\n");

    struct Packed items[8];
    for (int i = 0; i < 8; ++i) {
        items[i].tag = (unsigned char)(0xF0 + i);
        items[i].len = (unsigned short)(1000 * i);
        items[i].value = 0xDEADBEEFu ^ (unsigned int)i;
        items[i].delta = (signed char)(-i * 9);
    }
    int total = 0;
    for (int i = 0; i < 8; ++i)
        total += items[i].tag + items[i].len + (int)(items[i].value & 0xFFF) + items[i].delta;
    put_str("struct ");
    put_dec(total);
    put_str("\n");

    const char* words_list[] = {"delta", "alpha", "charlie", "bravo", "echo", "alphabet"};
    int order = 0;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) order = order * 3 + (str_cmp(words_list[i], words_list[j]) > 0);
    put_str("strings ");
    put_dec((int)str_len("the quick brown fox"));
    put_str(" ");
    put_hex((unsigned int)order);
    put_str("\n");
    return 0;
}
