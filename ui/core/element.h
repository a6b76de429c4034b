#pragma once

// One node of a document: an element with a tag, attributes, classes and children, or a text
// node (tag "#text"). Elements belong to their document; the context lays them out and
// routes input to them.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/box.h"
#include "ui/core/computed_style.h"
#include "ui/core/event.h"
#include "ui/system/interfaces.h"

namespace lanterix::ui {

class Context;
class Document;

class Element {
public:
    Element(Document* document, std::string tag);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& tag() const { return tag_; }
    bool is_text() const { return tag_ == "#text"; }
    const std::string& text() const { return text_; }
    void set_text(std::string text);

    const std::string& id() const { return id_; }
    void set_id(const std::string& id) { set_attribute("id", id); }

    // Null when the attribute is absent.
    const std::string* attribute(const std::string& name) const;
    std::string attribute_or(const std::string& name, const std::string& fallback) const;
    bool has_attribute(const std::string& name) const { return attribute(name) != nullptr; }
    void set_attribute(const std::string& name, const std::string& value);
    void remove_attribute(const std::string& name);
    const std::map<std::string, std::string>& attributes() const { return attributes_; }

    Element* parent() const { return parent_; }
    Document* owner_document() const { return document_; }
    Context* context() const;
    size_t child_count() const { return children_.size(); }
    Element* child(size_t i) const { return children_[i].get(); }
    const std::vector<std::unique_ptr<Element>>& children() const { return children_; }
    Element* append_child(std::unique_ptr<Element> child);
    // Removes and destroys every child.
    void clear_children();

    void set_class(const std::string& name, bool on);
    bool is_class_set(const std::string& name) const;
    const std::vector<std::string>& classes() const { return classes_; }

    // Inline style, as the style attribute holds it; an unusable value logs one message.
    void set_property(const std::string& name, const std::string& value);
    void remove_property(const std::string& name);

    // Replaces the children with the parsed markup.
    void set_inner_rml(const std::string& rml);
    // The text of every text node inside, in document order.
    std::string inner_text() const;

    // Gives the element the keyboard focus; `visible` asks for the focus to be shown.
    bool focus(bool visible = false);
    void blur();
    // Scrolls every scrolling ancestor the least amount that shows the element, at once.
    void scroll_into_view();

    // Geometry from the last layout, which runs first when anything changed.
    Vector2f absolute_offset();  // top-left of the border box
    Vector2f box_size();         // border-box width and height
    float absolute_left() { return absolute_offset().x; }
    float absolute_top() { return absolute_offset().y; }
    float client_left();  // left border width
    float client_top();
    float client_width();  // padding-box width without the scroll bar
    float client_height();
    float scroll_top() const { return scroll_top_; }
    void set_scroll_top(float value);
    float scroll_height();

    void add_event_listener(EventId id, EventListener* listener, bool capture = false);
    void remove_event_listener(EventId id, EventListener* listener, bool capture = false);

    // Selectors with ids, classes, types, :hover, :focus, descendant combinators and comma
    // groups; matches inside this element, in document order.
    std::vector<Element*> query_selector_all(const std::string& selectors);
    Element* query_selector(const std::string& selectors);
    std::vector<Element*> get_elements_by_class_name(const std::string& name);
    Element* get_element_by_id(const std::string& id);

    // Select controls: the value of the selected option; setting it selects the option with
    // that value and sends "change".
    std::string value() const;
    void set_value(const std::string& value);

    const ComputedStyle& computed_style() const { return style_; }
    const Box& box() const { return box_; }
    bool is_hovered() const { return hovered_; }
    bool is_focused() const { return focused_; }

private:
    friend class Context;
    friend class Document;
    friend class StyleEngine;
    friend class LayoutEngine;
    friend class Painter;
    friend class SelectControl;
    friend struct MarkupBuilder;
    friend bool matches(const Element&, const struct ComplexSelector&);
    friend bool matches_compound(const Element&, const struct CompoundSelector&);

    void mark_style_dirty();
    void mark_layout_dirty();
    void parse_inline_style();
    void detach_from_context();
    void release_image();

    Document* document_;
    Element* parent_ = nullptr;
    std::string tag_;
    std::string id_;
    std::string text_;
    std::vector<std::string> classes_;
    std::map<std::string, std::string> attributes_;
    std::vector<std::unique_ptr<Element>> children_;
    std::vector<Declaration> inline_style_;
    struct Listener {
        EventId id;
        EventListener* listener;
        bool capture;
    };
    std::vector<Listener> listeners_;

    ComputedStyle style_;
    Box box_;
    float scroll_top_ = 0;
    bool hovered_ = false;
    bool focused_ = false;

    // Images.
    TextureHandle texture_ = 0;
    Vector2i texture_size_;
    bool texture_tried_ = false;
    // Select controls.
    bool select_open_ = false;
    // Internal parts of controls (drop box, value box) that the page's markup did not write.
    bool internal_ = false;
    // Scrolling containers: the scroll bar, its track and its bar, styled like elements but
    // not part of the tree.
    std::unique_ptr<Element> scrollbar_[3];
};

}  // namespace lanterix::ui
