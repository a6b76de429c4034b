/* Output for freestanding test programs: the Linux write and exit system calls (the same
   numbers on SH-4 and ARM; each runtime's guest_syscall makes the call), and a few formatting
   helpers. */
#ifndef KORVID_TESTS_GUEST_IO_H
#define KORVID_TESTS_GUEST_IO_H

long guest_syscall(long number, long a, long b, long c);
void guest_write(const char* data, unsigned long length);
void guest_exit(int code) __attribute__((noreturn));
void put_str(const char* text);
void put_hex(unsigned long value);           /* eight hex digits */
void put_hex64(unsigned long long value);    /* sixteen hex digits */
void put_dec(long value);
void put_udec64(unsigned long long value);
void put_char(char c);

#endif
