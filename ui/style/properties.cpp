/*
 * Turns the text of style declarations into typed Declaration records. parse_declarations cuts a
 * block into name and value pairs and gives each to parse_property, which matches the name, checks
 * the value and expands shorthands into one record per side. A value is checked completely before
 * anything is appended, so a rejected declaration leaves the output as it was and only produces a
 * message. Records keep source order, and repeated properties are all kept.
 */
#include "ui/style/properties.h"

#include <array>
#include <charconv>
#include <string>

namespace lanterix::ui {

// Tells which properties an element takes from its parent when it sets none itself. A new
// PropertyId counts as not inherited until it is listed here.
bool is_inherited(PropertyId id) {
    switch (id) {
        case PropertyId::color:
        case PropertyId::font_family:
        case PropertyId::font_size:
        case PropertyId::font_weight:
        case PropertyId::line_height:
        case PropertyId::white_space:
        case PropertyId::cursor:
        case PropertyId::pointer_events:
        case PropertyId::text_align:
            return true;
        default:
            return false;
    }
}

namespace {

// The words are views into value and are valid only as long as its text is. Runs of blanks count
// as one gap, and empty or blank input gives no words.
std::vector<std::string_view> split_words(std::string_view value) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() &&
               (value[i] == ' ' || value[i] == '\t' || value[i] == '\n' || value[i] == '\r'))
            ++i;
        size_t start = i;
        while (i < value.size() && value[i] != ' ' && value[i] != '\t' && value[i] != '\n' &&
               value[i] != '\r')
            ++i;
        // Trailing blanks leave start at the end of the text, and this test keeps them from adding
        // an empty word.
        if (i > start) words.push_back(value.substr(start, i - start));
    }
    return words;
}

Declaration length_declaration(PropertyId id, Length length) {
    Declaration d;
    d.id = id;
    d.length = length;
    return d;
}

// The keyword field holds any integer value, an enum member as well as a font weight.
Declaration keyword_declaration(PropertyId id, int keyword) {
    Declaration d;
    d.id = id;
    d.keyword = keyword;
    return d;
}

Declaration colour_declaration(PropertyId id, Colour colour) {
    Declaration d;
    d.id = id;
    d.colour = colour;
    return d;
}

struct Keyword {
    std::string_view name;
    int value;
};

// Names are compared exactly, case included, and out is written only on a match.
bool parse_keyword(std::string_view value, std::initializer_list<Keyword> table, int& out) {
    for (const Keyword& k : table) {
        if (value == k.name) {
            out = k.value;
            return true;
        }
    }
    return false;
}

// Expands one to four values over the sides top, right, bottom, left as CSS does.
template <typename T>
std::array<T, 4> four_sides(const std::vector<T>& v) {
    // The list must hold one to four values, which callers check first, since the default case
    // reads v[3]. "4px 8px" gives top 4, right 8, bottom 4, left 8; with three values left repeats
    // right.
    switch (v.size()) {
        case 1:
            return {v[0], v[0], v[0], v[0]};
        case 2:
            return {v[0], v[1], v[0], v[1]};
        case 3:
            return {v[0], v[1], v[2], v[1]};
        default:
            return {v[0], v[1], v[2], v[3]};
    }
}

// These four tables and side_names share the order top, right, bottom, left that four_sides
// produces. Changing it in one place would assign values to the wrong sides.
constexpr PropertyId kMargins[4] = {PropertyId::margin_top, PropertyId::margin_right,
                                    PropertyId::margin_bottom, PropertyId::margin_left};
constexpr PropertyId kPaddings[4] = {PropertyId::padding_top, PropertyId::padding_right,
                                     PropertyId::padding_bottom, PropertyId::padding_left};
constexpr PropertyId kBorderWidths[4] = {
    PropertyId::border_top_width, PropertyId::border_right_width, PropertyId::border_bottom_width,
    PropertyId::border_left_width};
