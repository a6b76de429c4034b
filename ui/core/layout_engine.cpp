/*
 * Computes the position and size of every box of a document from its computed styles. A block
 * resolves its edges and width, lays out its contents as flow, flex row or select, and takes its
 * height from the result. Inline content is broken into atoms, packed into lines and then placed
 * on baselines. Absolutely positioned elements are queued in positioned_ during the walk and
 * placed when their containing block has its final size. Boxes may be laid out provisionally and
 * moved with their subtree afterwards, so coordinates are final only when the outermost call
 * returns.
 */
#include "ui/core/layout_engine.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "ui/core/context.h"
#include "ui/text/font_engine.h"

namespace lanterix::ui {

namespace {

// A percentage is taken of the basis: 25% of 400 gives 100. Automatic counts as 0, so callers for
// whom auto means something else must test for it first; other units pass through unscaled.
float resolve(Length length, float basis) {
    switch (length.unit) {
        case Unit::percent:
            return basis * length.value / 100.0f;
        case Unit::automatic:
            return 0;
        default:
            return length.value;
    }
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Text and inline-level elements give false and are gathered into lines by the flow layout.
bool is_block_level(const Element& e) {
    if (e.is_text()) return false;
    Display d = e.computed_style().display;
    return d == Display::block || d == Display::flex;
}

// Hidden elements are left out, since display none removes a box whatever its position says.
bool is_positioned(const Element& e) {
    return !e.is_text() && e.computed_style().position == Position::absolute &&
           e.computed_style().display != Display::none;
}

struct Metrics {
    float above = 0, below = 0;  // from the baseline
};

// Half-leading: the line height is shared equally above the ascent and below the descent.
Metrics text_metrics(const FontInstance* font, const ComputedStyle& style) {
    // With an ascent of 12, a descent of 4 and a line height of 20, the spare 4 is halved: 14
    // above the baseline and 6 below. Without a font the line height is split evenly. A line
    // height below the font's own makes the halves negative, which pulls lines together.
    float ascent = font ? font->ascent() : 0, descent = font ? font->descent() : 0;
    float line = style.line_height_px();
    float above = ascent + (line - (ascent + descent)) / 2;
    return {above, line - above};
}

// Resets an element that takes no space, so that geometry from an earlier layout does not linger
// in it.
void clear_box(Element& e) {
    Box& box = const_cast<Box&>(e.box());
    box = Box{};
}

}  // namespace

// The unit of inline layout. An inline box becomes an open and a close atom around its content,
// with the edge widths as their widths; an atomic one is a box that lines treat as one piece. The
// element pointer is borrowed from the tree.
struct LayoutEngine::Atom {
    enum Kind : uint8_t { word, space, open, close, atomic, line_break, positioned } kind;
    Element* element = nullptr;
    std::string text;
    float width = 0, height = 0;
    FontInstance* font = nullptr;
    bool nowrap = false;
};

// Tries the requested family and then any face of that weight and size. The result is null when no
// face is available, so callers have to cope with a missing font.
FontInstance* LayoutEngine::font_for(const ComputedStyle& style) {
    // Static, so a family is reported once for the life of the program and not again at each
    // layout. The key "\n" stands for the case without any face.
    static std::set<std::string> reported;
    FontInstance* font = font_instance(style.font_family, style.font_weight, style.font_size);
    if (font) return font;
    font = fallback_font_instance(style.font_weight, style.font_size);
    // A page that names no family gets any face without a word.
    if (font && style.font_family.empty()) return font;
    std::string key = font ? style.font_family : std::string("\n");
    if (reported.insert(key).second) {
        log(LogType::warning, font ? "no font face for family '" + style.font_family +
                                         "'; drawing its text with another face"
                                   : "no font faces are loaded; text is not drawn");
    }
    return font;
}

// Moves a finished layout without repeating it. Everything stored in absolute coordinates has to
// move together: border box, line fragments, text runs, scroll track and bar, then the
// descendants. Margins, padding and border widths are lengths and stay as they are.
void shift_subtree(Element& e, float dx, float dy) {
    Box& box = const_cast<Box&>(e.box());
    box.border.x += dx;
    box.border.y += dy;
    for (RectF& f : box.fragments) {
        f.x += dx;
        f.y += dy;
    }
    for (TextRun& r : box.runs) {
        r.x += dx;
        r.baseline += dy;
    }
    box.track.x += dx;
    box.track.y += dy;
    box.bar.x += dx;
    box.bar.y += dy;
    for (const auto& child : e.children()) shift_subtree(*child, dx, dy);
}

// The document is laid out as a block across the viewport width, with the viewport height as the
// basis for percentage heights. Leftover queues are cleared first because they would point at
// lists that no longer exist.
void LayoutEngine::layout(Document& document, float width, float height) {
    viewport_width_ = width;
    viewport_height_ = height;
    positioned_.clear();
    Block b;
    b.available = width;
    b.cb_height = height;
    layout_block(document, b);
    // Only now are the select's final place and the room around it known.
    Element* open = context_.open_select_;
    if (open && open->document_ == &document) keep_drop_box_in_view(*open);
}

// Moves the open drop box, which was laid out directly below the select, when it does not fit
// there. The first visible drop box that fits below ends the search.
void LayoutEngine::keep_drop_box_in_view(Element& select) {
    for (const auto& child : select.children_) {
        if (!child->internal_ || child->tag_ != "selectbox" ||
            child->style_.display == Display::none)
            continue;
        const Box& drop = child->box_;
        // For a viewport of 600, a select from 500 to 530 and an outer height of 200, there is
        // room for 70 below and 500 above, so the box goes up to 300.
        float outer = drop.border.height + drop.margin[0] + drop.margin[2];
        float below = viewport_height_ - select.box_.border.bottom();
        float above = select.box_.border.y;
        if (outer <= below) return;
        // Upward when it fits there or finds more room there; moved into the view when it
        // fits on neither side.
        float top = outer <= above || above > below ? above - outer : select.box_.border.bottom();
        // The inner maximum keeps the upper bound from going below 0 when the box is taller than
        // the viewport; it then starts at the top edge.
        top = std::clamp(top, 0.0f, std::max(0.0f, viewport_height_ - outer));
        // The target is the top of the margin box, so the top margin is taken off the current
        // border position before the difference is formed.
        shift_subtree(*child, 0, top - (drop.border.y - drop.margin[0]));
    }
}

// The order matters: width before contents, since lines break against it; contents before height,
// since an automatic height comes from them; and the border height before the drop box and the
// positioned elements, which are placed against it.
void LayoutEngine::layout_block(Element& e, const Block& b) {
    const ComputedStyle& s = e.style_;
    Box& box = e.box_;
    // Starting from an empty box clears the scroll bar, fragments and runs of an earlier layout.
    box = Box{};
    // Vertical margins and padding are also resolved against the available width, as CSS does.
    for (int i = 0; i < 4; ++i) {
        box.margin[i] = resolve(s.margin[i], b.available);
        box.padding[i] = resolve(s.padding[i], b.available);
        box.border_width[i] = s.border_width[i];
    }
    const float* m = box.margin;
    const float* p = box.padding;
    const float* bw = box.border_width;
    float horizontal = m[1] + m[3] + p[1] + p[3] + bw[1] + bw[3];
    float vertical_frame = p[0] + p[2] + bw[0] + bw[2];

    // A negative value means that the height depends on the contents. A percentage height without
    // a known containing height stays in that state, and so behaves like auto.
    float definite = -1;
    if (b.forced_height >= 0) {
        definite = b.forced_height;
    } else if (!s.height.is_auto()) {
        if (s.height.unit != Unit::percent)
            definite = s.height.value;
        else if (b.cb_height >= 0)
            definite = resolve(s.height, b.cb_height);
    }

    bool is_image = e.tag_ == "img";
    Vector2f natural;
    if (is_image) {
        // Loading is attempted once per source. The flag is set before the attempt, so an image
        // that cannot be loaded does not cause a load and a warning at every layout.
        if (!e.texture_tried_) {
            e.texture_tried_ = true;
            std::string src = e.attribute_or("src", "");
            RenderInterface* render = context_.render_interface();
            if (!src.empty() && render) {
                std::string path = e.document_->resolve_path(src);
                e.texture_ = render->load_texture(e.texture_size_, path);
                if (!e.texture_) log(LogType::warning, "cannot load image " + path);
            }
        }
        if (e.texture_) {
            // Texture pixels are scaled by the context's ratio, so an image grows together with
            // lengths that follow it.
            natural = {float(e.texture_size_.x) * context_.dp_ratio_,
                       float(e.texture_size_.y) * context_.dp_ratio_};
        }
    }

    // This is the width of the content box. A forced width wins over the style, the style over an
    // image's natural size, and that over shrinking or filling the space.
    float width;
    if (b.forced_width >= 0) {
        width = b.forced_width;
    } else if (!s.width.is_auto()) {
        width = resolve(s.width, b.available);
    } else if (is_image) {
        // A given height keeps the proportions: a 200 by 100 image with a height of 50 becomes 100
        // wide. The test on the natural height avoids a division by zero.
        width = definite >= 0 && natural.y > 0 ? natural.x * definite / natural.y : natural.x;
    } else if (b.shrink) {
        // The measured width includes margins, borders and padding, so these are taken off to get
        // the content width. The space available is the upper limit, beyond which the content
        // wraps.
        width = std::min(max_content_width(e, b.available) - horizontal, b.available - horizontal);
    } else {
        width = b.available - horizontal;
    }
    // Edges wider than the space available would give a negative width.
    width = std::max(0.0f, width);
    // The height stays 0 until the contents are known. Children are placed from cx and cy, the
    // corner of the content box.
    box.border = {b.x + m[3], b.y + m[0], width + p[1] + p[3] + bw[1] + bw[3], 0};
    float cx = box.border.x + bw[3] + p[3];
    float cy = box.border.y + bw[0] + p[0];

    std::vector<Pending> own;
    // Absolutely positioned elements and the document collect the positioned descendants below
    // them. Other elements add to the list of the nearest such ancestor, which is the one on top
    // of the stack.
    bool container = s.position == Position::absolute || &e == e.document_;
    if (container) positioned_.push_back(&own);

    float content = 0;
    if (is_image) {
        // With a width alone the height follows the proportions: 200 by 100 at a width of 80 gives
        // 40.
        content = definite >= 0                           ? definite
                  : (!s.width.is_auto() && natural.x > 0) ? natural.y * width / natural.x
                                                          : natural.y;
    } else {
        content = layout_contents(e, cx, cy, width, definite);
    }
    float height = definite >= 0 ? definite : content;
    // The minimum is applied after the maximum and so wins when they conflict. A percentage
    // minimum without a known containing height comes to 0, and a percentage maximum is then
    // ignored.
    float min_height = resolve(s.min_height, std::max(0.0f, b.cb_height));
    if (!s.max_height.is_auto() && (s.max_height.unit != Unit::percent || b.cb_height >= 0))
        height = std::min(height, resolve(s.max_height, b.cb_height));
    height = std::max(height, min_height);

    // The small tolerance keeps rounding in the sums from bringing up a scroll bar.
    if (s.overflow_y == Overflow::automatic && content > height + 0.01f && e.scrollbar_[0]) {
        const ComputedStyle& bar_style = e.scrollbar_[0]->style_;
        float bar_width = resolve(bar_style.width, width);
        float bar_margin = resolve(bar_style.margin[3], width);
        // The first pass used the full width and showed that the content overflows. It is laid out
        // again beside the bar, where lines may wrap earlier and the content may grow taller, so
        // the height is taken anew.
        content =
            layout_contents(e, cx, cy, std::max(0.0f, width - bar_width - bar_margin), definite);
        box.scrollbar = true;
        box.content_height = content;
        box.visible_height = height;
        float limit = std::max(0.0f, content - height);
        // This is where a position set from outside is brought into range: content of 400 in a
        // height of 100 scrolls from 0 to 300.
        e.scroll_top_ = std::clamp(e.scroll_top_, 0.0f, limit);
        if (e.scroll_top_ != 0) {
            // Scrolling is done by moving the laid-out children up. Absolutely positioned ones are
            // passed over, since they are placed separately from the queue.
            for (const auto& child : e.children_) {
                if (!is_positioned(*child)) shift_subtree(*child, 0, -e.scroll_top_);
            }
        }
        RectF pad{box.border.x + bw[3], box.border.y + bw[0], width + p[1] + p[3],
                  height + p[0] + p[2]};
        box.track = {pad.right() - bar_width, pad.y, bar_width, pad.height};
        float min_bar =
            e.scrollbar_[2] ? resolve(e.scrollbar_[2]->style_.min_height, pad.height) : 0;
        // The bar takes the share of the track that the visible part has of the content: 100 of
        // 400 gives 25 on a track of 100. The styled minimum can enlarge it, but not beyond the
        // track.
        float bar_height = std::min(pad.height, std::max(min_bar, pad.height * height / content));
        float travel = pad.height - bar_height;
        // The position maps to the track's free part: with a bar of 25, scrolling 150 of 300 puts
        // it at half of 75, which is 37.5 from the top.
        box.bar = {box.track.x, pad.y + (limit > 0 ? travel * e.scroll_top_ / limit : 0), bar_width,
                   bar_height};
    } else {
        // Content that fits has nothing to scroll, so an old position is dropped and does not come
        // back if the content grows again.
        e.scroll_top_ = 0;
    }
    box.border.height = height + vertical_frame;

    // The drop box hangs below the border box and adds nothing to the select's height. It waits
    // until that height is set because its top is the select's bottom edge; as a child it then
    // moves with any later shift of the select.
    if (e.tag_ == "select") {
        for (const auto& child : e.children_) {
            if (child->internal_ && child->tag_ == "selectbox" &&
                child->style_.display != Display::none) {
                Block drop;
                drop.x = box.border.x;
                drop.y = box.border.bottom();
                drop.available = box.border.width;
                layout_block(*child, drop);
            }
        }
    }

    if (container) {
        // The list comes off the stack before it is walked. It is a local of this call, so its
        // pointer must not stay behind.
        positioned_.pop_back();
        // The document's positioned descendants are placed against the viewport, others against
        // the padding box of their container.
        RectF cb =
            &e == e.document_ ? RectF{0, 0, viewport_width_, viewport_height_} : box.padding_box();
        place_positioned(own, cb);
    }
}

void LayoutEngine::place_positioned(std::vector<Pending>& list, const RectF& cb) {
    for (const Pending& p : list) layout_absolute(*p.element, p, cb);
}

// Lays the element out first, without a position, and then moves it into place. This order is
// needed because right and bottom offsets depend on the finished outer size.
void LayoutEngine::layout_absolute(Element& e, const Pending& pending, const RectF& cb) {
    const ComputedStyle& s = e.style_;
    bool left_auto = s.left.is_auto(), right_auto = s.right.is_auto();
    bool top_auto = s.top.is_auto(), bottom_auto = s.bottom.is_auto();
    float left = resolve(s.left, cb.width), right = resolve(s.right, cb.width);
    float top = resolve(s.top, cb.height), bottom = resolve(s.bottom, cb.height);
    float m[4], p[4];
    for (int i = 0; i < 4; ++i) {
        m[i] = resolve(s.margin[i], cb.width);
        p[i] = resolve(s.padding[i], cb.width);
    }
    Block b;
    // With an automatic width and both side offsets given, the box stretches between them: 400
    // wide with a left of 20 and a right of 30 leaves 350. With one offset or none it shrinks to
    // its content.
    bool fill = s.width.is_auto() && !left_auto && !right_auto;
    float available = cb.width - (left_auto ? 0 : left) - (right_auto ? 0 : right);
    // An explicit width may be a percentage, which refers to the whole containing block and not to
    // what the offsets leave.
    b.available = s.width.is_auto() ? available : cb.width;
    b.cb_height = cb.height;
    b.shrink = s.width.is_auto() && !fill;
    // Top and bottom together fix an automatic height: 300 less 10 and 20 for the offsets and 5 of
    // padding at either end leaves 260 for the content.
    if (s.height.is_auto() && !top_auto && !bottom_auto) {
        b.forced_height = std::max(0.0f, cb.height - top - bottom - m[0] - m[2] - p[0] - p[2] -
                                             s.border_width[0] - s.border_width[2]);
    }
    layout_block(e, b);
    float outer_width = e.box_.border.width + m[1] + m[3];
    float outer_height = e.box_.border.height + m[0] + m[2];
    // Left wins over right and top over bottom. When both of a pair are automatic, the place where
    // the element was met in the flow is used.
    float x = !left_auto    ? cb.x + left
              : !right_auto ? cb.right() - right - outer_width
                            : pending.static_x;
    float y = !top_auto      ? cb.y + top
              : !bottom_auto ? cb.bottom() - bottom - outer_height
                             : pending.static_y;
    shift_subtree(e, x, y);
}

// A select takes its own path only when its first child is an internal part. Flex receives the
// height twice, as the basis for percentages and as the line height for centring.
float LayoutEngine::layout_contents(Element& e, float x, float y, float width, float definite) {
    if (e.tag_ == "select" && !e.children_.empty() && e.children_.front()->internal_)
        return layout_select(e, x, y, width);
    if (e.style_.display == Display::flex) return layout_flex(e, x, y, width, definite, definite);
    return layout_flow(e, x, y, width, definite);
}

// Stacks block children and gathers the inline ones between them into runs. Returns the height
// used; a child's percentage height resolves against cb_height, which is negative when unknown.
float LayoutEngine::layout_flow(Element& e, float x, float y, float width, float cb_height) {
    float cursor = y;
    std::vector<Element*> run;
    // The pending run is laid out at the cursor and moves it down. It has to be flushed before a
    // block is placed, or the block would overlap the text in front of it.
    auto flush = [&] {
        if (run.empty()) return;
        cursor += layout_inline_run(e, run, x, cursor, width, cb_height);
        run.clear();
    };
    for (const auto& owned : e.children_) {
        Element& child = *owned;
        if (child.is_text()) {
            run.push_back(&child);
            continue;
        }
        if (child.style_.display == Display::none) {
            clear_box(child);
            continue;
        }
        // An out-of-flow child leaves the cursor and the pending run alone; only the current spot
        // is noted as its fallback position.
        if (child.style_.position == Position::absolute) {
            if (!positioned_.empty()) positioned_.back()->push_back({&child, x, cursor});
            continue;
        }
        if (is_block_level(child)) {
            flush();
            Block b;
            b.x = x;
            b.y = cursor;
            b.available = width;
            b.cb_height = cb_height;
            layout_block(child, b);
            // Neighbouring margins add up and do not collapse: two blocks of height 20 with
            // margins of 10 take up 80.
            cursor = child.box_.border.bottom() + child.box_.margin[2];
            continue;
        }
        run.push_back(&child);
    }
    flush();
    return cursor - y;
}

// Lays the children out in a single row without wrapping. The first pass gives them their natural
// widths from left to right; the second spreads the space left over, and the last step aligns them
// vertically. Returns the height of the tallest item.
float LayoutEngine::layout_flex(Element& e, float x, float y, float width, float cb_height,
                                float definite) {
    struct Item {
        Element* element;
        float height;     // margin box
        float available;  // the width the item was laid out in
    };
    float cursor = x;
    std::vector<Item> items;
    for (const auto& owned : e.children_) {
        Element& child = *owned;
        if (child.is_text()) {
            // White space between items makes no item of its own; other text becomes one.
            bool blank = std::all_of(child.text_.begin(), child.text_.end(), is_space);
            if (blank) {
                child.box_ = Box{};
                continue;
            }
            float w = inline_max_width(e, {&child}, width);
            // The line gets at least the measured width so that the text has no need to wrap; the
            // floor of 1 covers text that measures as 0.
            float h = layout_inline_run(e, {&child}, cursor, y, std::max(w, 1.0f), cb_height);
            items.push_back({&child, h, w});
            cursor += w;
            continue;
        }
        if (child.style_.display == Display::none) {
            clear_box(child);
            continue;
        }
        if (child.style_.position == Position::absolute) {
            if (!positioned_.empty()) positioned_.back()->push_back({&child, cursor, y});
            continue;
        }
        Block b;
        b.x = cursor;
        b.y = y;
        // A later item may use just what the earlier ones left, so an overfull row squeezes the
        // last items down to 0 and not below.
        b.available = std::max(0.0f, width - (cursor - x));
        b.cb_height = cb_height;
        b.shrink = true;
        layout_block(child, b);
        const Box& box = child.box_;
        items.push_back({&child, box.border.height + box.margin[0] + box.margin[2], b.available});
        cursor += box.border.width + box.margin[1] + box.margin[3];
    }

    // Space left on the line goes to growing items, else to auto margins, else as
    // justify-content says.
    float free = width - (cursor - x);
    float grow = 0;
    int auto_margins = 0;
    for (const Item& item : items) {
        if (item.element->is_text()) continue;
        grow += item.element->style_.flex_grow;
        auto_margins += int(item.element->style_.margin[1].is_auto()) +
                        int(item.element->style_.margin[3].is_auto());
    }
    // The shift builds up along the row: an item moves by all that was inserted before it.
    float shift = 0, gap = 0, per_margin = 0;
    if (free > 0 && grow > 0) {
        for (Item& item : items) {
            Element& child = *item.element;
            if (shift != 0) shift_subtree(child, shift, 0);
            if (child.is_text() || child.style_.flex_grow <= 0) continue;
            // With 90 free and factors of 1 and 2, the items gain 30 and 60, and the second moves
            // right by 30.
            float extra = free * child.style_.flex_grow / grow;
            const Box& box = child.box_;
            Block b;
            // Read after the shift above, so the item starts from its moved position; the left
            // margin comes off because layout_block adds it again.
            b.x = box.border.x - box.margin[3];
            b.y = y;
            b.available = item.available;
            b.cb_height = cb_height;
            b.forced_width = box.border.width - box.padding[1] - box.padding[3] -
                             box.border_width[1] - box.border_width[3] + extra;
            // The first pass already queued the positioned elements inside this item. The new
            // layout queues them again, and without this they would be placed twice.
            forget_positioned_inside(child);
            layout_block(child, b);
            item.height = child.box_.border.height + child.box_.margin[0] + child.box_.margin[2];
            shift += extra;
        }
    } else {
        // Automatic margins take the space before justify-content can: with 100 free, an item with
        // both side margins automatic gets 50 on either side and sits in the middle.
        if (free > 0 && auto_margins > 0) {
            per_margin = free / float(auto_margins);
        } else if (e.style_.justify_content == JustifyContent::flex_end) {
            shift = free;
        } else if (e.style_.justify_content == JustifyContent::center) {
            // The free space may be negative here and for flex-end. A row too wide by 40 then
            // starts 20 to the left when centred and sticks out equally at both ends.
            shift = free / 2;
        } else if (e.style_.justify_content == JustifyContent::space_between && free > 0 &&
                   items.size() > 1) {
            gap = free / float(items.size() - 1);
        }
        for (size_t i = 0; i < items.size(); ++i) {
            Element& child = *items[i].element;
            bool text = child.is_text();
            // A left margin moves the item itself, while the right margin handled after the move
            // affects the ones behind it.
            if (!text && child.style_.margin[3].is_auto()) shift += per_margin;
            if (i > 0) shift += gap;
            if (shift != 0) shift_subtree(child, shift, 0);
            if (!text && child.style_.margin[1].is_auto()) shift += per_margin;
        }
    }

    float tallest = 0;
    for (const Item& item : items) tallest = std::max(tallest, item.height);
    if (e.style_.align_items == AlignItems::center) {
        // A known container height is the line to centre in; otherwise the tallest item is, and
        // that one does not move. Other alignments leave the items at the top.
        float line = definite >= 0 ? definite : tallest;
        for (const Item& item : items) shift_subtree(*item.element, 0, (line - item.height) / 2);
    }
    return tallest;
}

// Only the innermost list is searched, because that is where the layout of this item put its
// entries. The walk starts at the parent, so an entry for the element itself is kept.
void LayoutEngine::forget_positioned_inside(Element& e) {
    if (positioned_.empty()) return;
    std::vector<Pending>& list = *positioned_.back();
    auto inside = [&](const Pending& p) {
        for (Element* a = p.element->parent_; a; a = a->parent_) {
            if (a == &e) return true;
        }
        return false;
    };
    list.erase(std::remove_if(list.begin(), list.end(), inside), list.end());
}

// Puts the arrow at the right edge and gives the value the width that remains. The arrow goes
// first because its width is needed for that; the drop box is left to layout_block.
float LayoutEngine::layout_select(Element& e, float x, float y, float width) {
    Element *value = nullptr, *arrow = nullptr;
    for (const auto& child : e.children_) {
        if (child->tag_ == "selectvalue") value = child.get();
        if (child->tag_ == "selectarrow") arrow = child.get();
    }
    float arrow_width = 0, tallest = 0;
    if (arrow && arrow->style_.display != Display::none) {
        Block b;
        b.available = width;
        b.shrink = true;
        // The arrow shrinks to its content, so its position from the right is known only
        // afterwards and it is moved there.
        layout_block(*arrow, b);
        arrow_width = arrow->box_.border.width + arrow->box_.margin[1] + arrow->box_.margin[3];
        shift_subtree(*arrow, x + width - arrow_width, y);
        tallest = arrow->box_.border.height + arrow->box_.margin[0] + arrow->box_.margin[2];
    }
    if (value && value->style_.display != Display::none) {
        Block b;
        b.x = x;
        b.y = y;
        b.available = std::max(0.0f, width - arrow_width);
        layout_block(*value, b);
        tallest = std::max(
            tallest, value->box_.border.height + value->box_.margin[0] + value->box_.margin[2]);
    }
    return tallest;
}

// Flattens inline content into atoms in document order. While measuring_ is set, the boxes of the
// elements stay untouched, so widths can be asked for without disturbing a layout.
void LayoutEngine::collect_atoms(Element& e, std::vector<Atom>& atoms, bool& last_space,
                                 float cb_width) {
    if (e.is_text()) {
        if (!measuring_) e.box_ = Box{};
        FontInstance* font = font_for(e.style_);
        bool nowrap = e.style_.white_space == WhiteSpace::nowrap;
        const std::string& text = e.text_;
        size_t i = 0;
        while (i < text.size()) {
            if (is_space(text[i])) {
                while (i < text.size() && is_space(text[i])) ++i;
                // The flag is shared across elements, so white space collapses over their borders
                // too: in "a <b> b</b>" only the first of the two spaces becomes an atom.
                if (!last_space) {
                    Atom a{Atom::space, &e,   " ",   font ? font->glyph(U' ').advance : 0,
                           0,           font, nowrap};
                    atoms.push_back(a);
                }
                last_space = true;
                continue;
            }
            size_t start = i;
            while (i < text.size() && !is_space(text[i])) ++i;
            std::string word = text.substr(start, i - start);
            float w = font ? font->text_width(word) : 0;
            atoms.push_back(Atom{Atom::word, &e, std::move(word), w, 0, font, nowrap});
            last_space = false;
        }
        return;
    }
    const ComputedStyle& s = e.style_;
    if (s.display == Display::none) {
        if (!measuring_) clear_box(e);
        return;
    }
    if (s.position == Position::absolute) {
        atoms.push_back(Atom{Atom::positioned, &e, {}, 0, 0, nullptr, false});
        return;
    }
    if (e.tag_ == "br") {
        atoms.push_back(Atom{Atom::line_break, &e, {}, 0, 0, nullptr, false});
        // A line break counts as a space, which drops white space at the start of the next line.
        last_space = true;
        return;
    }
    bool nowrap = s.white_space == WhiteSpace::nowrap;
    // Images and selects are inline but have a size of their own, so they go on to be atomic, as
    // does a block nested inside an inline element.
    if (s.display == Display::inline_ && e.tag_ != "img" && e.tag_ != "select") {
        // The edge widths are needed for measuring as well, so they go into a temporary box then.
        Box measured;
        Box& box = measuring_ ? measured : e.box_;
        box = Box{};
        for (int i = 0; i < 4; ++i) {
            box.margin[i] = resolve(s.margin[i], cb_width);
            box.padding[i] = resolve(s.padding[i], cb_width);
            box.border_width[i] = s.border_width[i];
        }
        float before = box.margin[3] + box.border_width[3] + box.padding[3];
        float after = box.margin[1] + box.border_width[1] + box.padding[1];
        atoms.push_back(Atom{Atom::open, &e, {}, before, 0, font_for(s), nowrap});
        for (const auto& child : e.children_) collect_atoms(*child, atoms, last_space, cb_width);
        atoms.push_back(Atom{Atom::close, &e, {}, after, 0, font_for(s), nowrap});
        return;
    }
    atoms.push_back(Atom{Atom::atomic, &e, {}, 0, 0, nullptr, nowrap});
    last_space = false;
}

// The width the run would need if it broke only at forced breaks. With words of 20 and 20, a space
// of 5, a break and a word of 10, the result is 45.
float LayoutEngine::inline_max_width(Element& container, const std::vector<Element*>& run,
                                     float cb_width) {
    std::vector<Atom> atoms;
    bool last_space = true;
    bool was_measuring = measuring_;
    measuring_ = true;
    for (Element* e : run) collect_atoms(*e, atoms, last_space, cb_width);
    measuring_ = was_measuring;
    float widest = 0, line = 0, pending_space = 0;
    bool content = false;
    for (Atom& a : atoms) {
        switch (a.kind) {
            case Atom::line_break:
                widest = std::max(widest, line);
                line = pending_space = 0;
                content = false;
                break;
            case Atom::space:
                // A space is held back until something follows it, so one at the end of a line
                // adds no width.
                if (content) pending_space += a.width;
                break;
            case Atom::word:
            case Atom::atomic: {
                float w = a.kind == Atom::word ? a.width : max_content_width(*a.element, cb_width);
                line += pending_space + w;
                pending_space = 0;
                content = true;
                break;
            }
            case Atom::open:
            case Atom::close:
                line += pending_space + a.width;
                pending_space = 0;
                break;
            case Atom::positioned:
                break;
        }
    }
    (void)container;
    return std::max(widest, line);
}

// The widest the element would like to be, with margins, borders and padding included; callers
// that want the content width have to take these off. Text is measured through its parent, so it
// must have one.
float LayoutEngine::max_content_width(Element& e, float cb_width) {
    if (e.is_text()) return inline_max_width(*e.parent_, {&e}, cb_width);
    const ComputedStyle& s = e.style_;
    if (s.display == Display::none) return 0;
    float frame = 0;
    for (int i : {1, 3}) {
        frame +=
            resolve(s.margin[i], cb_width) + resolve(s.padding[i], cb_width) + s.border_width[i];
    }
    if (!s.width.is_auto()) return resolve(s.width, cb_width) + frame;
    if (e.tag_ == "img") {
        return (e.texture_ ? float(e.texture_size_.x) * context_.dp_ratio_ : 0) + frame;
    }
    float content = 0;
    if (e.tag_ == "select") {
        // The width covers the widest option and not just the selected one, so choosing another
        // does not resize the control. Options of 60 and 90 with an arrow of 16 need 106. The drop
        // box's own display is not looked at, so this works while it is closed.
        float arrow = 0, widest = 0;
        for (const auto& part : e.children_) {
            if (part->tag_ == "selectarrow") arrow = max_content_width(*part, cb_width);
            if (part->tag_ == "selectbox") {
                for (const auto& option : part->children_) {
                    widest = std::max(widest, max_content_width(*option, cb_width));
                }
            }
            if (part->tag_ == "selectvalue")
                widest = std::max(widest, max_content_width(*part, cb_width));
        }
        return widest + arrow + frame;
    }
    // Flex items sit side by side, so their widths add up; in the flow case below the widest block
    // or inline run decides.
    if (s.display == Display::flex) {
        for (const auto& child : e.children_) {
            if (!child->is_text() && child->style_.position == Position::absolute) continue;
            content += max_content_width(*child, cb_width);
        }
        return content + frame;
    }
    std::vector<Element*> run;
    auto flush = [&] {
        if (!run.empty()) content = std::max(content, inline_max_width(e, run, cb_width));
        run.clear();
    };
    for (const auto& child : e.children_) {
        if (!child->is_text() && (child->style_.display == Display::none ||
                                  child->style_.position == Position::absolute))
            continue;
        if (is_block_level(*child)) {
            flush();
            content = std::max(content, max_content_width(*child, cb_width));
        } else {
            run.push_back(child.get());
        }
    }
    flush();
    return content + frame;
}

// Works in stages: collect atoms, size the atomic boxes, pack atoms into lines by width, then give
// the lines a baseline and write the final coordinates. Vertical placement has to wait for
// packing, since a line's height depends on what ended up in it. Returns the total height of the
// lines.
float LayoutEngine::layout_inline_run(Element& container, const std::vector<Element*>& run, float x,
                                      float y, float width, float cb_height) {
    for (Element* e : run) {
        if (e->is_text()) e->box_ = Box{};
    }
    std::vector<Atom> atoms;
    bool last_space = true;
    for (Element* e : run) collect_atoms(*e, atoms, last_space, width);

    // Atomic boxes are laid out now because packing needs their widths. They are moved to their
    // real place once their line has a baseline.
    for (Atom& a : atoms) {
        if (a.kind == Atom::positioned) {
            if (!positioned_.empty()) positioned_.back()->push_back({a.element, x, y});
        } else if (a.kind == Atom::atomic) {
            Block b;
            b.available = width;
            b.cb_height = cb_height;
            b.shrink = true;
            layout_block(*a.element, b);
            const Box& box = a.element->box_;
            a.width = box.border.width + box.margin[1] + box.margin[3];
            a.height = box.border.height + box.margin[0] + box.margin[2];
        }
    }

    // The x is relative to the start of the line; alignment is added when the line is placed.
    struct Placed {
        size_t atom;
        float x;
    };
    struct Line {
        std::vector<Placed> items;
        bool forced = false;
    };
    std::vector<Line> lines;
    Line line;
    float pen = 0;
    bool content = false;
    auto is_content = [&](const Placed& p) {
        Atom::Kind k = atoms[p.atom].kind;
        return k == Atom::word || k == Atom::atomic;
    };
    auto finish = [&](bool forced) {
        // Spaces after the line's last word or inline block are dropped.
        int last = -1;
        for (size_t i = 0; i < line.items.size(); ++i) {
            if (is_content(line.items[i])) last = int(i);
        }
        std::vector<Placed> kept;
        for (size_t i = 0; i < line.items.size(); ++i) {
            if (int(i) > last && atoms[line.items[i].atom].kind == Atom::space) continue;
            kept.push_back(line.items[i]);
        }
        line.items = std::move(kept);
        line.forced = forced;
        // A forced line is kept even when empty, so two breaks in a row leave a blank line. An
        // empty rest after a final break is dropped.
        if (!line.items.empty() || forced) lines.push_back(std::move(line));
        line = Line{};
        pen = 0;
        content = false;
    };
    for (size_t i = 0; i < atoms.size(); ++i) {
        const Atom& a = atoms[i];
        switch (a.kind) {
            case Atom::positioned:
                break;
            case Atom::line_break:
                finish(true);
                break;
            case Atom::space:
                // Spaces before the first word of a line take no room, which also swallows the one
                // a line was broken at.
                if (!content) break;
                line.items.push_back({i, pen});
                pen += a.width;
                break;
            case Atom::open:
            case Atom::close:
                line.items.push_back({i, pen});
                pen += a.width;
                break;
            case Atom::word:
            case Atom::atomic: {
                bool can_break = false;
                if (content) {
                    // The nearest item before this one that is not an inline box's edge.
                    for (size_t j = line.items.size(); j-- > 0;) {
                        const Atom& before = atoms[line.items[j].atom];
                        if (before.kind == Atom::open || before.kind == Atom::close) continue;
                        // A break needs a space or an atomic box between the two, and no nowrap on
                        // the deciding items. In "foo<b>bar</b>" the item before "bar" is a word,
                        // so the two stay together.
                        can_break = (before.kind == Atom::space && !before.nowrap) ||
                                    ((before.kind == Atom::atomic || a.kind == Atom::atomic) &&
                                     !before.nowrap && !a.nowrap);
                        break;
                    }
                }
                // In a width of 100, a word of 40, a space of 5 and a word of 60 reach 105, so the
                // last word starts a new line. A word that is too wide by itself overflows, as
                // there is no break inside words.
                if (can_break && pen + a.width > width + 0.01f) {
                    // Opening edges just before the break move to the new line with the word.
                    std::vector<size_t> carried;
                    while (!line.items.empty() &&
                           atoms[line.items.back().atom].kind == Atom::open) {
                        carried.insert(carried.begin(), line.items.back().atom);
                        line.items.pop_back();
                    }
                    finish(false);
                    for (size_t c : carried) {
                        line.items.push_back({c, pen});
                        pen += atoms[c].width;
                    }
                }
                line.items.push_back({i, pen});
                pen += a.width;
                content = true;
                break;
            }
        }
    }
    finish(false);

    FontInstance* strut_font = font_for(container.style_);
    // The container's own font sets a minimum line height, so a line in a smaller font does not
    // come out lower than its neighbours.
    Metrics strut = text_metrics(strut_font, container.style_);
    float cursor = y;
    struct Open {
        Element* element;
        float left;
    };
    // Inline boxes not yet closed carry over from line to line, so one box can have a fragment on
    // several lines.
    std::vector<Open> open;
    std::vector<Element*> inline_elements;
    for (Line& l : lines) {
        // A line holding nothing but atomic boxes skips the minimum height; an image alone then
        // takes exactly its own height, with no gap for descenders below it.
        bool only_atomic = !l.items.empty();
        for (const Placed& p : l.items) {
            if (atoms[p.atom].kind != Atom::atomic) only_atomic = false;
        }
        Metrics m = only_atomic ? Metrics{} : strut;
        for (const Placed& p : l.items) {
            const Atom& a = atoms[p.atom];
            Metrics t;
            if (a.kind == Atom::atomic) {
                // An atomic box stands on the baseline with its bottom margin edge, so its whole
                // height counts as above.
                t = {a.height, 0};
            } else {
                t = text_metrics(a.font, a.element->style_);
            }
            m.above = std::max(m.above, t.above);
            m.below = std::max(m.below, t.below);
        }
        float baseline = cursor + m.above;
        // A line too long for the width starts at the left edge whatever the alignment.
        float used = 0;
        for (const Placed& p : l.items) used = std::max(used, p.x + atoms[p.atom].width);
        float room = std::max(0.0f, width - used);
        TextAlign align = container.style_.text_align;
        float line_x = x + (align == TextAlign::center  ? room / 2
                            : align == TextAlign::right ? room
                                                        : 0);
        float line_right = line_x;
        // A box continued from the line before starts at this line's left edge, without its left
        // padding or border.
        for (Open& o : open) o.left = line_x;
        TextRun* current = nullptr;
        Element* current_owner = nullptr;
        for (const Placed& p : l.items) {
            const Atom& a = atoms[p.atom];
            float ax = line_x + p.x;
            line_right = std::max(line_right, ax + a.width);
            if (a.kind == Atom::word || a.kind == Atom::space) {
                // Neighbouring words and spaces of one text node join into a single run. The
                // pointer leads into a vector that can grow, so it is replaced whenever a run is
                // added.
                if (current_owner != a.element || !current) {
                    Box& tb = a.element->box_;
                    tb.runs.push_back(TextRun{ax, baseline, {}, a.font, a.element->style_.colour});
                    current = &tb.runs.back();
                    current_owner = a.element;
                }
                current->text += a.text;
                continue;
            }
            current = nullptr;
            current_owner = nullptr;
            if (a.kind == Atom::atomic) {
                shift_subtree(*a.element, ax, baseline - a.height);
            } else if (a.kind == Atom::open) {
                open.push_back({a.element, ax + a.element->box_.margin[3]});
                inline_elements.push_back(a.element);
            } else if (a.kind == Atom::close) {
                // Searching from the end finds the innermost open box first. Its fragment runs
                // from the noted left edge to the inner side of the right margin.
                for (size_t k = open.size(); k-- > 0;) {
                    if (open[k].element != a.element) continue;
                    Box& eb = a.element->box_;
                    const FontInstance* font = a.font;
                    float top =
                        baseline - (font ? font->ascent() : 0) - eb.padding[0] - eb.border_width[0];
                    float bottom = baseline + (font ? font->descent() : 0) + eb.padding[2] +
                                   eb.border_width[2];
                    eb.fragments.push_back({open[k].left, top,
                                            ax + a.width - eb.margin[1] - open[k].left,
                                            bottom - top});
                    open.erase(open.begin() + long(k));
                    break;
                }
            }
        }
        // Boxes still open at the end of the line get a fragment that reaches to the line's last
        // item; the rest follows on the next lines.
        for (Open& o : open) {
            Box& eb = o.element->box_;
            FontInstance* font = font_for(o.element->style_);
            float top = baseline - (font ? font->ascent() : 0) - eb.padding[0] - eb.border_width[0];
            float bottom =
                baseline + (font ? font->descent() : 0) + eb.padding[2] + eb.border_width[2];
            eb.fragments.push_back({o.left, top, line_right - o.left, bottom - top});
        }
        cursor += m.above + m.below;
    }
    // An inline box's border rectangle is the union of its fragments, so for a box over several
    // lines it may also cover text that lies outside the box. The right and bottom edges are taken
    // before x and y change, because they are derived from them.
    for (Element* e : inline_elements) {
        Box& eb = e->box_;
        if (eb.fragments.empty()) continue;
        RectF all = eb.fragments.front();
        for (const RectF& f : eb.fragments) {
            float r = std::max(all.right(), f.right()), b = std::max(all.bottom(), f.bottom());
            all.x = std::min(all.x, f.x);
            all.y = std::min(all.y, f.y);
            all.width = r - all.x;
            all.height = b - all.y;
        }
        eb.border = all;
    }
    return cursor - y;
}

}  // namespace lanterix::ui
