/* The fifteen conditions under all sixteen flag combinations, on a data-processing
   instruction and on a branch, and the return address BL leaves. One line per condition: a
   bit per flag combination that let the instruction run. */
#include "probe.h"

/* Each condition gets two generated functions that set the flags and return 1 if the conditional
   instruction took effect, 0 if not. main calls both with every entry of all_flags, packs the
   answers into one 16-bit mask per function and prints the two masks after the condition's name. A
   separate check of BL prints the last line. */
typedef unsigned (*cond_fn)(unsigned flags);

/* r is written before flags is read, so it is marked early-clobber; in a shared register the first
   mov would destroy the flags. In the branch form r starts at 1 and a taken branch skips the mov
   that clears it. */
#define COND_FNS(c)                                                                        \
    static unsigned mov_##c(unsigned flags) {                                              \
        unsigned r;                                                                        \
        __asm__ volatile("mov %[r], #0\n\tmsr cpsr_f, %[f]\n\tmov" #c " %[r], #1"          \
                         : [r] "=&r"(r)                                                    \
                         : [f] "r"(flags)                                                  \
                         : "cc");                                                          \
        return r;                                                                          \
    }                                                                                      \
    static unsigned b_##c(unsigned flags) {                                                \
        unsigned r;                                                                        \
        __asm__ volatile("mov %[r], #1\n\tmsr cpsr_f, %[f]\n\tb" #c " 1f\n\tmov %[r], #0\n1:" \
                         : [r] "=&r"(r)                                                    \
                         : [f] "r"(flags)                                                  \
                         : "cc");                                                          \
        return r;                                                                          \
    }

#define CONDITIONS(X) \
    X(eq) X(ne) X(cs) X(cc) X(mi) X(pl) X(vs) X(vc) X(hi) X(ls) X(ge) X(lt) X(gt) X(le) X(al)

CONDITIONS(COND_FNS)

struct cond_case {
    const char* name;
    cond_fn mov;
    cond_fn branch;
};

#define COND_CASE(c) {#c, mov_##c, b_##c},
static const struct cond_case cases[] = {CONDITIONS(COND_CASE)};

/* BL's link register minus the address after it. */
static unsigned bl_link_offset(void) {
    unsigned d;
    /* r1 takes the address of label 1, the instruction after BL, and the code at 2 subtracts it
       from lr, so a correct link gives 0. lr is in the clobber list because BL overwrites this
       function's own return address. */
    __asm__ volatile(
        "adr r1, 1f\n\t"
        "bl 2f\n"
        "1:\tb 3f\n"
        "2:\tsub %[d], lr, r1\n\t"
        "mov pc, lr\n"
        "3:"
        : [d] "=&r"(d)
        :
        : "r1", "lr", "cc");
    return d;
}

int main(void) {
    for (unsigned i = 0; i < COUNT(cases); ++i) {
        unsigned words[2] = {0, 0};
        for (unsigned f = 0; f < 16; ++f) {
            /* Bit f stands for the flags f << 28: N is bit 3 of f, Z bit 2, C bit 1, V bit 0. EQ
               needs Z, so f = 4 to 7 and 12 to 15 give 0xF0F0. */
            words[0] |= cases[i].mov(all_flags[f]) << f;
            words[1] |= cases[i].branch(all_flags[f]) << f;
        }
        report_words(cases[i].name, words, 2);
    }
    const unsigned link = bl_link_offset();
    report_words("bl link offset", &link, 1);
    return 0;
}