constexpr PropertyId kBorderColours[4] = {
    PropertyId::border_top_color, PropertyId::border_right_color, PropertyId::border_bottom_color,
    PropertyId::border_left_color};

bool parse_lengths(std::string_view value, bool allow_auto, std::vector<Length>& out) {
    for (std::string_view word : split_words(value)) {
        auto length = parse_length(word, allow_auto, false);
        if (!length) return false;
        out.push_back(*length);
    }
    // Guarantees the one to four entries four_sides relies on. After a failure out may hold a
    // partial list, so callers pass a local vector and drop it.
    return !out.empty() && out.size() <= 4;
}

// "2px", "1px #3a4560", "#3a4560 1px": a width and/or a colour, for one or all sides.
bool parse_border(std::string_view value, const PropertyId* widths, const PropertyId* colours,
                  int sides, std::vector<Declaration>& out) {
    std::optional<Length> width;
    std::optional<Colour> colour;
    for (std::string_view word : split_words(value)) {
        // No property records a border style, so the word is accepted and ignored. Alone it is not
        // enough, as the check after the loop wants a width or a colour.
        if (word == "solid") continue;
        // Words may come in any order because each is tried as a colour first, then as a length. A
        // percentage is refused as a width, and if a kind is repeated the last word wins.
        if (auto c = parse_colour(word)) {
            colour = c;
        } else if (auto l = parse_length(word, false, false); l && l->unit != Unit::percent) {
            width = l;
        } else if (word == "none") {
            width = Length::pixels(0);
        } else {
            return false;
        }
    }
    if (!width && !colour) return false;
    for (int i = 0; i < sides; ++i) {
        // A missing width is written as 0, while a missing colour writes nothing and leaves the
        // colour to other declarations. "1px #3a4560" on four sides therefore appends eight
        // records, "2px" four.
        out.push_back(length_declaration(widths[i], width.value_or(Length::pixels(0))));
        if (colour) out.push_back(colour_declaration(colours[i], *colour));
    }
    return true;
}

}  // namespace

