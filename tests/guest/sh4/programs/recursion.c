/* Recursion: Fibonacci, Ackermann, towers of Hanoi, partition counts and mutual
   recursion. */
#include "guest_io.h"

/* Exercises deep and branching call trees and prints their results, each computed by plain
   recursion without stored intermediate values. Only hanoi reports through shared state, so it has
   to run before moves is printed. */
static unsigned int fib(int n) { return n < 2 ? (unsigned int)n : fib(n - 1) + fib(n - 2); }

static int ackermann(int m, int n) {
    if (m == 0) return n + 1;
    if (n == 0) return ackermann(m - 1, 1);
    return ackermann(m - 1, ackermann(m, n - 1));
}

static unsigned int moves;
static void hanoi(int n, int from, int to, int via) {
    if (n == 0) return;
    hanoi(n - 1, from, via, to);
    /* Each move adds a number built from its pegs, so moving one disc from 1 to 3 adds 6. */
    moves += (unsigned int)(from * 3 + to);
    hanoi(n - 1, via, to, from);
}

/* Partitions of n into parts of at most k. */
static unsigned int partitions(int n, int k) {
    /* Testing n first makes partitions(0, 0) count as 1, the empty partition. */
    if (n == 0) return 1;
    if (n < 0 || k == 0) return 0;
    /* Either a part of size k is used or k is given up: partitions(3, 2) is partitions(1, 2) +
       partitions(3, 1) = 1 + 1. */
    return partitions(n - k, k) + partitions(n, k - 1);
}

static int is_odd(unsigned int n);
static int is_even(unsigned int n) { return n == 0 ? 1 : is_odd(n - 1); }
static int is_odd(unsigned int n) { return n == 0 ? 0 : is_even(n - 1); }

int main(void) {
    put_str("fib ");
    put_dec((int)fib(24));
    put_str("\nack ");
    put_dec(ackermann(2, 9));
    put_str(" ");
    put_dec(ackermann(3, 4));
    hanoi(14, 1, 3, 2);
    put_str("\nhanoi ");
    put_hex(moves);
    put_str("\npartitions ");
    put_dec((int)partitions(40, 40));
    put_str("\nparity ");
    put_dec(is_even(777) * 10 + is_odd(1001));
    put_str("\n");
    return (int)(fib(15) & 0xFF);
}
