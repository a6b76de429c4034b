#pragma once

// Where the layout put an element, in context pixels.

#include <string>
#include <vector>

#include "ui/style/values.h"

namespace lanterix::ui {

class FontInstance;

struct RectF {
    float x = 0, y = 0, width = 0, height = 0;
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    bool contains(float px, float py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

// A piece of one text node on one line.
struct TextRun {
    float x = 0, baseline = 0;
    std::string text;
    FontInstance* font = nullptr;
    Colour colour;
};

struct Box {
    RectF border;  // the border box
    float margin[4] = {0, 0, 0, 0};
    float border_width[4] = {0, 0, 0, 0};
    float padding[4] = {0, 0, 0, 0};
    // An inline element's border boxes, one per line it spans; empty for other elements.
    std::vector<RectF> fragments;
    std::vector<TextRun> runs;  // text nodes only
    // Scrolling containers.
    bool scrollbar = false;
    float content_height = 0;  // height of everything inside, unscrolled
    float visible_height = 0;  // content box height
    RectF track, bar;

    RectF padding_box() const {
        return {border.x + border_width[3], border.y + border_width[0],
                border.width - border_width[1] - border_width[3],
                border.height - border_width[0] - border_width[2]};
    }
    RectF content_box() const {
        RectF p = padding_box();
        return {p.x + padding[3], p.y + padding[0], p.width - padding[1] - padding[3],
                p.height - padding[0] - padding[2]};
    }
};

}  // namespace lanterix::ui
