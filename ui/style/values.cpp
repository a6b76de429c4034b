/*
 * Converts property text into lengths and colours, returning nullopt for anything it cannot read
 * in full. Both parsers trim their input first, so surrounding whitespace does not matter, but
 * whitespace inside a value makes it fail. parse_colour tries the name table before the
 * hexadecimal forms. No state is kept between calls.
 */
#include "ui/style/values.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace lanterix::ui {

std::string_view trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\n' ||
                           text[begin] == '\r'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' ||
                           text[end - 1] == '\r'))
        --end;
    return text.substr(begin, end - begin);
}

// strtof reads the number and whatever follows must be exactly a known unit: "12px" gives 12 with
// "px" left over, while "12 px" leaves " px" and is refused.
std::optional<Length> parse_length(std::string_view text, bool allow_auto, bool allow_number) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    if (text == "auto" || text == "none") {
        if (!allow_auto) return std::nullopt;
        return Length::automatic();
    }
    // strtof needs a terminated string, which a view does not promise. end and unit point into
    // this copy, so it has to outlive them.
    std::string copy(text);
    char* end = nullptr;
    float value = std::strtof(copy.c_str(), &end);
    if (end == copy.c_str()) return std::nullopt;
    std::string_view unit(end);
    if (unit == "px") return Length{value, Unit::px};
    if (unit == "dp") return Length{value, Unit::dp};
    if (unit == "%") return Length{value, Unit::percent};
    // Without a unit, allow_number decides first: "0" is then a plain number, otherwise zero
    // pixels. "5" is refused unless allow_number is set.
    if (unit.empty()) {
        if (allow_number) return Length{value, Unit::number};
        if (value == 0) return Length{0, Unit::px};
    }
    return std::nullopt;
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColour {
    std::string_view name;
    Colour colour;
};

// The sixteen basic colours of CSS and "transparent".
constexpr NamedColour kNamedColours[] = {
    {"black", {0, 0, 0, 255}},      {"silver", {192, 192, 192, 255}},
    {"gray", {128, 128, 128, 255}}, {"white", {255, 255, 255, 255}},
    {"maroon", {128, 0, 0, 255}},   {"red", {255, 0, 0, 255}},
    {"purple", {128, 0, 128, 255}}, {"fuchsia", {255, 0, 255, 255}},
    {"green", {0, 128, 0, 255}},    {"lime", {0, 255, 0, 255}},
    {"olive", {128, 128, 0, 255}},  {"yellow", {255, 255, 0, 255}},
    {"navy", {0, 0, 128, 255}},     {"blue", {0, 0, 255, 255}},
    {"teal", {0, 128, 128, 255}},   {"aqua", {0, 255, 255, 255}},
    {"transparent", {0, 0, 0, 0}},
};

// Names are compared without regard to ASCII case, as CSS keywords are.
std::optional<Colour> named_colour(std::string_view text) {
    // Only the input is lowered, so the table names must be in lower case. The length check also
    // keeps n.name[i] in range.
    for (const NamedColour& n : kNamedColours) {
        if (n.name.size() != text.size()) continue;
        bool same = true;
        for (size_t i = 0; i < text.size() && same; ++i) {
            char c = text[i];
            same = (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) == n.name[i];
        }
        if (same) return n.colour;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Colour> parse_colour(std::string_view text) {
    text = trim(text);
    if (auto named = named_colour(text)) return named;
    // The shortest form, "#rgb", has four characters; the size test also protects text[0] when the
    // input is empty.
    if (text.size() < 4 || text[0] != '#') return std::nullopt;
    std::string_view digits = text.substr(1);
    // All digits are checked before the lambdas run, because hex_digit's -1 would otherwise be
    // mixed into a channel value.
    for (char c : digits) {
        if (hex_digit(c) < 0) return std::nullopt;
    }
    auto pair = [&](size_t i) {
        return uint8_t(hex_digit(digits[i]) * 16 + hex_digit(digits[i + 1]));
    };
    // Times 17 doubles the digit: 'a' is 10 and becomes 170, the same as "aa". By pairs, "#e8ecf4"
    // gives 232, 236, 244 and alpha 255.
    auto single = [&](size_t i) { return uint8_t(hex_digit(digits[i]) * 17); };
    switch (digits.size()) {
        case 3:
            return Colour{single(0), single(1), single(2), 255};
        case 4:
            return Colour{single(0), single(1), single(2), single(3)};
        case 6:
            return Colour{pair(0), pair(2), pair(4), 255};
        case 8:
            return Colour{pair(0), pair(2), pair(4), pair(6)};
        default:
            return std::nullopt;
    }
}

}  // namespace lanterix::ui
