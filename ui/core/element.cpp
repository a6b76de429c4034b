/*
 * Holds the element tree's data and reports its changes to the context. Setters store the new
 * value and mark style or layout as dirty; nothing is recomputed until the context updates, which
 * the geometry getters trigger before they read the box. An element finds its context through its
 * document, and without one the dirty marks, focus calls and updates do nothing. Attributes are
 * the source for the cached id, class list and inline style, so these are refreshed together.
 * Removed subtrees are detached from the context before they are let go.
 */
#include "ui/core/element.h"

#include <algorithm>
#include <functional>

#include "ui/core/context.h"
#include "ui/core/select_control.h"
#include "ui/core/selector_match.h"

namespace lanterix::ui {

namespace {

// A pre-order walk: an element is tested before its descendants, which gives document order. The
// root itself is not tested, and text nodes are passed over.
void collect(Element* root, const std::function<bool(Element*)>& keep, std::vector<Element*>& out) {
    for (const auto& child : root->children()) {
        if (child->is_text()) continue;
        if (keep(child.get())) out.push_back(child.get());
        collect(child.get(), keep, out);
    }
}

}  // namespace

Element::Element(Document* document, std::string tag) : document_(document), tag_(std::move(tag)) {}

// A document is skipped because its own part is already destroyed when this base destructor runs,
// so its context can no longer be asked for.
Element::~Element() {
    // The document clears its own children first, while its context is still reachable.
    if (document_ && document_ != this) detach_from_context();
}

Context* Element::context() const {
    return document_ ? document_->owner_context() : nullptr;
}

// This can run twice for one element, once on removal and again on destruction. The texture handle
// is zeroed the first time, so it is not released again.
void Element::detach_from_context() {
    Context* ctx = context();
    if (!ctx) return;
    ctx->element_removed(this);
    release_image();
}

// Clearing texture_tried_ as well lets the next layout load the image anew; otherwise a failed or
// replaced source would stay without a picture.
void Element::release_image() {
    Context* ctx = context();
    if (texture_ && ctx && ctx->render_interface())
        ctx->render_interface()->release_texture(texture_);
    texture_ = 0;
    texture_tried_ = false;
}

// New text changes sizes but no selector match, so marking the layout is enough.
void Element::set_text(std::string text) {
    text_ = std::move(text);
    mark_layout_dirty();
}

const std::string* Element::attribute(const std::string& name) const {
    auto found = attributes_.find(name);
    return found == attributes_.end() ? nullptr : &found->second;
}

std::string Element::attribute_or(const std::string& name, const std::string& fallback) const {
    const std::string* value = attribute(name);
    return value ? *value : fallback;
}

// The raw value is stored first because the inline style is parsed back out of attributes_. The
// id, class and style branches then rebuild the cached form, and a new src drops the old texture.
void Element::set_attribute(const std::string& name, const std::string& value) {
    attributes_[name] = value;
    if (name == "id") {
        id_ = value;
    } else if (name == "class") {
        classes_.clear();
        size_t i = 0;
        while (i < value.size()) {
            size_t end = value.find_first_of(" \t\n\r", i);
            if (end == std::string::npos) end = value.size();
            if (end > i) {
                std::string c = value.substr(i, end - i);
                // Repeated names are kept once, at their first place: "a b a" gives the classes a
                // and b, while the attribute text stays as written.
                if (std::find(classes_.begin(), classes_.end(), c) == classes_.end())
                    classes_.push_back(c);
            }
            i = end + 1;
        }
    } else if (name == "style") {
        parse_inline_style();
    } else if (name == "src") {
        release_image();
    }
    mark_style_dirty();
}

// An absent attribute returns early and so causes no restyling. Removing "style" also drops what
// set_property added, as both share inline_style_.
void Element::remove_attribute(const std::string& name) {
    if (!attributes_.erase(name)) return;
    if (name == "id") id_.clear();
    if (name == "class") classes_.clear();
    if (name == "style") inline_style_.clear();
    mark_style_dirty();
}

// The list is rebuilt from the attribute text alone, so declarations added through set_property do
// not outlive a new style attribute.
void Element::parse_inline_style() {
    inline_style_.clear();
    std::vector<std::string> messages;
    parse_declarations(attribute_or("style", ""), inline_style_, messages);
    for (const std::string& m : messages) log(LogType::warning, "style of <" + tag_ + ">: " + m);
}

// Takes ownership; the returned pointer stays good while the child remains in the tree, because
// the vector moves the owning pointers and not the elements.
Element* Element::append_child(std::unique_ptr<Element> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    mark_style_dirty();
    return children_.back().get();
}

void Element::clear_children() {
    Context* ctx = context();
    for (auto& child : children_) {
        child->parent_ = nullptr;
        // The whole subtree is detached, deepest levels included, since the context may refer to
        // any element inside it.
        std::function<void(Element*)> detach = [&](Element* e) {
            e->detach_from_context();
            for (auto& c : e->children_) detach(c.get());
        };
        detach(child.get());
        // With a context the subtree moves to its removed_ list, so pointers into it stay valid
        // until that list lets go. Without one, clearing children_ below destroys it.
        if (ctx) ctx->removed_.push_back(std::move(child));
    }
    children_.clear();
    mark_style_dirty();
}

// Asking for the state that already holds changes nothing and triggers no restyle. Otherwise the
// class attribute is rewritten from the list, joined by single spaces, so attribute and list
// agree.
void Element::set_class(const std::string& name, bool on) {
    auto found = std::find(classes_.begin(), classes_.end(), name);
    if (on == (found != classes_.end())) return;
    if (on) {
        classes_.push_back(name);
    } else {
        classes_.erase(found);
    }
    std::string joined;
    for (const std::string& c : classes_) joined += (joined.empty() ? "" : " ") + c;
    attributes_["class"] = joined;
    mark_style_dirty();
}

bool Element::is_class_set(const std::string& name) const {
    return std::find(classes_.begin(), classes_.end(), name) != classes_.end();
}

// One name may yield several declarations. Older ones with the same ids are taken out before the
// new ones are appended, so an id is not left with a stale value; a value that fails to parse
// leaves the style untouched.
void Element::set_property(const std::string& name, const std::string& value) {
    std::vector<Declaration> parsed;
    std::string message;
    if (!parse_property(name, value, parsed, message)) {
        log(LogType::warning, "property of <" + tag_ + ">: " + message);
        return;
    }
    for (const Declaration& d : parsed) {
        inline_style_.erase(std::remove_if(inline_style_.begin(), inline_style_.end(),
                                           [&](const Declaration& x) { return x.id == d.id; }),
                            inline_style_.end());
    }
    inline_style_.insert(inline_style_.end(), parsed.begin(), parsed.end());
    mark_style_dirty();
}

void Element::remove_property(const std::string& name) {
    // The longhands a name covers are found by parsing it with a value of each kind.
    std::vector<Declaration> ids;
    std::string message;
    for (const char* probe : {"0", "#000", "auto", "none", "normal", "left", "flex-start", "x"}) {
        if (parse_property(name, probe, ids, message)) break;
    }
    // Only the ids of the probe's declarations matter here; its value is thrown away. Probing ends
    // at the first value the parser accepts.
    for (const Declaration& d : ids) {
        inline_style_.erase(std::remove_if(inline_style_.begin(), inline_style_.end(),
                                           [&](const Declaration& x) { return x.id == d.id; }),
                            inline_style_.end());
    }
    mark_style_dirty();
}

std::string Element::inner_text() const {
    if (is_text()) return text_;
    std::string out;
    for (const auto& child : children_) out += child->inner_text();
    return out;
}

bool Element::focus(bool visible) {
    Context* ctx = context();
    return ctx && ctx->set_focus(this, visible);
}

// The check keeps an element that has no focus from taking it away from another.
void Element::blur() {
    Context* ctx = context();
    if (ctx && ctx->focus_ == this) ctx->set_focus(nullptr, false);
}

// Restyling can change sizes, so the layout is marked along with the style.
void Element::mark_style_dirty() {
    if (Context* ctx = context()) ctx->style_dirty_ = ctx->layout_dirty_ = true;
}

void Element::mark_layout_dirty() {
    if (Context* ctx = context()) ctx->layout_dirty_ = true;
}

// The update may restyle and lay out the page, so a read after a change sees the new geometry.
// Without a context the last stored box is returned.
Vector2f Element::absolute_offset() {
    if (Context* ctx = context()) ctx->update();
    return {box_.border.x, box_.border.y};
}

Vector2f Element::box_size() {
    if (Context* ctx = context()) ctx->update();
    return {box_.border.width, box_.border.height};
}

float Element::client_left() {
    if (Context* ctx = context()) ctx->update();
    // Box edges are indexed top, right, bottom, left, so 3 is the left edge and 0 the top.
    return box_.border_width[3];
}

float Element::client_top() {
    if (Context* ctx = context()) ctx->update();
    return box_.border_width[0];
}

// A scroll bar's track lies inside the padding box and is taken off: a padding box of 200 with a
// track of 12 gives 188.
float Element::client_width() {
    if (Context* ctx = context()) ctx->update();
    float width = box_.padding_box().width;
    if (box_.scrollbar) width -= box_.track.width;
    return std::max(0.0f, width);
}

float Element::client_height() {
    if (Context* ctx = context()) ctx->update();
    return box_.padding_box().height;
}

// The value is stored unchecked; the next layout clamps it to the scrollable range, or sets it to
// 0 when there is nothing to scroll.
void Element::set_scroll_top(float value) {
    if (value == scroll_top_) return;
    scroll_top_ = value;
    mark_layout_dirty();
}

float Element::scroll_height() {
    if (Context* ctx = context()) ctx->update();
    return box_.scrollbar ? box_.content_height + box_.padding[0] + box_.padding[2]
                          : box_.padding_box().height;
}

// Works from the nearest ancestor outwards. The update at the top of each round is needed because
// scrolling an inner container moves this element within the outer ones.
void Element::scroll_into_view() {
    Context* ctx = context();
    if (!ctx) return;
    for (Element* ancestor = parent_; ancestor; ancestor = ancestor->parent_) {
        ctx->update();
        if (!ancestor->box_.scrollbar) continue;
        RectF view = ancestor->box_.content_box();
        float top = box_.border.y, bottom = box_.border.bottom();
        float shift = 0;
        if (top < view.y) {
            shift = top - view.y;
        } else if (bottom > view.bottom()) {
            // The smaller shift wins. In a view from 100 to 300, an element from 280 to 340 moves
            // by 40; one from 150 to 450 moves by 50 and not 150, so its top stays in sight.
            shift = std::min(bottom - view.bottom(), top - view.y);
        }
        if (shift != 0) {
            float limit =
                std::max(0.0f, ancestor->box_.content_height - ancestor->box_.visible_height);
            ancestor->set_scroll_top(std::clamp(ancestor->scroll_top_ + shift, 0.0f, limit));
        }
    }
    ctx->update();
}

// The listener is not owned, so it must be removed before it is destroyed. Adding it twice stores
// two entries.
void Element::add_event_listener(EventId id, EventListener* listener, bool capture) {
    listeners_.push_back(Listener{id, listener, capture});
}

// An entry must match in event, listener and phase flag; duplicates go together.
void Element::remove_event_listener(EventId id, EventListener* listener, bool capture) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [&](const Listener& l) {
                                        return l.id == id && l.listener == listener &&
                                               l.capture == capture;
                                    }),
                     listeners_.end());
}

