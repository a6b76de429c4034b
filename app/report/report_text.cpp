/*
 * Formats one piece through a fixed stack buffer and appends it to the string, cutting what does
 * not fit.
 */
#include "app/report/report_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void append_format(std::string& out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the uncut length, so for n = 600 kept is 511, leaving out the terminator.
    const std::size_t kept = static_cast<std::size_t>(n) < sizeof buffer
                                 ? static_cast<std::size_t>(n)
                                 : sizeof buffer - 1;
    out.append(buffer, kept);
    const std::size_t length = std::strlen(format);
    if (kept < static_cast<std::size_t>(n) && kept != 0 && length != 0 &&
        format[length - 1] == '\n') {
        out.back() = '\n';
    }
}
