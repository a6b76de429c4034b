/* LDM and STM in the four address orders, with and without write-back, over register lists
   of one to nine registers, and a load of the base register without write-back. r0 is the
   base; one line per form gives how far r0 moved, r1-r9 after the instruction and a fold of
   the buffer. */
#include "probe.h"

static unsigned buffer[64];

typedef void (*block_fn)(unsigned* base, unsigned* registers);

/* registers[0] holds the base on entry and r0 on return; registers[1-9] are r1-r9. */
#define BLOCK_FN(name, text)                                                              \
    static void name(unsigned* base, unsigned* registers) {                               \
        registers[0] = (unsigned)base;                                                    \
        __asm__ volatile("ldmia %[regs], {r0-r9}\n\t" text "\n\tstmia %[regs], {r0-r9}"   \
                         :                                                                \
                         : [regs] "r"(registers)                                          \
                         : "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9",    \
                           "memory");                                                     \
    }

#define ORDERS(X, OP, LIST, TAG)                                   \
    X(OP##ia_##TAG, #OP "ia r0, " LIST)                            \
    X(OP##ia_wb_##TAG, #OP "ia r0!, " LIST)                        \
    X(OP##ib_##TAG, #OP "ib r0, " LIST)                            \
    X(OP##ib_wb_##TAG, #OP "ib r0!, " LIST)                        \
    X(OP##da_##TAG, #OP "da r0, " LIST)                            \
    X(OP##da_wb_##TAG, #OP "da r0!, " LIST)                        \
    X(OP##db_##TAG, #OP "db r0, " LIST)                            \
    X(OP##db_wb_##TAG, #OP "db r0!, " LIST)

#define LISTS(X, OP)                                  \
    ORDERS(X, OP, "{r1}", one)                        \
    ORDERS(X, OP, "{r2, r3}", two)                    \
    ORDERS(X, OP, "{r1, r3, r5, r7, r9}", five)       \
    ORDERS(X, OP, "{r1-r9}", nine)

#define BLOCKS(X)                                   \
    LISTS(X, ldm)                                   \
    LISTS(X, stm)                                   \
    X(ldmia_base_first, "ldmia r0, {r0, r1, r2}")   \
    X(ldmib_base_middle, "ldmib r0, {r1, r0, r4}")  \
    X(ldmda_base_last, "ldmda r0, {r3, r4, r0}")    \
    X(stmia_base_first, "stmia r0, {r0, r5}")       \
    X(stmdb_base_first_wb, "stmdb r0!, {r0, r1, r2}")

BLOCKS(BLOCK_FN)

struct block_case {
    const char* name;
    block_fn run;
};

#define BLOCK_CASE(name, text) {#name, name},
static const struct block_case cases[] = {BLOCKS(BLOCK_CASE)};

int main(void) {
    for (unsigned i = 0; i < COUNT(cases); ++i) {
        unsigned words[11];
        for (unsigned k = 0; k < COUNT(buffer); ++k) buffer[k] = 0xB0000000 + k * 0x01010101;
        for (unsigned k = 1; k < 10; ++k) words[k] = 0xA0 + k;
        unsigned* const base = &buffer[32];
        cases[i].run(base, words);
        /* r0 as a distance from the base, so the line does not depend on where the buffer is;
           a base stored by STM shows the same way. */
        words[0] -= (unsigned)base;
        unsigned hash = fold_start;
        for (unsigned k = 0; k < COUNT(buffer); ++k) {
            const unsigned w = buffer[k] == (unsigned)base ? 0xBA5E : buffer[k];
            hash = fold(hash, w);
        }
        words[10] = hash;
        report_words(cases[i].name, words, 11);
    }
    return 0;
}
