/*
 * Turns text into pieces that can be joined into the menu's markup; only escape() makes arbitrary
 * text fit for that, the span helpers insert theirs unchanged.
 */
#include "ui/menu/markup.h"

namespace lanterix::frontend {

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the "&" of an entity just written is not escaped again: "a<b"
    // gives "a&lt;b".
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Different texts can give the same id: "a-b" and "a b" both become "a_b".
std::string id_part(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) c = '_';
    }
    return out;
}

bool is_on_value(std::string_view value) {
    return value != "off" && value != "none" && value != "false";
}

std::string hint_text(std::string_view text) {
    return "<span class=\"hint-text\">" + std::string(text) + "</span>";
}

std::string glyph(std::string_view text) {
    return "<span class=\"glyph\">" + std::string(text) + "</span>";
}

std::string keycap(const char* text) {
    // Building a std::string from null is undefined, hence the empty text.
    return "<span class=\"key\">" + std::string(text ? text : "") + "</span>";
}

}  // namespace lanterix::frontend
