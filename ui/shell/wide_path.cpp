/*
 * Converts between UTF-8 and wide text one code point at a time. The width of wchar_t picks the
 * form at compile time: surrogate pairs where it has two bytes, one unit per code point elsewhere.
 */
#include "ui/shell/wide_path.h"

#include "ui/shell/utf8_path.h"
#include "ui/text/utf8.h"

namespace lanterix::frontend {

std::wstring wide_of_utf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        // The loop has no step of its own; this call moves at past the bytes it consumed.
        const char32_t c = ui::next_code_point(text, at);
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0x10000) {
                // U+1F600 leaves 0xF600 after the subtraction; its upper bits give 0xD83D and its
                // low ten bits 0xDE00.
                out += wchar_t(0xD800 + ((c - 0x10000) >> 10));
                out += wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
                continue;
            }
        }
        out += wchar_t(c);
    }
    return out;
}

std::string utf8_of_wide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = char32_t(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            // A high surrogate is joined only with a low one directly after it, and the extra step
            // skips that second unit.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() &&
                char32_t(text[i + 1]) >= 0xDC00 && char32_t(text[i + 1]) < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
                ++i;
            }
        }
        // A surrogate left unpaired, or a value beyond Unicode's range, has no UTF-8 form and
        // becomes U+FFFD.
        if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) c = 0xFFFD;
        ui::append_utf8(out, c);
    }
    return out;
}

std::filesystem::path path_of_wide(const std::wstring& text) {
#ifdef _WIN32
    return std::filesystem::path(text);
#else
    return path_of_utf8(utf8_of_wide(text));
#endif
}

}  // namespace lanterix::frontend
