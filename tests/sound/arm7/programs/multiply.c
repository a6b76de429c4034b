/* MUL and MLA and the four long multiplies, with and without S, over a table of operands,
   accumulators and incoming flags: one line per instruction folding the result words and
   flags. */
#include "probe.h"

/* Runs each multiply instruction over every pair of operands from this table, with three sets of
   incoming flags and four accumulator choices, and prints one hash per instruction. Generated
   wrappers of one common signature set the flags, execute the instruction and hand back three
   words, which main folds in a fixed order. The hash depends on that order, so rearranging the
   tables or the loops changes the printed lines even when each result stays the same. */
static const unsigned values[] = {0,          1,          2,          0xFFFFFFFF, 0x7FFFFFFF,
                                  0x80000000, 0x0000FFFF, 0x00010000, 0x12345678, 0xFFFFFF00,
                                  0x00FF00FF, 0xFEDCBA98};
/* All clear, all set, and only C and V set. The forms without S have to hand these back unchanged,
   while the S forms set N and Z from the result. */
static const unsigned flag_sets[] = {0x00000000, 0xF0000000, 0x30000000};

/* Both kinds of wrapper fill three words, so main can fold them alike: the 32-bit forms put 0 in
   out[1], where the long forms put the high word. */
typedef void (*mul_fn)(unsigned flags, unsigned a, unsigned b, unsigned lo, unsigned hi,
                       unsigned* out);

/* 32-bit forms: out = {Rd, flags}; the accumulator is lo. */
#define MUL_FN(name, text)                                                                   \
    static void name(unsigned flags, unsigned a, unsigned b, unsigned lo, unsigned hi,       \
                     unsigned* out) {                                                        \
        unsigned r, f;                                                                       \
        (void)hi;                                                                            \
        __asm__ volatile("msr cpsr_f, %[fl]\n\t" text "\n\tmrs %[f], cpsr"                   \
                         : [r] "=&r"(r), [f] "=&r"(f)                                        \
                         : [fl] "r"(flags), [a] "r"(a), [b] "r"(b), [c] "r"(lo)              \
                         : "cc");                                                            \
        out[0] = r;                                                                          \
        out[1] = 0;                                                                          \
        out[2] = f & 0xF0000000;                                                             \
    }

/* 64-bit forms: out = {RdLo, RdHi, flags}; RdHi:RdLo start as hi:lo. */
#define LONG_FN(name, text)                                                                  \
    static void name(unsigned flags, unsigned a, unsigned b, unsigned lo, unsigned hi,       \
                     unsigned* out) {                                                        \
        unsigned f;                                                                          \
        __asm__ volatile("msr cpsr_f, %[fl]\n\t" text "\n\tmrs %[f], cpsr"                   \
                         : [lo] "+&r"(lo), [hi] "+&r"(hi), [f] "=&r"(f)                      \
                         : [fl] "r"(flags), [a] "r"(a), [b] "r"(b)                           \
                         : "cc");                                                            \
        out[0] = lo;                                                                         \
        out[1] = hi;                                                                         \
        out[2] = f & 0xF0000000;                                                             \
    }

/* X32 and X64 select the wrapper, since the operand names in the text must match those its asm
   declares. Signed and unsigned forms part in the high word: 0xFFFFFFFF times itself is
   0xFFFFFFFE:00000001 for UMULL but 0:00000001 for SMULL. */
#define MULTIPLIES(X32, X64)                              \
    X32(mul, "mul %[r], %[a], %[b]")                      \
    X32(muls, "muls %[r], %[a], %[b]")                    \
    X32(mla, "mla %[r], %[a], %[b], %[c]")                \
    X32(mlas, "mlas %[r], %[a], %[b], %[c]")              \
    X64(umull, "umull %[lo], %[hi], %[a], %[b]")          \
    X64(umulls, "umulls %[lo], %[hi], %[a], %[b]")        \
    X64(umlal, "umlal %[lo], %[hi], %[a], %[b]")          \
    X64(umlals, "umlals %[lo], %[hi], %[a], %[b]")        \
    X64(smull, "smull %[lo], %[hi], %[a], %[b]")          \
    X64(smulls, "smulls %[lo], %[hi], %[a], %[b]")        \
    X64(smlal, "smlal %[lo], %[hi], %[a], %[b]")          \
    X64(smlals, "smlals %[lo], %[hi], %[a], %[b]")

MULTIPLIES(MUL_FN, LONG_FN)

struct mul_case {
    const char* name;
    mul_fn run;
};

#define MUL_CASE(name, text) {#name, name},
/* Both arguments are the same row macro because the two kinds of wrapper share the mul_fn type. */
static const struct mul_case cases[] = {MULTIPLIES(MUL_CASE, MUL_CASE)};

int main(void) {
    for (unsigned i = 0; i < COUNT(cases); ++i) {
        unsigned hash = fold_start, count = 0;
        for (unsigned f = 0; f < COUNT(flag_sets); ++f)
            for (unsigned a = 0; a < COUNT(values); ++a)
                for (unsigned b = 0; b < COUNT(values); ++b)
                    for (unsigned k = 0; k < 4; ++k) {
                        /* accumulators: 0, and pairs from the table */
                        const unsigned lo = k ? values[(a + 3 * k) % COUNT(values)] : 0;
                        /* The different strides, 3 and 5, pair lo and hi with varied entries, and
                           the modulo keeps the index in the table. With a = b = 10 and k = 2, lo
                           is values[4], 0x7FFFFFFF, and hi is values[8], 0x12345678. */
                        const unsigned hi = k ? values[(b + 5 * k) % COUNT(values)] : 0;
                        unsigned out[3];
                        /* MUL, UMULL and SMULL get nonzero accumulators too, which shows that the
                           old contents of the result registers do not leak into the product. */
                        cases[i].run(flag_sets[f], values[a], values[b], lo, hi, out);
                        hash = fold(fold(fold(hash, out[0]), out[1]), out[2]);
                        ++count;
                    }
        /* count is 3 * 12 * 12 * 4 = 1728 for every instruction, and it changes with the size of
           either table. */
        report(cases[i].name, count, hash);
    }
    return 0;
}