bool parse_property(std::string_view raw_name, std::string_view raw_value,
                    std::vector<Declaration>& out, std::string& message) {
    std::string_view name = trim(raw_name);
    std::string_view value = trim(raw_value);
    // Sets the message and returns false, so that a failing branch can report and leave in one
    // statement. It quotes the trimmed name and value.
    auto bad_value = [&] {
        message = "bad value '" + std::string(value) + "' for '" + std::string(name) + "'";
        return false;
    };
    // The two flags say whether the property takes "auto" and whether it takes a number without a
    // unit.
    auto single_length = [&](PropertyId id, bool allow_auto, bool allow_number) {
        auto length = parse_length(value, allow_auto, allow_number);
        if (!length) return bad_value();
        out.push_back(length_declaration(id, *length));
        return true;
    };
    auto keyword = [&](PropertyId id, std::initializer_list<Keyword> table) {
        int k = 0;
        if (!parse_keyword(value, table, k)) return bad_value();
        out.push_back(keyword_declaration(id, k));
        return true;
    };
    auto colour = [&](PropertyId id) {
        auto c = parse_colour(value);
        if (!c) return bad_value();
        out.push_back(colour_declaration(id, *c));
        return true;
    };

    if (name == "display")
        return keyword(PropertyId::display, {{"none", int(Display::none)},
                                             {"block", int(Display::block)},
                                             {"inline", int(Display::inline_)},
                                             {"inline-block", int(Display::inline_block)},
                                             {"flex", int(Display::flex)}});
    if (name == "position")
        return keyword(PropertyId::position,
                       {{"static", int(Position::static_)}, {"absolute", int(Position::absolute)}});
    if (name == "left") return single_length(PropertyId::left, true, false);
    if (name == "top") return single_length(PropertyId::top, true, false);
    if (name == "right") return single_length(PropertyId::right, true, false);
    if (name == "bottom") return single_length(PropertyId::bottom, true, false);
    if (name == "width") return single_length(PropertyId::width, true, false);
    if (name == "height") return single_length(PropertyId::height, true, false);
    if (name == "min-height") return single_length(PropertyId::min_height, false, false);
    // Accepts "auto", unlike min-height, so a style can name the unlimited case.
    if (name == "max-height") return single_length(PropertyId::max_height, true, false);
    if (name == "margin" || name == "padding") {
        std::vector<Length> lengths;
        // Only margin may be "auto"; for padding the word is a bad value.
        if (!parse_lengths(value, name == "margin", lengths)) return bad_value();
        auto sides = four_sides(lengths);
        const PropertyId* ids = name == "margin" ? kMargins : kPaddings;
        for (int i = 0; i < 4; ++i) out.push_back(length_declaration(ids[i], sides[i]));
        return true;
    }
    static constexpr std::string_view side_names[4] = {"top", "right", "bottom", "left"};
    // Covers the names that carry a side, such as "padding-left" or "border-top-color". A name
    // that matches none of the five patterns falls through to the tests below.
    for (int i = 0; i < 4; ++i) {
        std::string side(side_names[i]);
        if (name == "margin-" + side) return single_length(kMargins[i], true, false);
        if (name == "padding-" + side) return single_length(kPaddings[i], false, false);
        // The pointers address one table entry and the count is 1, so parse_border touches this
        // side only.
        if (name == "border-" + side)
            return parse_border(value, &kBorderWidths[i], &kBorderColours[i], 1, out) ||
                   bad_value();
        if (name == "border-" + side + "-width")
            return single_length(kBorderWidths[i], false, false);
        if (name == "border-" + side + "-color") return colour(kBorderColours[i]);
    }
    if (name == "border")
        return parse_border(value, kBorderWidths, kBorderColours, 4, out) || bad_value();
    if (name == "border-width") {
        std::vector<Length> lengths;
        if (!parse_lengths(value, false, lengths)) return bad_value();
        auto sides = four_sides(lengths);
        for (int i = 0; i < 4; ++i) out.push_back(length_declaration(kBorderWidths[i], sides[i]));
        return true;
    }
    if (name == "border-color") {
        std::vector<Colour> colours;
        for (std::string_view word : split_words(value)) {
            auto c = parse_colour(word);
            if (!c) return bad_value();
            colours.push_back(*c);
        }
        // The same one to four limit parse_lengths enforces, needed here before four_sides is
        // called.
        if (colours.empty() || colours.size() > 4) return bad_value();
        auto sides = four_sides(colours);
        for (int i = 0; i < 4; ++i) out.push_back(colour_declaration(kBorderColours[i], sides[i]));
        return true;
    }
    // Both names take a single colour and nothing else; the other parts of CSS's background
    // shorthand are bad values.
    if (name == "background-color" || name == "background")
        return colour(PropertyId::background_color);
    if (name == "color") return colour(PropertyId::color);
    if (name == "font-family") {
        // The first family of a list; quotes are dropped.
        std::string_view first = trim(value.substr(0, value.find(',')));
        // Quotes go only as a matching pair around the name: "'Inter', serif" gives Inter. The
        // length test keeps a lone quote from counting as both ends.
        if (first.size() >= 2 && (first.front() == '"' || first.front() == '\'') &&
            first.back() == first.front())
            first = first.substr(1, first.size() - 2);
        if (first.empty()) return bad_value();
        Declaration d;
        d.id = PropertyId::font_family;
        d.text = std::string(first);
        out.push_back(d);
        return true;
    }
    if (name == "font-size") {
        // A percentage is of the parent's size.
        auto length = parse_length(value, false, false);
        if (!length || length->value < 0) return bad_value();
        out.push_back(length_declaration(PropertyId::font_size, *length));
        return true;
    }
    if (name == "font-weight") {
        int weight = 0;
        if (value == "normal")
            weight = 400;
        else if (value == "bold")
            weight = 700;
        else {
            // The whole value has to be a number from 1 to 1000: "600" passes, while "600px", "0"
            // and a number too large for int are refused.
            auto r = std::from_chars(value.data(), value.data() + value.size(), weight);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || weight < 1 ||
                weight > 1000)
                return bad_value();
        }
        out.push_back(keyword_declaration(PropertyId::font_weight, weight));
        return true;
    }
    if (name == "line-height") {
        if (value == "normal") {
            // "normal" is stored as the number 1.2, so this property is always recorded as a
            // length and never as a keyword.
            out.push_back(length_declaration(PropertyId::line_height, Length{1.2f, Unit::number}));
            return true;
        }
        return single_length(PropertyId::line_height, false, true);
    }
    if (name == "white-space")
        return keyword(PropertyId::white_space,
                       {{"normal", int(WhiteSpace::normal)}, {"nowrap", int(WhiteSpace::nowrap)}});
    // Both names set vertical overflow only, and values other than "visible" and "auto" are
    // refused.
    if (name == "overflow-y" || name == "overflow")
        return keyword(PropertyId::overflow_y,
                       {{"visible", int(Overflow::visible)}, {"auto", int(Overflow::automatic)}});
    if (name == "cursor") {
        Declaration d;
        d.id = PropertyId::cursor;
        // Any text is accepted, as cursor names are not checked here;
        // SystemInterface_SDL::set_mouse_cursor ignores the ones it does not know.
        d.text = std::string(value);
        out.push_back(d);
        return true;
    }
    if (name == "pointer-events")
        return keyword(PropertyId::pointer_events, {{"auto", 1}, {"none", 0}});
    if (name == "tab-index") return keyword(PropertyId::tab_index, {{"none", 0}, {"auto", 1}});
    if (name == "align-items")
        return keyword(PropertyId::align_items, {{"flex-start", int(AlignItems::flex_start)},
                                                 {"center", int(AlignItems::center)}});
    if (name == "justify-content")
        return keyword(PropertyId::justify_content,
                       {{"flex-start", int(JustifyContent::flex_start)},
                        {"flex-end", int(JustifyContent::flex_end)},
                        {"center", int(JustifyContent::center)},
                        {"space-between", int(JustifyContent::space_between)}});
    if (name == "flex-grow") {
        auto length = parse_length(value, false, true);
        // Allowing bare numbers does not exclude lengths with units, so the unit is checked as
        // well: "2" is valid, "2px" is not.
        if (!length || length->unit != Unit::number || length->value < 0) return bad_value();
        out.push_back(length_declaration(PropertyId::flex_grow, *length));
        return true;
    }
    if (name == "text-align")
        return keyword(PropertyId::text_align, {{"left", int(TextAlign::left)},
                                                {"center", int(TextAlign::center)},
                                                {"right", int(TextAlign::right)}});
    message = "unknown property '" + std::string(name) + "'";
    return false;
}

// One bad declaration does not stop the rest. "left: auto; width 4px; top: auto" appends left and
// top and adds one message about the missing colon.
void parse_declarations(std::string_view block, std::vector<Declaration>& out,
                        std::vector<std::string>& messages) {
    size_t i = 0;
    while (i < block.size()) {
        size_t end = block.find(';', i);
        // The last declaration needs no semicolon. Its end is the block's size, which puts i past
        // the end and finishes the loop.
        if (end == std::string_view::npos) end = block.size();
        std::string_view item = trim(block.substr(i, end - i));
        i = end + 1;
        if (item.empty()) continue;
        // The first colon separates name from value, so later colons stay part of the value.
        size_t colon = item.find(':');
        if (colon == std::string_view::npos) {
            messages.push_back("declaration without ':' in '" + std::string(item) + "'");
            continue;
        }
        std::string message;
        if (!parse_property(item.substr(0, colon), item.substr(colon + 1), out, message))
            messages.push_back(message);
    }
}

}  // namespace lanterix::ui
