/* Compute-bound guest work for the interpreter benchmark: a table-driven CRC-32 over a buffer
   and an insertion sort, repeated forever. */
#include "crc32.h"

static unsigned char buffer[4096];
static int values[128];
volatile unsigned int sink;

static void sort(int* v, int n) {
    for (int i = 1; i < n; ++i) {
        int x = v[i], j = i - 1;
        while (j >= 0 && v[j] > x) v[j + 1] = v[j], --j;
        v[j + 1] = x;
    }
}

int main(void) {
    make_crc_table();
    unsigned int seed = 12345;
    for (;;) {
        for (int i = 0; i < 4096; ++i) buffer[i] = (unsigned char)(seed = seed * 1664525u + 1013904223u) ;
        sink = crc32(buffer, sizeof buffer);
        for (int i = 0; i < 128; ++i) values[i] = (int)(seed = seed * 69069u + 1u);
        sort(values, 128);
        sink ^= (unsigned int)values[64];
    }
}
