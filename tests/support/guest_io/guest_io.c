/* The Linux write and exit calls and the formatting helpers, shared by every guest
   architecture; only guest_syscall differs. */
#include "guest_io.h"

void guest_write(const char* data, unsigned long length) { guest_syscall(4, 1, (long)data, (long)length); }

void guest_exit(int code) {
    guest_syscall(1, code, 0, 0);
    for (;;) {
    }
}

void put_char(char c) { guest_write(&c, 1); }

void put_str(const char* text) {
    unsigned long n = 0;
    while (text[n]) ++n;
    guest_write(text, n);
}

static const char hex_digits[] = "0123456789abcdef";

void put_hex(unsigned long value) {
    char buf[8];
    for (int i = 7; i >= 0; --i, value >>= 4) buf[i] = hex_digits[value & 15];
    guest_write(buf, 8);
}

void put_hex64(unsigned long long value) {
    put_hex((unsigned long)(value >> 32));
    put_hex((unsigned long)value);
}

/* Decimal without 64-bit division: the libgcc helpers need a PIC register. */
void put_udec64(unsigned long long value) {
    char buf[24];
    int n = 0;
    do {
        unsigned long long q = 0, r = 0;
        for (int bit = 63; bit >= 0; --bit) {
            r = (r << 1) | ((value >> bit) & 1);
            if (r >= 10) {
                r -= 10;
                q |= 1ULL << bit;
            }
        }
        buf[n++] = (char)('0' + r);
        value = q;
    } while (value);
    char out[24];
    for (int i = 0; i < n; ++i) out[i] = buf[n - 1 - i];
    guest_write(out, (unsigned long)n);
}

void put_dec(long value) {
    if (value < 0) {
        put_char('-');
        put_udec64((unsigned long long)(-(long long)value));
    } else {
        put_udec64((unsigned long long)value);
    }
}
