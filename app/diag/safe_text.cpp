/*
 * Appends text and numbers to a buffer the caller owns. All appends end in the counted str, which
 * drops what does not fit and restores the terminating zero; the number methods first build their
 * digits backwards in local arrays. Each returns the object, so calls can be chained.
 */
#include "app/diag/safe_text.h"

namespace korvid::diag {

SafeText& SafeText::str(const char* s) {
    if (!s) return *this;
    size_t n = 0;
    while (s[n]) ++n;
    return str(s, n);
}

SafeText& SafeText::str(const char* s, size_t n) {
    // One byte stays free for the terminating zero.
    for (size_t i = 0; i < n && len_ + 1 < cap_; ++i) buf_[len_++] = s[i];
    terminate();
    return *this;
}

SafeText& SafeText::ch(char c) {
    return str(&c, 1);
}

SafeText& SafeText::dec(uint64_t v) {
    // The largest value, 18446744073709551615, has exactly 20 digits.
    char digits[20];
    unsigned n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    char out[20];
    for (unsigned i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return str(out, n);
}

SafeText& SafeText::sdec(int64_t v) {
    if (v < 0) {
        ch('-');
        // Negating as unsigned also covers INT64_MIN, whose magnitude has no int64_t form.
        return dec(0 - static_cast<uint64_t>(v));
    }
    return dec(static_cast<uint64_t>(v));
}

SafeText& SafeText::hex(uint64_t v, unsigned min_digits, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[16];
    unsigned n = 0;
    do {
        digits[n++] = set[v & 15];
        v >>= 4;
    } while (v);
    // Padding must stay within the 16-byte arrays.
    if (min_digits > 16) min_digits = 16;
    while (n < min_digits) digits[n++] = '0';
    char out[16];
    for (unsigned i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return str(out, n);
}

SafeText& SafeText::ptr(uint64_t v) {
    if (v == 0) return str("(nil)");
    return str("0x").hex(v);
}

}  // namespace korvid::diag
