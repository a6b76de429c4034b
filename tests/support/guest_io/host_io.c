/* Host build of the guest programs' output functions, for the reference output. */
#include <stdio.h>
#include <stdlib.h>

#include "guest_io.h"

/* No system call is made here: the functions below print through stdio, and this one just returns
   0. */
long guest_syscall(long number, long a, long b, long c) {
    (void)number, (void)a, (void)b, (void)c;
    return 0;
}

void guest_write(const char* data, unsigned long length) { fwrite(data, 1, length, stdout); }

void guest_exit(int code) {
    fflush(stdout);
    exit(code);
}

void put_char(char c) { guest_write(&c, 1); }

void put_str(const char* text) { fputs(text, stdout); }

/* The mask keeps eight digits where the host's long has 64 bits: -1 prints ffffffff, as the
   guest's put_hex does. */
void put_hex(unsigned long value) { printf("%08lx", value & 0xFFFFFFFFul); }

void put_hex64(unsigned long long value) { printf("%016llx", value); }

void put_udec64(unsigned long long value) { printf("%llu", value); }

void put_dec(long value) { printf("%ld", value); }
