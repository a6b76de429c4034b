/* Shared pieces of the instruction programs: the status flags set and read around one
   instruction, and results folded into one line per instruction form. */
#ifndef KORVID_TESTS_ARM7_PROBE_H
#define KORVID_TESTS_ARM7_PROBE_H

#include "guest_io.h"

#define COUNT(array) (sizeof(array) / sizeof((array)[0]))

/* FNV-1a over the bytes of each word. */
static inline unsigned fold(unsigned hash, unsigned word) {
    for (int i = 0; i < 4; ++i) {
        hash ^= (word >> (8 * i)) & 0xFF;
        hash *= 16777619u;
    }
    return hash;
}

enum { fold_start = 2166136261u };

/* "name count hash": how many results went into the hash and the hash itself. */
static inline void report(const char* name, unsigned count, unsigned hash) {
    put_str(name);
    put_char(' ');
    put_hex(count);
    put_char(' ');
    put_hex(hash);
    put_char('\n');
}

static inline void report_words(const char* name, const unsigned* words, int n) {
    put_str(name);
    for (int i = 0; i < n; ++i) {
        put_char(' ');
        put_hex(words[i]);
    }
    put_char('\n');
}

/* N, Z, C and V in the top bits of the status word, in every combination. */
static const unsigned all_flags[16] = {
    0x00000000, 0x10000000, 0x20000000, 0x30000000, 0x40000000, 0x50000000,
    0x60000000, 0x70000000, 0x80000000, 0x90000000, 0xA0000000, 0xB0000000,
    0xC0000000, 0xD0000000, 0xE0000000, 0xF0000000,
};

#endif
