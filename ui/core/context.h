#pragma once

// A context: a set of documents drawn into one target of a given size, with the input state
// (mouse position, hover chain, focus) and the event routing.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/document.h"
#include "ui/core/input.h"

namespace lanterix::ui {

class Context {
public:
    Context(std::string name, Vector2i dimensions, RenderInterface* render);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const std::string& name() const { return name_; }
    RenderInterface* render_interface() const { return render_; }
    Vector2i dimensions() const { return dimensions_; }
    void set_dimensions(Vector2i dimensions);
    // dp are multiplied by this ratio (the frontends use window height / 720).
    float density_independent_pixel_ratio() const { return dp_ratio_; }
    void set_density_independent_pixel_ratio(float ratio);

    // Loads a document from markup; relative links and image sources resolve against the
    // source location. Problems with the markup or its sheets are logged, and whatever could
    // be read is kept; the document starts hidden.
    Document* load_document_from_memory(const std::string& rml,
                                        const std::string& source_url = "[from memory]");
    void unload_document(Document* document);
    const std::vector<std::unique_ptr<Document>>& documents() const { return documents_; }

    // Computes styles and layout when anything changed since the last update.
    void update();
    // Draws every shown document through the render interface.
    void render();

    void process_mouse_move(int x, int y, int modifiers);
    void process_mouse_button_down(int button, int modifiers);
    void process_mouse_button_up(int button, int modifiers);
    // Positive delta scrolls down.
    void process_mouse_wheel(float delta, int modifiers);
    void process_key_down(KeyIdentifier key, int modifiers);
    void process_key_up(KeyIdentifier key, int modifiers);

    // Null when nothing has the focus.
    Element* focus_element() const { return focus_; }
    bool focus_visible() const { return focus_visible_; }
    // The deepest element under the mouse, or null.
    Element* hover_element() const { return hover_; }
    Vector2i mouse_position() const { return mouse_; }

    // The element at a point, topmost first; null over empty space.
    Element* element_at_point(float x, float y);

    // Sends an event through its phases to its target's listeners.
    void dispatch(Event& event, bool bubbles);

private:
    friend class Element;
    friend class Document;
    friend class SelectControl;
    friend class LayoutEngine;
    friend class Painter;

    void element_removed(Element* element);
    bool set_focus(Element* element, bool visible);
    void update_hover();
    void update_cursor();
    void default_key_action(KeyIdentifier key);
    // The focused element, or the topmost shown document.
    Element* keyboard_target() const;
    // Mouse events carry the button and the mouse position.
    void send_mouse_event(EventId id, Element* target, int button);
    void release_textures();
    // A press on a scroll bar: takes the thumb or steps a page toward the press. False when
    // the press is not on a scroll bar.
    bool press_scroll_bar(Element* hit);
    void drag_thumb();

    std::string name_;
    RenderInterface* render_;
    Vector2i dimensions_;
    float dp_ratio_ = 1;
    std::vector<std::unique_ptr<Document>> documents_;
    // Elements taken out of their documents; kept until the next update so that handlers
    // running in the same event may still touch them.
    std::vector<std::unique_ptr<Element>> removed_;

    Element* focus_ = nullptr;
    bool focus_visible_ = false;
    Element* hover_ = nullptr;
    std::vector<Element*> hover_chain_;
    Element* pressed_ = nullptr;  // mouse-down target
    // The scrolling container whose scroll bar's thumb the mouse drags, and where on the
    // thumb it was taken.
    Element* thumb_drag_ = nullptr;
    float thumb_grab_ = 0;
    bool scroll_bar_pressed_ = false;
    Element* open_select_ = nullptr;
    Vector2i mouse_;
    bool mouse_seen_ = false;
    std::string cursor_;

    bool style_dirty_ = true;
    bool layout_dirty_ = true;

    struct AtlasTexture {
        TextureHandle handle = 0;
        uint32_t version = 0;
    };
    std::map<const void*, AtlasTexture> atlas_textures_;
    int dispatch_depth_ = 0;
    bool in_update_ = false;
};

}  // namespace lanterix::ui