std::vector<Element*> Element::query_selector_all(const std::string& selectors) {
    std::vector<ComplexSelector> parsed;
    std::string message;
    std::vector<Element*> out;
    // A selector that cannot be parsed gives a warning and an empty result, which a caller cannot
    // tell from no match.
    if (!parse_selector_group(selectors, parsed, message)) {
        log(LogType::warning, "query '" + selectors + "': " + message);
        return out;
    }
    collect(
        this,
        [&](Element* e) {
            for (const ComplexSelector& s : parsed) {
                if (matches(*e, s)) return true;
            }
            return false;
        },
        out);
    return out;
}

// The full list is built even though just its first entry is used, so this costs as much as the
// query for all.
Element* Element::query_selector(const std::string& selectors) {
    std::vector<Element*> all = query_selector_all(selectors);
    return all.empty() ? nullptr : all.front();
}

std::vector<Element*> Element::get_elements_by_class_name(const std::string& name) {
    std::vector<Element*> out;
    collect(
        this, [&](Element* e) { return e->is_class_set(name); }, out);
    return out;
}

// Depth first and in document order; the search stops at the first match, so with duplicate ids
// the earliest wins.
Element* Element::get_element_by_id(const std::string& id) {
    for (const auto& child : children_) {
        if (child->is_text()) continue;
        if (child->id_ == id) return child.get();
        if (Element* found = child->get_element_by_id(id)) return found;
    }
    return nullptr;
}

std::string Element::value() const {
    return SelectControl::value(*this);
}

void Element::set_value(const std::string& value) {
    SelectControl::set_value(*this, value);
}

}  // namespace lanterix::ui
