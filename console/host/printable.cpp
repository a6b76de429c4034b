/*
 * Escapes outside text in a single pass. Printable ASCII is copied, a byte from 0x80 up is tried
 * as the start of a UTF-8 character, and whatever fails is escaped as one byte, after which the
 * scan resumes at the very next byte.
 */
#include "console/host/printable.h"

#include <cstdint>

namespace korvid::host {

namespace {

// The length of the well-formed UTF-8 character at the start of `text` that a terminal shows
// as such (no overlong form, no surrogate, nothing past U+10FFFF, no C1 control); 0 otherwise.
std::size_t shown_character(std::string_view text) {
    const auto byte = [&](std::size_t i) { return std::uint8_t(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint32_t code = 0;
    // C0 and C1 could begin only overlong forms, so two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A character cut off by the end of the text is refused before its missing bytes are read.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Catches overlong forms by length: E0 80 AF decodes to 0x2F, below the 0x800 that three bytes
    // require.
    if (code < smallest[length] || code > 0x10FFFF) return 0;
    if (code >= 0xD800 && code <= 0xDFFF) return 0;
    // C2 80 to C2 9F are well formed but decode to the C1 controls.
    if (code < 0xA0) return 0;
    return length;
}

}  // namespace

std::string printable(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = std::uint8_t(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            ++i;
            continue;
        }
        if (const std::size_t length = c >= 0x80 ? shown_character(text.substr(i)) : 0) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
        ++i;
    }
    return out;
}

}  // namespace korvid::host
