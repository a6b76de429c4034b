/* The sixteen data-processing operations with and without S, over every operand form: the
   rotated immediates, each immediate shift (LSR and ASR #32 and RRX among them) and each
   register shift, by amounts 0, 1, 31, 32, 33, 255 and more. One line per operation and form
   folds the result and flags over a table of operands and incoming flags. */
#include "probe.h"

/* Runs ARM data-processing instructions one at a time from chosen flags and operands, and reports
   a count and a hash for each pairing of instruction and operand form. Two X-macro lists are
   crossed twice, once to define a function per pair and once to fill the case table, so functions
   and entries stay in step. main walks that table, sizes its loops by the entry's kind, and folds
   each run's result and flags into a hash that starts afresh for each case. */
static const unsigned values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x9ABCDEF0};
/* N, Z, C and V are bits 31 down to 28, so these are no flags, C alone, all four, and Z with V.
   Carry is clear in two sets and set in two, which matters to ADC, SBC, RSC and RRX because they
   read it. */
static const unsigned flag_sets[] = {0x00000000, 0x20000000, 0xF0000000, 0x50000000};
/* A register shift uses only the low byte of its register: 0x100 acts as a shift by 0 and leaves
   the carry alone, and 0xFFFFFF21 acts as 33. */
static const unsigned amounts[] = {0, 1, 4, 31, 32, 33, 255, 0x100, 0xFFFFFF21};

enum kind { immediate, shift_by_immediate, shift_by_register };

/* out[0] receives the destination register and out[1] the four flag bits. The destination is
   zeroed before the flags are set, so TST, TEQ, CMP and CMN, which write no register, give a
   steady 0 there. */
typedef void (*alu_fn)(unsigned flags, unsigned a, unsigned b, unsigned s, unsigned* out);

/* One instruction between setting the flags and reading them back. */
#define ALU_FN(name, text)                                                               \
    static void name(unsigned flags, unsigned a, unsigned b, unsigned s, unsigned* out) { \
        unsigned r, f;                                                                    \
        __asm__ volatile("mov %[r], #0\n\tmsr cpsr_f, %[fl]\n\t" text "\n\tmrs %[f], cpsr" \
                         : [r] "=&r"(r), [f] "=&r"(f)                                     \
                         : [fl] "r"(flags), [a] "r"(a), [b] "r"(b), [s] "r"(s)            \
                         : "cc");                                                         \
        out[0] = r;                                                                       \
        out[1] = f & 0xF0000000;                                                          \
    }

/* 0xFF000000 and 0xC000003F are 0xFF rotated right by 8 and by 2. With S, a rotated immediate
   makes a logical operation take its carry from bit 31 of the operand, while 0xFF and 0 need no
   rotation and keep the old carry. */
#define FORMS(X, V, P)                                     \
    X(V, imm_ff, immediate, P "#0xFF")                     \
    X(V, imm_ff000000, immediate, P "#0xFF000000")         \
    X(V, imm_c000003f, immediate, P "#0xC000003F")         \
    X(V, imm_0, immediate, P "#0")                         \
    X(V, reg, shift_by_immediate, P "%[b]")                \
    X(V, lsl_1, shift_by_immediate, P "%[b], lsl #1")      \
    X(V, lsl_31, shift_by_immediate, P "%[b], lsl #31")    \
    X(V, lsr_1, shift_by_immediate, P "%[b], lsr #1")      \
    X(V, lsr_31, shift_by_immediate, P "%[b], lsr #31")    \
    X(V, lsr_32, shift_by_immediate, P "%[b], lsr #32")    \
    X(V, asr_1, shift_by_immediate, P "%[b], asr #1")      \
    X(V, asr_31, shift_by_immediate, P "%[b], asr #31")    \
    X(V, asr_32, shift_by_immediate, P "%[b], asr #32")    \
    X(V, ror_1, shift_by_immediate, P "%[b], ror #1")      \
    X(V, ror_31, shift_by_immediate, P "%[b], ror #31")    \
    X(V, rrx, shift_by_immediate, P "%[b], rrx")           \
    X(V, lsl_reg, shift_by_register, P "%[b], lsl %[s]")   \
    X(V, lsr_reg, shift_by_register, P "%[b], lsr %[s]")   \
    X(V, asr_reg, shift_by_register, P "%[b], asr %[s]")   \
    X(V, ror_reg, shift_by_register, P "%[b], ror %[s]")

