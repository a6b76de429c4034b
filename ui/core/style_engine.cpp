/*
 * Computes the style of an element tree from the document down, parent before child. An element
 * starts with its parent's inherited values, takes the matching rules in cascade order and then
 * its inline declarations. The rules come from an index kept with the document and filed by one
 * name each, so an element is tested only against rules that could apply to it. Scrollbar parts
 * are created along the way and styled by the same path.
 */
#include "ui/core/style_engine.h"

#include <algorithm>
#include <memory>

#include "ui/core/document.h"
#include "ui/core/selector_match.h"

namespace lanterix::ui {

namespace {

// What every document starts from; the document's own rules override it.
constexpr const char* kBaseSheet = R"(
body, div, p, h1, h2, h3, option, selectbox, selectvalue { display: block; }
head, title, link, style, script { display: none; }
b, strong, h1, h2, h3 { font-weight: bold; }
h1 { font-size: 200%; }
img, select, button { display: inline-block; }
selectbox { position: absolute; }
selectarrow { display: block; }
)";

// Parsed on first use and kept until the program ends, because the indexes of all documents hold
// pointers into it. The parser's messages are dropped.
const StyleSheet& base_sheet() {
    static const StyleSheet sheet = [] {
        std::vector<std::string> messages;
        return parse_style_sheet(kBaseSheet, messages);
    }();
    return sheet;
}

// For fields kept as a bare number of pixels: any unit but dp passes its number through unchanged.
// At a ratio of 1.5, 10dp becomes 15.
float to_pixels(Length length, float dp_ratio) {
    return length.unit == Unit::dp ? length.value * dp_ratio : length.value;
}

// Unlike to_pixels, this keeps the unit, so a percentage reaches the computed style as a
// percentage. Only dp is turned into px, as the ratio is not stored with the length.
Length resolved(Length length, float dp_ratio) {
    if (length.unit == Unit::dp) return Length{length.value * dp_ratio, Unit::px};
    return length;
}

// `parent_font` is the parent's font size, which percentages of font-size refer to.
void apply(ComputedStyle& s, const Declaration& d, float dp, float parent_font) {
    // Each call overwrites what an earlier one set, so the caller's order decides the cascade.
    // Keywords arrive as numbers and are cast straight to the enums, so the parser's numbers must
    // agree with the enumerators.
    switch (d.id) {
        case PropertyId::display:
            s.display = Display(d.keyword);
            break;
        case PropertyId::position:
            s.position = Position(d.keyword);
            break;
        case PropertyId::left:
            s.left = resolved(d.length, dp);
            break;
        case PropertyId::top:
            s.top = resolved(d.length, dp);
            break;
        case PropertyId::right:
            s.right = resolved(d.length, dp);
            break;
        case PropertyId::bottom:
            s.bottom = resolved(d.length, dp);
            break;
        case PropertyId::width:
            s.width = resolved(d.length, dp);
            break;
        case PropertyId::height:
            s.height = resolved(d.length, dp);
            break;
        case PropertyId::min_height:
            s.min_height = resolved(d.length, dp);
            break;
        case PropertyId::max_height:
            s.max_height = resolved(d.length, dp);
            break;
        // The four-sided arrays run top, right, bottom, left.
        case PropertyId::margin_top:
            s.margin[0] = resolved(d.length, dp);
            break;
        case PropertyId::margin_right:
            s.margin[1] = resolved(d.length, dp);
            break;
        case PropertyId::margin_bottom:
            s.margin[2] = resolved(d.length, dp);
            break;
        case PropertyId::margin_left:
            s.margin[3] = resolved(d.length, dp);
            break;
        case PropertyId::padding_top:
            s.padding[0] = resolved(d.length, dp);
            break;
        case PropertyId::padding_right:
            s.padding[1] = resolved(d.length, dp);
            break;
        case PropertyId::padding_bottom:
            s.padding[2] = resolved(d.length, dp);
            break;
        case PropertyId::padding_left:
            s.padding[3] = resolved(d.length, dp);
            break;
        case PropertyId::border_top_width:
            s.border_width[0] = to_pixels(d.length, dp);
            break;
        case PropertyId::border_right_width:
            s.border_width[1] = to_pixels(d.length, dp);
            break;
        case PropertyId::border_bottom_width:
            s.border_width[2] = to_pixels(d.length, dp);
            break;
        case PropertyId::border_left_width:
            s.border_width[3] = to_pixels(d.length, dp);
            break;
        case PropertyId::border_top_color:
            s.border_colour[0] = d.colour;
            break;
        case PropertyId::border_right_color:
            s.border_colour[1] = d.colour;
            break;
        case PropertyId::border_bottom_color:
            s.border_colour[2] = d.colour;
            break;
        case PropertyId::border_left_color:
            s.border_colour[3] = d.colour;
            break;
        case PropertyId::background_color:
            s.background = d.colour;
            break;
        case PropertyId::color:
            s.colour = d.colour;
            break;
        case PropertyId::font_family:
            s.font_family = d.text;
            break;
        // A percentage refers to the parent's size, not to s.font_size, which an earlier rule may
        // have changed: two rules of 200% under a 16px parent give 32, not 64.
        case PropertyId::font_size:
            s.font_size = d.length.unit == Unit::percent ? parent_font * d.length.value / 100
                                                         : to_pixels(d.length, dp);
            break;
        case PropertyId::font_weight:
            s.font_weight = d.keyword;
            break;
        // A percentage is kept as one and inherited that way, so it is not fixed to this element's
        // font size.
        case PropertyId::line_height:
            s.line_height = resolved(d.length, dp);
            break;
        case PropertyId::white_space:
            s.white_space = WhiteSpace(d.keyword);
            break;
        case PropertyId::overflow_y:
            s.overflow_y = Overflow(d.keyword);
            break;
        case PropertyId::cursor:
            s.cursor = d.text;
            break;
        case PropertyId::pointer_events:
            s.pointer_events = d.keyword != 0;
            break;
        case PropertyId::tab_index:
            s.tab_index_auto = d.keyword != 0;
            break;
        case PropertyId::align_items:
            s.align_items = AlignItems(d.keyword);
            break;
        case PropertyId::justify_content:
            s.justify_content = JustifyContent(d.keyword);
            break;
        case PropertyId::flex_grow:
            s.flex_grow = d.length.value;
            break;
        case PropertyId::text_align:
            s.text_align = TextAlign(d.keyword);
            break;
        case PropertyId::count:
            break;
    }
}

// Copies just the properties that pass from parent to child; the others, such as display, sizes
// and margins, keep the defaults of ComputedStyle. A null parent gives defaults throughout. A new
// inherited property has to be added here, or children will not see it.
ComputedStyle inherited_from(const ComputedStyle* parent) {
    ComputedStyle s;
    if (!parent) return s;
    s.colour = parent->colour;
    s.font_family = parent->font_family;
    s.font_size = parent->font_size;
    s.font_weight = parent->font_weight;
    s.line_height = parent->line_height;
    s.white_space = parent->white_space;
    s.cursor = parent->cursor;
    s.pointer_events = parent->pointer_events;
    s.text_align = parent->text_align;
    return s;
}

}  // namespace

