/* Ordinary compiled code: a table-driven CRC-32, a recursive quicksort, 64-bit products and
   shifts, a bytecode interpreter (switch jump tables), signed byte and halfword tables, calls
   through pointers and structure copies. Built for the sound CPU and for the host, whose run
   is the second reference. Halfwords are only read (there is no STRH) and nothing divides
   (the programs have no libgcc). */
#include "crc32.h"
#include "guest_io.h"

/* Exercises compiled integer code from fixed seeds and reports each workload as named hex words,
   so that two builds can be compared line by line. One generator state in main feeds the byte
   fill, the numbers to sort, the table indices and the record keys in that order, so adding or
   moving a draw changes the later results. wide_mix works from a seed of its own. The random bytes
   serve both the CRC and the calls through pointers. */
static unsigned char data[4096];
static int numbers[200];

/* The negative entries need sign-extending loads: read as unsigned, -1 would be 255 here and 65535
   in steps. */
static const signed char deltas[16] = {-128, -77, -3, -1, 0, 1, 2, 5, 9, 17, 33, 65, 100, 120, 126, 127};
static const short steps[12] = {-32768, -20000, -1234, -2, -1, 0, 1, 7, 300, 4096, 20000, 32767};

static void line(const char* name, unsigned int value) {
    put_str(name);
    put_char(' ');
    put_hex(value);
    put_char('\n');
}

/* Arithmetic wraps modulo 2^32. The lowest bit simply alternates, so the callers that want varied
   values shift the low bits away. */
static unsigned int next_random(unsigned int* state) {
    *state = *state * 1103515245u + 12345u;
    return *state;
}

static void quicksort(int* a, int lo, int hi) {
    while (lo < hi) {
        const int pivot = a[(lo + hi) >> 1];
        int i = lo, j = hi;
        /* Both scans stop on values equal to the pivot, and the swap then moves both indices, so
           runs of duplicates still make progress. The loop ends with j < i, leaving lo..j and
           i..hi to sort. */
        while (i <= j) {
            while (a[i] < pivot) ++i;
            while (a[j] > pivot) --j;
            if (i <= j) {
                const int t = a[i];
                a[i++] = a[j];
                a[j--] = t;
            }
        }
        /* Recursing into the smaller part and looping on the larger keeps the stack shallow, as
           each nested call gets at most half the range. */
        if (j - lo < hi - i) {
            quicksort(a, lo, j);
            lo = i;
        } else {
            quicksort(a, i, hi);
            hi = j;
        }
    }
}

static unsigned long long wide_mix(unsigned int seed) {
    unsigned long long acc = 0x0123456789ABCDEFull;
    long long sacc = -1;
    for (int i = 0; i < 300; ++i) {
        /* The first initializer is complete before the second starts, so a is the earlier draw on
           any compiler. */
        const unsigned int a = next_random(&seed), b = next_random(&seed);
        /* Widening one factor first keeps all 64 bits of the product. */
        acc += (unsigned long long)a * b;
        acc ^= acc >> (b & 63);
        const unsigned int turn = a & 7;
        /* A turn of 0 must be skipped because acc >> 64 is undefined. */
        if (turn) acc = (acc << turn) | (acc >> (64 - turn));
        sacc += (long long)(int)a * (int)b;
        /* Shifting right by 3 each round keeps the signed sum in range, as one product can reach
           2^62 in size. */
        sacc = (sacc >> 3) ^ (long long)(int)a;
    }
    return acc ^ (unsigned long long)sacc;
}

/* A small stack machine: every opcode is a case of one switch. */
enum { op_push, op_add, op_sub, op_mul, op_xor, op_shl, op_shr, op_dup, op_swap, op_jnz, op_dec, op_halt };

/* The bytecode must keep the stack within 16 slots and reach op_halt, with two values left. The
   program below uses at most 4 slots. */
