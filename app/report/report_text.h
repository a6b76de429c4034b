#pragma once

#include <string>

#if defined(__GNUC__)
#define KORVID_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KORVID_PRINTF_FORMAT(fmt, args)
#endif

// Appends one printf-formatted piece of at most 511 characters; a cut piece whose format ends
// a line still ends it, so the lines after it stay lines of their own.
void append_format(std::string& out, const char* format, ...) KORVID_PRINTF_FORMAT(2, 3);