// The entries point at rules inside the sheets, so those must not move or be freed while the index
// is in use.
const StyleEngine::RuleIndex& StyleEngine::index_for(Document& document) {
    // Sheets never change after a document is loaded, so each document's index is built once.
    if (!document.style_index_) {
        auto index = std::make_unique<RuleIndex>();
        // One counter runs through all the sheets, so no two entries share a number and ties in
        // specificity have a definite winner.
        uint32_t order = 0;
        auto add = [&](const StyleSheet& sheet, bool document_rule) {
            for (const StyleRule& rule : sheet.rules) {
                IndexedRule entry{&rule, order++, document_rule};
                // The rightmost compound is the part the element itself must satisfy, so one of
                // its names can serve as the key: the id, else the first class, else the tag. The
                // rule ".list .row.big" is filed under the class "row". back() needs a selector
                // with at least one part.
                const CompoundSelector& key = rule.selector.parts.back();
                if (!key.id.empty()) {
                    index->by_id[key.id].push_back(entry);
                } else if (!key.classes.empty()) {
                    index->by_class[key.classes.front()].push_back(entry);
                } else if (!key.tag.empty() && key.tag != "*") {
                    index->by_tag[key.tag].push_back(entry);
                } else {
                    // Without a name to look up, as with "*", the rule has to be tested against
                    // every element that is not text.
                    index->any.push_back(entry);
                }
            }
        };
        add(base_sheet(), false);
        for (const StyleSheet& sheet : document.style_sheets()) add(sheet, true);
        document.style_index_ = std::shared_ptr<RuleIndex>(std::move(index));
    }
    // The cast must name the same type that was stored above.
    return *static_cast<const RuleIndex*>(document.style_index_.get());
}

