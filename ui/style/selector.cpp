/*
 * Splits selector text at commas, each piece at whitespace, and each word into a tag, an id,
 * classes and the two pseudo-class flags. parse_selector_group does the splitting and adds up the
 * specificity, while parse_compound reads one word. The first error ends the whole group with a
 * message. out may then already hold the selectors finished before the error, so a caller has to
 * discard it on false.
 */
#include "ui/style/selector.h"

#include "ui/style/values.h"

namespace lanterix::ui {

namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 names stay whole. Without the cast they
// would compare as negative where char is signed.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool parse_compound(std::string_view text, CompoundSelector& out, std::string& message) {
    size_t i = 0;
    auto name = [&]() {
        size_t start = i;
        while (i < text.size() && is_name_char(text[i])) ++i;
        return std::string(text.substr(start, i - start));
    };
    if (i < text.size() && text[i] == '*') {
        out.tag = "*";
        ++i;
    } else if (i < text.size() && is_name_char(text[i])) {
        out.tag = name();
    }
    // Each round takes one marker character and the name behind it: in "p.note:hover" the tag p is
    // already read, then come '.' with note and ':' with hover. A marker without a name, as in
    // "p." or "a::b", fails.
    while (i < text.size()) {
        char c = text[i++];
        std::string n = name();
        if (n.empty()) {
            message = "malformed selector '" + std::string(text) + "'";
            return false;
        }
        if (c == '.') {
            out.classes.push_back(n);
        } else if (c == '#') {
            out.id = n;
        } else if (c == ':' && n == "hover") {
            out.hover = true;
        } else if (c == ':' && n == "focus") {
            out.focus = true;
        } else {
            message = c == ':' ? "unsupported pseudo-class ':" + n + "'"
                               : "malformed selector '" + std::string(text) + "'";
            return false;
        }
    }
    if (out.tag.empty() && out.id.empty() && out.classes.empty() && !out.hover && !out.focus) {
        message = "empty selector";
        return false;
    }
    return true;
}

}  // namespace

bool parse_selector_group(std::string_view text, std::vector<ComplexSelector>& out,
                          std::string& message) {
    size_t i = 0;
    // The test is <= so that a trailing comma yields one more, empty piece: for "a," i becomes 2,
    // the text size, and the piece is rejected. Empty text fails the same way.
    while (i <= text.size()) {
        size_t end = text.find(',', i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view one = trim(text.substr(i, end - i));
        i = end + 1;
        if (one.empty()) {
            message = "empty selector in '" + std::string(trim(text)) + "'";
            return false;
        }
        ComplexSelector complex;
        uint32_t ids = 0, classes = 0, types = 0;
        size_t j = 0;
        while (j < one.size()) {
            size_t start = j;
            while (j < one.size() && one[j] != ' ' && one[j] != '\t' && one[j] != '\n' &&
                   one[j] != '\r')
                ++j;
            std::string_view word = one.substr(start, j - start);
            while (j < one.size() &&
                   (one[j] == ' ' || one[j] == '\t' || one[j] == '\n' || one[j] == '\r'))
                ++j;
            // Matches only a combinator set off by whitespace; "a>b" is a single word, which
            // parse_compound rejects as malformed.
            if (word == ">" || word == "+" || word == "~") {
                message = "unsupported combinator '" + std::string(word) + "'";
                return false;
            }
            CompoundSelector compound;
            if (!parse_compound(word, compound, message)) return false;
            ids += compound.id.empty() ? 0 : 1;
            classes += uint32_t(compound.classes.size()) + compound.hover + compound.focus;
            types += (!compound.tag.empty() && compound.tag != "*") ? 1 : 0;
            complex.parts.push_back(std::move(compound));
        }
        // "div.a #b:hover" has one id, two classes or pseudo-classes and one type, giving 65536 +
        // 512 + 1 = 66049.
        complex.specificity = ids << 16 | classes << 8 | types;
        out.push_back(std::move(complex));
        if (end == text.size()) break;
    }
    return true;
}

}  // namespace lanterix::ui
