/* Branch-heavy code: a switch-driven state machine, Collatz lengths, a sieve and sorting. */
#include "guest_io.h"

/* Runs four branch-heavy workloads in main, one after another, and prints each as a labelled line:
   the start below 3000 with the longest halve-or-triple chain, a state machine's counter, a prime
   count, and an ordering flag with a hash. The inputs are constants, and the sieve relies on
   static storage starting at zero. */
static int collatz(unsigned int n) {
    int steps = 0;
    /* A start of 0 would loop forever, since 0 >> 1 is 0; main begins at 1. */
    while (n != 1) {
        n = (n & 1) ? 3 * n + 1 : n >> 1;
        ++steps;
    }
    return steps;
}

static int machine(const char* s) {
    int state = 0, count = 0;
    for (; *s; ++s) {
        switch (state) {
            case 0: state = (*s == 'a') ? 1 : (*s == 'b') ? 2 : 0; break;
            case 1: state = (*s == 'b') ? 3 : (*s == 'a') ? 1 : 0; break;
            case 2: state = (*s == 'a') ? 4 : 0; break;
            case 3: ++count; state = (*s == 'a') ? 1 : 0; break;
            /* State 4 takes one character without testing it: "bab" goes 0, 2, 4 and back to 2
               with count 2. */
            case 4: count += 2; state = 2; break;
            default: state = 0;
        }
    }
    return count;
}

static unsigned char sieve[5000];
static int values[300];

int main(void) {
    int best = 0, best_n = 0;
    for (unsigned int n = 1; n < 3000; ++n) {
        int c = collatz(n);
        if (c > best) best = c, best_n = (int)n;
    }
    put_str("collatz ");
    put_dec(best_n);
    put_str(" ");
    put_dec(best);
    put_str("\n");

    put_str("machine ");
    put_dec(machine("abababbaababaabbbabaabbaaabbbababab"));
    put_str("\n");

    int primes = 0;
    for (int i = 2; i < 5000; ++i) {
        if (sieve[i]) continue;
        ++primes;
        for (int j = i * 2; j < 5000; j += i) sieve[j] = 1;
    }
    put_str("primes ");
    put_dec(primes);
    put_str("\n");

    unsigned int s = 7;
    for (int i = 0; i < 300; ++i) {
        s = s * 69069u + 1u;
        /* s >> 8 has 24 bits, so the values span -8388608 to 8388607 and the sort meets both
           signs. */
        values[i] = (int)(s >> 8) - (1 << 23);
    }
    for (int i = 1; i < 300; ++i) {
        int v = values[i], j = i - 1;
        while (j >= 0 && values[j] > v) values[j + 1] = values[j], --j;
        values[j + 1] = v;
    }
    int ordered = 1;
    unsigned int hash = 0;
    for (int i = 0; i < 300; ++i) {
        if (i && values[i - 1] > values[i]) ordered = 0;
        hash = hash * 31u + (unsigned int)values[i];
    }
    put_str("sorted ");
    put_dec(ordered);
    put_str(" ");
    put_hex(hash);
    put_str("\n");
    return best & 0x7F;
}
