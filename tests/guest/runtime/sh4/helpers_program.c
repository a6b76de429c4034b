/* Runs SHAD, SHLD, NEGC, DIV0S with DIV1 steps, CMP/STR, MAC.L and MAC.W over the shared input
   table and prints one line per result, in the order the host test computes them. */
#include "guest_io.h"
#include "helper_cases.h"

static void line(const char* name, unsigned int index, const unsigned int* values, int count) {
    put_str(name);
    put_char(' ');
    put_dec((long)index);
    for (int i = 0; i < count; ++i) {
        put_char(' ');
        put_hex(values[i]);
    }
    put_char('\n');
}

static unsigned int shad(unsigned int n, unsigned int m) {
    __asm__("shad %1,%0" : "+r"(n) : "r"(m));
    return n;
}

static unsigned int shld(unsigned int n, unsigned int m) {
    __asm__("shld %1,%0" : "+r"(n) : "r"(m));
    return n;
}

static unsigned int cmp_str(unsigned int n, unsigned int m) {
    unsigned int t;
    __asm__("cmp/str %2,%1\n\tmovt %0" : "=r"(t) : "r"(n), "r"(m) : "t");
    return t;
}

/* NEGC with T given; out[0] = result, out[1] = T after. */
static void negc(unsigned int m, unsigned int t_in, unsigned int* out) {
    unsigned int n, t;
    if (t_in) {
        __asm__ volatile("sett\n\tnegc %2,%0\n\tmovt %1" : "=&r"(n), "=&r"(t) : "r"(m) : "t");
    } else {
        __asm__ volatile("clrt\n\tnegc %2,%0\n\tmovt %1" : "=&r"(n), "=&r"(t) : "r"(m) : "t");
    }
    out[0] = n;
    out[1] = t;
}

/* DIV0S Rm,Rn, then DIV_STEPS times DIV1 Rm,Rn; out = T after DIV0S, then Rn and T per step. */
static void div_steps(unsigned int m, unsigned int n, unsigned int* out) {
    unsigned int* p = out;
    __asm__ volatile(
        "div0s %2,%0\n\t"
        "movt r0\n\t"
        "mov.l r0,@%1\n\t"
        "add #4,%1\n\t"
        ".rept 8\n\t"
        "div1 %2,%0\n\t"
        "mov.l %0,@%1\n\t"
        "add #4,%1\n\t"
        "movt r0\n\t"
        "mov.l r0,@%1\n\t"
        "add #4,%1\n\t"
        ".endr"
        : "+r"(n), "+r"(p)
        : "r"(m)
        : "r0", "t", "memory");
}

/* MAC.L with S set or clear; out = MACH, MACL. */
static void mac_l(const unsigned int* c, int saturate, unsigned int* out) {
    unsigned int words[2] = {c[2], c[3]};
    unsigned int* a = &words[0];
    unsigned int* b = &words[1];
    unsigned int hi, lo;
    if (saturate) {
        __asm__ volatile(
            "lds %4,mach\n\tlds %5,macl\n\tsets\n\tmac.l @%2+,@%3+\n\tclrs\n\t"
            "sts mach,%0\n\tsts macl,%1"
            : "=&r"(hi), "=&r"(lo), "+r"(a), "+r"(b)
            : "r"(c[0]), "r"(c[1])
            : "macl", "mach", "memory");
    } else {
        __asm__ volatile(
            "lds %4,mach\n\tlds %5,macl\n\tclrs\n\tmac.l @%2+,@%3+\n\t"
            "sts mach,%0\n\tsts macl,%1"
            : "=&r"(hi), "=&r"(lo), "+r"(a), "+r"(b)
            : "r"(c[0]), "r"(c[1])
            : "macl", "mach", "memory");
    }
    out[0] = hi;
    out[1] = lo;
}

/* MAC.W with S set or clear; out = MACH, MACL. Each halfword sits alone in an aligned word,
   because qemu-sh4 7.2 reads MAC.W operands as 32-bit words. */
static void mac_w(const unsigned int* c, int saturate, unsigned int* out) {
    unsigned int halves[2] = {c[2] & 0xFFFF, c[3] & 0xFFFF};
    unsigned int* a = &halves[0];
    unsigned int* b = &halves[1];
    unsigned int hi, lo;
    if (saturate) {
        __asm__ volatile(
            "lds %4,mach\n\tlds %5,macl\n\tsets\n\tmac.w @%2+,@%3+\n\tclrs\n\t"
            "sts mach,%0\n\tsts macl,%1"
            : "=&r"(hi), "=&r"(lo), "+r"(a), "+r"(b)
            : "r"(c[0]), "r"(c[1])
            : "macl", "mach", "memory");
    } else {
        __asm__ volatile(
            "lds %4,mach\n\tlds %5,macl\n\tclrs\n\tmac.w @%2+,@%3+\n\t"
            "sts mach,%0\n\tsts macl,%1"
            : "=&r"(hi), "=&r"(lo), "+r"(a), "+r"(b)
            : "r"(c[0]), "r"(c[1])
            : "macl", "mach", "memory");
    }
    out[0] = hi;
    out[1] = lo;
}

int main(void) {
    unsigned int out[1 + 2 * DIV_STEPS];
    for (unsigned int i = 0; i < PAIR_CASES; ++i) {
        unsigned int n = pair_cases[i][0], m = pair_cases[i][1];
        out[0] = shad(n, m);
        line("shad", i, out, 1);
        out[0] = shld(n, m);
        line("shld", i, out, 1);
        out[0] = cmp_str(n, m);
        line("cmpstr", i, out, 1);
        negc(n, 0, out);
        line("negc0", i, out, 2);
        negc(n, 1, out);
        line("negc1", i, out, 2);
        div_steps(n, m, out);
        line("div", i, out, 1 + 2 * DIV_STEPS);
    }
    for (unsigned int i = 0; i < MAC_CASES; ++i) {
        mac_l(mac_cases[i], 0, out);
        line("macl", i, out, 2);
        mac_l(mac_cases[i], 1, out);
        line("macls", i, out, 2);
        mac_w(mac_cases[i], 0, out);
        line("macw", i, out, 2);
        mac_w(mac_cases[i], 1, out);
        line("macws", i, out, 2);
    }
    put_str("done\n");
    return 0;
}