static unsigned int interpret(const unsigned char* code) {
    unsigned int stack[16];
    int sp = 0;
    unsigned int pc = 0, steps_run = 0;
    for (;;) {
        ++steps_run;
        switch (code[pc++]) {
            case op_push: stack[sp++] = code[pc++]; break;
            case op_add: --sp; stack[sp - 1] += stack[sp]; break;
            case op_sub: --sp; stack[sp - 1] -= stack[sp]; break;
            case op_mul: --sp; stack[sp - 1] *= stack[sp]; break;
            case op_xor: --sp; stack[sp - 1] ^= stack[sp]; break;
            case op_shl: stack[sp - 1] <<= 3; break;
            case op_shr: stack[sp - 1] >>= 1; break;
            case op_dup: stack[sp] = stack[sp - 1]; ++sp; break;
            case op_swap: {
                const unsigned int t = stack[sp - 1];
                stack[sp - 1] = stack[sp - 2];
                stack[sp - 2] = t;
                break;
            }
            /* The target is an absolute byte index, and the tested value stays on the stack. In
               the program, index 4 is the first op_swap, and the first pass turns acc from 1 into
               (3 ^ 8) + 7 = 18. */
            case op_jnz: {
                const unsigned int target = code[pc++];
                if (stack[sp - 1]) pc = target;
                break;
            }
            case op_dec: stack[sp - 1] -= 1; break;
            /* The counter, now 0, is on top, so the result lies one below it. The step count
               includes the halt: 2 + 40*12 + 1 = 483. */
            case op_halt: return stack[sp - 2] ^ (steps_run << 16);
        }
    }
}

/* acc = 1; n = 40; loop: swap; acc = acc * 3 ^ (acc << 3) + 7; swap; n--; jnz loop */
static const unsigned char program[] = {
    op_push, 1, op_push, 40,
    op_swap, op_dup, op_push, 3, op_mul, op_swap, op_shl, op_xor, op_push, 7, op_add, op_swap,
    op_dec, op_jnz, 4, op_halt,
};

struct record {
    unsigned int key;
    signed char small;
    unsigned char bytes[7];
};

static unsigned int fold_add(unsigned int a, unsigned int b) { return a + b; }
static unsigned int fold_xor_rotate(unsigned int a, unsigned int b) { return ((a << 5) | (a >> 27)) ^ b; }
static unsigned int fold_mul(unsigned int a, unsigned int b) { return a * 31u + b; }

int main(void) {
    unsigned int seed = 12345;
    make_crc_table();
    for (unsigned int i = 0; i < sizeof data; ++i) data[i] = (unsigned char)(next_random(&seed) >> 23);
    line("crc32", crc32(data, sizeof data));

    for (int i = 0; i < 200; ++i) numbers[i] = (int)next_random(&seed) >> 7;
    quicksort(numbers, 0, 199);
    unsigned int sorted = 1, sum = 0;
    /* One pair out of order clears the flag for good. */
    for (int i = 1; i < 200; ++i) sorted &= numbers[i - 1] <= numbers[i];
    for (int i = 0; i < 200; ++i) sum = sum * 33u + (unsigned int)numbers[i];
    line("sorted", sorted);
    line("sorted sum", sum);

    const unsigned long long wide = wide_mix(99);
    line("wide high", (unsigned int)(wide >> 32));
    line("wide low", (unsigned int)wide);

    line("interpreter", interpret(program));

    int signed_sum = 0;
    for (int i = 0; i < 1000; ++i) {
        const unsigned int r = next_random(&seed);
        /* The divisor is a constant, so the compiler can multiply instead of calling a division
           routine. */
        signed_sum += deltas[(r >> 8) & 15] * steps[(r >> 16) % 12];
    }
    line("signed tables", (unsigned int)signed_sum);

    unsigned int (*const folds[3])(unsigned int, unsigned int) = {fold_add, fold_xor_rotate, fold_mul};
    unsigned int folded = 0;
    /* Low bits 00 pick fold_add, 10 picks fold_xor_rotate, and 01 or 11 picks fold_mul. */
    for (unsigned int i = 0; i < sizeof data; ++i) folded = folds[data[i] & 3 ? (data[i] & 1) + 1 : 0](folded, data[i]);
    line("calls through pointers", folded);

    struct record records[8], copies[8];
    for (int i = 0; i < 8; ++i) {
        records[i].key = next_random(&seed);
        records[i].small = (signed char)(records[i].key >> 3);
        for (int k = 0; k < 7; ++k) records[i].bytes[k] = (unsigned char)(records[i].key >> k);
    }
    for (int i = 0; i < 8; ++i) copies[7 - i] = records[i];
    /* The sum takes the first field, the sign-extended small and the last byte, so a copy that
       drops either end of the structure shows up. */
    unsigned int copied = 0;
    for (int i = 0; i < 8; ++i)
        copied = copied * 7u + copies[i].key + (unsigned int)copies[i].small + copies[i].bytes[6];
    line("structure copies", copied);
    return 0;
}
