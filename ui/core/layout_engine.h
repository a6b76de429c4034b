#pragma once

// The layout: block stacking, inline text with wrapping and alignment, inline blocks, a
// single-line flex row (growing items, auto margins, justify-content), absolute positioning and
// vertical scrolling, in context pixels. Vertical margins do not collapse; an inline block sits
// on the baseline with its bottom margin edge.

#include <string>
#include <vector>

#include "ui/core/box.h"

namespace lanterix::ui {

class Context;
class Document;
class Element;
class FontInstance;
struct ComputedStyle;

class LayoutEngine {
public:
    explicit LayoutEngine(Context& context) : context_(context) {}
    void layout(Document& document, float width, float height);

    // The font a style asks for; a missing family falls back to any face, with one message.
    static FontInstance* font_for(const ComputedStyle& style);

private:
    struct Block {
        float x = 0, y = 0;        // margin-box top-left
        float available = 0;       // containing block width
        float cb_height = -1;      // containing block height, negative when not definite
        bool shrink = false;       // shrink-to-fit width
        float forced_height = -1;  // content height set by the caller
        float forced_width = -1;   // content width set by the caller (a growing flex item)
    };
    struct Pending {
        Element* element;
        float static_x, static_y;
    };
    struct Atom;

    void layout_block(Element& e, const Block& b);
    float layout_contents(Element& e, float x, float y, float width, float definite_height);
    float layout_flow(Element& e, float x, float y, float width, float cb_height);
    float layout_flex(Element& e, float x, float y, float width, float cb_height,
                      float definite_height);
    float layout_select(Element& e, float x, float y, float width);
    float layout_inline_run(Element& container, const std::vector<Element*>& run, float x, float y,
                            float width, float cb_height);
    void layout_absolute(Element& e, const Pending& p, const RectF& cb);
    void collect_atoms(Element& e, std::vector<Atom>& atoms, bool& last_space, float cb_width);
    float max_content_width(Element& e, float cb_width);
    float inline_max_width(Element& container, const std::vector<Element*>& run, float cb_width);
    void place_positioned(std::vector<Pending>& list, const RectF& cb);
    // An open select's drop box opens upward when there is no room for it below.
    void keep_drop_box_in_view(Element& select);
    // Drops the positioned elements inside `e` that wait for their container, before `e` is
    // laid out again.
    void forget_positioned_inside(Element& e);

    Context& context_;
    std::vector<std::vector<Pending>*> positioned_;
    float viewport_width_ = 0, viewport_height_ = 0;
    // Measuring widths must leave the boxes of the last layout alone.
    bool measuring_ = false;
};

// Moves an element and everything inside it.
void shift_subtree(Element& e, float dx, float dy);

}  // namespace lanterix::ui
