#pragma once

// The style properties the library understands and the parsing of declaration blocks
// ("margin: 4dp 0; color: #e8ecf4"). Shorthands are expanded into their longhands here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/style/values.h"

namespace lanterix::ui {

enum class PropertyId : uint8_t {
    display,
    position,
    left,
    top,
    right,
    bottom,
    width,
    height,
    min_height,
    max_height,
    margin_top,
    margin_right,
    margin_bottom,
    margin_left,
    padding_top,
    padding_right,
    padding_bottom,
    padding_left,
    border_top_width,
    border_right_width,
    border_bottom_width,
    border_left_width,
    border_top_color,
    border_right_color,
    border_bottom_color,
    border_left_color,
    background_color,
    color,
    font_family,
    font_size,
    font_weight,
    line_height,
    white_space,
    overflow_y,
    cursor,
    pointer_events,
    tab_index,
    align_items,
    justify_content,
    flex_grow,
    text_align,
    count,
};

enum class Display : uint8_t { none, block, inline_, inline_block, flex };
enum class Position : uint8_t { static_, absolute };
enum class WhiteSpace : uint8_t { normal, nowrap };
enum class Overflow : uint8_t { visible, automatic };
enum class AlignItems : uint8_t { flex_start, center };
enum class JustifyContent : uint8_t { flex_start, flex_end, center, space_between };
enum class TextAlign : uint8_t { left, center, right };

// One longhand declaration with its parsed value: a length, a colour, a keyword (the enum
// value of the property's keyword type, or the font weight) or a text (font family, cursor).
struct Declaration {
    PropertyId id = PropertyId::display;
    Length length;
    Colour colour;
    int keyword = 0;
    std::string text;
};

// Whether a property passes from parent to child when the child does not set it.
bool is_inherited(PropertyId id);

// Parses "name: value; ..." and appends the longhands. Each declaration that cannot be used
// appends one message ("unknown property 'x'", "bad value 'y' for 'x'") and is skipped.
void parse_declarations(std::string_view block, std::vector<Declaration>& out,
                        std::vector<std::string>& messages);

// Parses one property by name and value; false with a message when it cannot be used.
bool parse_property(std::string_view name, std::string_view value, std::vector<Declaration>& out,
                    std::string& message);

}  // namespace lanterix::ui
