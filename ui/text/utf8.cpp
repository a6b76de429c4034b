/*
 * Converts between UTF-8 and code points and escapes text for messages. Decoding moves an index
 * held by the caller forward by at least one byte per call, so loops that run to the end of the
 * text finish; the escaping is such a loop and copies the source bytes it stepped over.
 */
#include "ui/text/utf8.h"

namespace lanterix::ui {

// Needs `at` below text.size(). The lead byte gives the length and top bits, and each following
// byte adds six: e2 82 ac goes 0x2, 0x82, 0x20ac.
char32_t next_code_point(std::string_view text, size_t& at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xe0) == 0xc0) {
        extra = 1;
        cp = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
        extra = 2;
        cp = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        ++at;
        return 0xfffd;
    }
    // A sequence cut off by the end skips only its lead byte.
    if (at + size_t(extra) >= text.size()) {
        ++at;
        return 0xfffd;
    }
    for (int i = 1; i <= extra; ++i) {
        unsigned char c = byte(at + size_t(i));
        if ((c & 0xc0) != 0x80) {
            ++at;
            return 0xfffd;
        }
        cp = cp << 6 | (c & 0x3f);
    }
    at += size_t(extra) + 1;
    return cp;
}

// For example, 0xe9 becomes c3 a9.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t start = at;
        char32_t cp = next_code_point(text, at);
        // A genuine U+FFFD takes three bytes, so a one-byte step marks a decoding failure.
        bool malformed =
            cp == 0xfffd && at - start == 1 && static_cast<unsigned char>(text[start]) >= 0x80;
        if (cp < 0x20 || cp == 0x7f || malformed) {
            auto byte = static_cast<unsigned char>(text[start]);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
            continue;
        }
        out.append(text.substr(start, at - start));
    }
    return out;
}

}  // namespace lanterix::ui
