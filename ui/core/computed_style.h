#pragma once

// The style of one element after the cascade: lengths in dp are already pixels; percentages
// and "auto" are resolved by the layout.

#include <string>

#include "ui/style/properties.h"

namespace lanterix::ui {

struct ComputedStyle {
    Display display = Display::inline_;
    Position position = Position::static_;
    Length left = Length::automatic(), top = Length::automatic();
    Length right = Length::automatic(), bottom = Length::automatic();
    Length width = Length::automatic(), height = Length::automatic();
    Length min_height = Length::pixels(0), max_height = Length::automatic();
    Length margin[4] = {};  // top, right, bottom, left
    Length padding[4] = {};
    float border_width[4] = {0, 0, 0, 0};
    Colour border_colour[4] = {};
    Colour background = {0, 0, 0, 0};
    // Inherited.
    Colour colour = {255, 255, 255, 255};
    std::string font_family;
    float font_size = 12;
    int font_weight = 400;
    Length line_height = {1.2f, Unit::number};
    WhiteSpace white_space = WhiteSpace::normal;
    std::string cursor;
    bool pointer_events = true;
    TextAlign text_align = TextAlign::left;
    // Not inherited.
    Overflow overflow_y = Overflow::visible;
    bool tab_index_auto = false;
    AlignItems align_items = AlignItems::flex_start;
    JustifyContent justify_content = JustifyContent::flex_start;
    float flex_grow = 0;

    // The used line height in pixels.
    float line_height_px() const {
        return line_height.unit == Unit::number ? line_height.value * font_size : line_height.value;
    }
};

}  // namespace lanterix::ui
