#pragma once

#include <cstddef>
#include <cstdint>

namespace korvid::diag {

// A fixed-size text buffer filled without allocation, locks or the C library's formatting,
// so that a signal handler may build its messages in it. Text past the capacity is dropped.
class SafeText {
public:
    SafeText(char* buffer, size_t capacity) : buf_(buffer), cap_(capacity) { terminate(); }

    SafeText& str(const char* s);
    SafeText& str(const char* s, size_t n);
    SafeText& ch(char c);
    // Unsigned decimal, as "%llu".
    SafeText& dec(uint64_t v);
    // Signed decimal, as "%lld".
    SafeText& sdec(int64_t v);
    // Hexadecimal without prefix or leading zeros, at least min_digits digits ("%llx").
    SafeText& hex(uint64_t v, unsigned min_digits = 1, bool upper = false);
    // A pointer as the C library's "%p" prints it here: "0x" and lower-case digits, or "(nil)".
    SafeText& ptr(uint64_t v);

    void clear() {
        len_ = 0;
        terminate();
    }
    const char* data() const { return buf_; }
    size_t size() const { return len_; }

private:
    void terminate() {
        if (cap_) buf_[len_ < cap_ ? len_ : cap_ - 1] = '\0';
    }

    char* buf_;
    size_t cap_;
    size_t len_ = 0;
};

}  // namespace korvid::diag