#define VARIANTS(X)                                                                   \
    X(ands, "ands %[r], %[a], ") X(and, "and %[r], %[a], ")                         \
    X(eors, "eors %[r], %[a], ") X(eor, "eor %[r], %[a], ")                         \
    X(subs, "subs %[r], %[a], ") X(sub, "sub %[r], %[a], ")                         \
    X(rsbs, "rsbs %[r], %[a], ") X(rsb, "rsb %[r], %[a], ")                         \
    X(adds, "adds %[r], %[a], ") X(add, "add %[r], %[a], ")                         \
    X(adcs, "adcs %[r], %[a], ") X(adc, "adc %[r], %[a], ")                         \
    X(sbcs, "sbcs %[r], %[a], ") X(sbc, "sbc %[r], %[a], ")                         \
    X(rscs, "rscs %[r], %[a], ") X(rsc, "rsc %[r], %[a], ")                         \
    X(tst, "tst %[a], ") X(teq, "teq %[a], ") X(cmp, "cmp %[a], ") X(cmn, "cmn %[a], ") \
    X(orrs, "orrs %[r], %[a], ") X(orr, "orr %[r], %[a], ")                         \
    X(movs, "movs %[r], ") X(mov, "mov %[r], ")                                     \
    X(bics, "bics %[r], %[a], ") X(bic, "bic %[r], %[a], ")                         \
    X(mvns, "mvns %[r], ") X(mvn, "mvn %[r], ")

/* Pastes a function name such as adds_lsr_32. K is unused, but the parameters must match those of
   CASE_FORM because FORMS expands either one. */
#define DEFINE_FORM(V, F, K, TEXT) ALU_FN(V##_##F, TEXT)
#define DEFINE_VARIANT(V, P) FORMS(DEFINE_FORM, V, P)
VARIANTS(DEFINE_VARIANT)

struct alu_case {
    const char* name;
    alu_fn run;
    enum kind kind;
};

#define CASE_FORM(V, F, K, TEXT) {#V " " #F, V##_##F, K},
#define CASE_VARIANT(V, P) FORMS(CASE_FORM, V, P)
static const struct alu_case cases[] = {VARIANTS(CASE_VARIANT)};

int main(void) {
    for (unsigned i = 0; i < COUNT(cases); ++i) {
        const struct alu_case* c = &cases[i];
        /* An operand the form does not read stays at its first table entry, since looping over it
           would only repeat runs. The counts come to 4*6 = 24 runs for an immediate, 4*6*6 = 144
           for an immediate shift and 144*9 = 1296 for a register shift. */
        const unsigned b_count = c->kind == immediate ? 1 : COUNT(values);
        const unsigned s_count = c->kind == shift_by_register ? COUNT(amounts) : 1;
        unsigned hash = fold_start, count = 0;
        for (unsigned f = 0; f < COUNT(flag_sets); ++f)
            for (unsigned a = 0; a < COUNT(values); ++a)
                for (unsigned b = 0; b < b_count; ++b)
                    for (unsigned s = 0; s < s_count; ++s) {
                        unsigned out[2];
                        /* For "adds reg" with 0x7FFFFFFF and 1, out becomes 0x80000000 and
                           0x90000000, that is N and V. */
                        c->run(flag_sets[f], values[a], values[b], amounts[s], out);
                        hash = fold(fold(hash, out[0]), out[1]);
                        ++count;
                    }
        report(c->name, count, hash);
    }
    return 0;
}