// The document is itself the root of the walk and has no parent style. Every call recomputes the
// whole tree; only the rule index is reused.
void StyleEngine::compute(Document& document, float dp_ratio) {
    const RuleIndex& index = index_for(document);
    compute_element(document, nullptr, index, dp_ratio);
}

void StyleEngine::compute_element(Element& element, const ComputedStyle* parent,
                                  const RuleIndex& index, float dp_ratio) {
    // Text matches no selector, so the inherited values are its whole style.
    if (element.is_text()) {
        element.style_ = inherited_from(parent);
        return;
    }
    ComputedStyle s = inherited_from(parent);
    // Shared by all calls on the thread to reuse its storage. The recursion further down clears
    // and refills it, so the matches must be used up before any scrollbar part or child is
    // computed.
    thread_local std::vector<IndexedRule> matched;
    matched.clear();
    // The index has compared one name only; the rest of the selector, with its ancestors, hover
    // and focus, is checked here.
    auto consider = [&](const std::vector<IndexedRule>& rules) {
        for (const IndexedRule& r : rules) {
            if (matches(element, r.rule->selector)) matched.push_back(r);
        }
    };
    if (!element.id_.empty()) {
        auto found = index.by_id.find(element.id_);
        if (found != index.by_id.end()) consider(found->second);
    }
    for (const std::string& c : element.classes_) {
        auto found = index.by_class.find(c);
        if (found != index.by_class.end()) consider(found->second);
    }
    auto by_tag = index.by_tag.find(element.tag_);
    if (by_tag != index.by_tag.end()) consider(by_tag->second);
    consider(index.any);
    // Weakest first, because the last declaration applied wins. The order number settles equal
    // specificity in favour of the later rule, so the result does not depend on the sequence of
    // the lookups above.
    std::sort(matched.begin(), matched.end(), [](const IndexedRule& a, const IndexedRule& b) {
        // The document's own rules override the built-in ones whatever their specificity.
        if (a.document_rule != b.document_rule) return b.document_rule;
        if (a.rule->selector.specificity != b.rule->selector.specificity)
            return a.rule->selector.specificity < b.rule->selector.specificity;
        return a.order < b.order;
    });
    // Read before any rule is applied, while s still holds the inherited size.
    float parent_font = s.font_size;
    // A rule reached through two of its classes is applied twice; the result is the same.
    for (const IndexedRule& r : matched) {
        for (const Declaration& d : r.rule->declarations) apply(s, d, dp_ratio, parent_font);
    }
    // Inline declarations come after all rules and so win whatever the specificity.
    for (const Declaration& d : element.inline_style_) apply(s, d, dp_ratio, parent_font);

    // A select's drop box shows only while the select is open.
    if (element.internal_ && element.tag_ == "selectbox") {
        bool open = element.parent_ && element.parent_->select_open_;
        // Coming after the cascade, this also overrides a display set by a sheet or inline. An
        // open box keeps the display the cascade gave it.
        if (!open) s.display = Display::none;
    }
    // Must be stored before going on, since the scrollbar parts and the children inherit from
    // element.style_.
    element.style_ = s;

    // The parts are made when first needed and then reused. They sit outside children_, so the
    // loop at the end does not reach them and they are styled here.
    if (s.overflow_y == Overflow::automatic) {
        static constexpr const char* kParts[3] = {"scrollbarvertical", "slidertrack", "sliderbar"};
        Element* owner = &element;
        for (int i = 0; i < 3; ++i) {
            if (!element.scrollbar_[i]) {
                element.scrollbar_[i] = std::make_unique<Element>(element.document_, kParts[i]);
            }
            // Selector matching climbs these links, so they must be set before the part is
            // computed; a rule can then address a part through the element it belongs to.
            element.scrollbar_[i]->parent_ = owner;
            element.scrollbar_[i]->internal_ = true;
            compute_element(*element.scrollbar_[i], &owner->style_, index, dp_ratio);
            // The first part becomes the parent of the other two, which are siblings inside it and
            // inherit from it.
            if (i == 0) owner = element.scrollbar_[0].get();
        }
    }
    for (const auto& child : element.children_)
        compute_element(*child, &element.style_, index, dp_ratio);
}

}  // namespace lanterix::ui
