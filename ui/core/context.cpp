/*
 * Turns mouse and key input into events on elements, and brings styles and layout up to date on
 * demand. Changes set dirty flags; update() then computes styles before layout, and the mouse
 * handlers call it first so that they work on current boxes. A hit test leaves a hover chain that
 * supplies the target for presses, releases and wheel steps, while keys go to the focused element.
 * Listeners may change the documents while dispatch runs, so element_removed clears the raw
 * pointers kept here and removed_ keeps detached elements alive until no event is running.
 */
#include "ui/core/context.h"

#include <algorithm>
#include <functional>

#include "ui/core/layout_engine.h"
#include "ui/core/painter.h"
#include "ui/core/select_control.h"
#include "ui/core/style_engine.h"

namespace lanterix::ui {

namespace {

// Lines of the scrolling container's text per wheel step.
constexpr float kWheelLines = 3;

}  // namespace

const char* event_name(EventId id) {
    switch (id) {
        case EventId::click:
            return "click";
        case EventId::mousedown:
            return "mousedown";
        case EventId::mouseup:
            return "mouseup";
        case EventId::mouseover:
            return "mouseover";
        case EventId::mouseout:
            return "mouseout";
        case EventId::focus:
            return "focus";
        case EventId::blur:
            return "blur";
        case EventId::keydown:
            return "keydown";
        case EventId::keyup:
            return "keyup";
        case EventId::change:
            return "change";
        case EventId::count:
            break;
    }
    return "";
}

// Searches the numbers alone, so a name found only among the texts gives the fallback. The cast
// cuts a fraction toward zero.
int Event::parameter(const std::string& name, int fallback) const {
    auto found = numbers_.find(name);
    return found == numbers_.end() ? fallback : int(found->second);
}

float Event::parameter(const std::string& name, float fallback) const {
    auto found = numbers_.find(name);
    return found == numbers_.end() ? fallback : float(found->second);
}

std::string Event::parameter(const std::string& name, const std::string& fallback) const {
    auto found = texts_.find(name);
    return found == texts_.end() ? fallback : found->second;
}

// The render interface is not owned and must outlive the context, whose destructor releases
// textures through it.
Context::Context(std::string name, Vector2i dimensions, RenderInterface* render)
    : name_(std::move(name)), render_(render), dimensions_(dimensions) {}

Context::~Context() {
    // Removed elements still name their documents, so they go first.
    removed_.clear();
    // Cleared here and not left to the member destructors: hover_chain_ is declared later, so it
    // would be gone before the dying elements report to element_removed.
    documents_.clear();
    release_textures();
}

void Context::release_textures() {
    for (auto& [page, texture] : atlas_textures_) {
        if (texture.handle && render_) render_->release_texture(texture.handle);
    }
    atlas_textures_.clear();
}

void Context::set_dimensions(Vector2i dimensions) {
    if (dimensions.x == dimensions_.x && dimensions.y == dimensions_.y) return;
    dimensions_ = dimensions;
    layout_dirty_ = true;
}

// The style pass turns dp into pixels, so a new ratio needs styles as well as layout; a new size
// needs layout alone.
void Context::set_density_independent_pixel_ratio(float ratio) {
    if (ratio == dp_ratio_) return;
    dp_ratio_ = ratio;
    style_dirty_ = layout_dirty_ = true;
}

// The context owns the document; the returned pointer is valid until unload_document or the
// context's end.
Document* Context::load_document_from_memory(const std::string& rml,
                                             const std::string& source_url) {
    auto document = std::make_unique<Document>(this, source_url);
    Document* out = document.get();
    documents_.push_back(std::move(document));
    out->load(rml);
    style_dirty_ = layout_dirty_ = true;
    return out;
}

void Context::unload_document(Document* document) {
    for (auto it = documents_.begin(); it != documents_.end(); ++it) {
        if (it->get() != document) continue;
        document->hide();
        // Taken out of the list before destruction, so code reached from its elements' destructors
        // does not find a half-destroyed document there.
        std::unique_ptr<Document> owned = std::move(*it);
        documents_.erase(it);
        // Elements it lost earlier may still be held for running handlers; they outlive it
        // without a document.
        std::function<void(Element*)> orphan = [&](Element* e) {
            // removed_ holds detached subtrees by their root, so the walk must go down to clear
            // the document in the children too.
            e->document_ = nullptr;
            for (const auto& child : e->children_) orphan(child.get());
        };
        for (const auto& removed : removed_) {
            if (removed->document_ == document) orphan(removed.get());
        }
        // Destroyed at once: its elements tell the context as they go.
        owned.reset();
        style_dirty_ = layout_dirty_ = true;
        return;
    }
}

// Handles this one element, not its children, and sends no blur or mouseout. A pointer left behind
// would be used by the next input, or match a new element at the same address.
void Context::element_removed(Element* element) {
    if (focus_ == element) {
        focus_ = nullptr;
        focus_visible_ = false;
    }
    if (hover_ == element) hover_ = nullptr;
    hover_chain_.erase(std::remove(hover_chain_.begin(), hover_chain_.end(), element),
                       hover_chain_.end());
    if (pressed_ == element) pressed_ = nullptr;
    if (thumb_drag_ == element) thumb_drag_ = nullptr;
    if (open_select_ == element) open_select_ = nullptr;
}

void Context::update() {
    // A call made from inside the style or layout pass returns at once instead of starting the
    // pass again.
    if (in_update_) return;
    in_update_ = true;
    // Inside a dispatch the removed elements must stay: the event's path and the running handlers
    // may still point at them.
    if (dispatch_depth_ == 0) removed_.clear();
    bool laid_out = false;
    if (style_dirty_) {
        for (const auto& d : documents_) StyleEngine::compute(*d, dp_ratio_);
        // Cleared after the pass, so a mark set while computing is wiped with it. layout_dirty_ is
        // cleared before its pass, so a mark set during layout lasts until the next update.
        style_dirty_ = false;
        layout_dirty_ = true;
    }
    if (layout_dirty_) {
        layout_dirty_ = false;
        LayoutEngine engine(*this);
        for (const auto& d : documents_) {
            if (d->is_shown()) engine.layout(*d, float(dimensions_.x), float(dimensions_.y));
        }
        laid_out = true;
    }
    // Must come before the hover update, whose hit test calls update() again. That hover update is
    // skipped during a dispatch, so a handler that forces a layout does not set off mouse events
    // within its own event.
    in_update_ = false;
    // Elements may have moved under a mouse that stood still.
    if (laid_out && mouse_seen_ && dispatch_depth_ == 0) update_hover();
}

void Context::render() {
    update();
    Painter painter(*this);
    painter.paint_all();
}

Element* Context::element_at_point(float x, float y) {
    update();
    return Painter::hit(*this, x, y);
}

// With ancestors parent, body, document, capture listeners run on document, body, parent; then the
// target's listeners run, capture or not; then, if the event bubbles, the others run on parent,
// body, document. The path is fixed before the first call, so moving elements in a handler does
// not change the route.
void Context::dispatch(Event& event, bool bubbles) {
    Element* target = event.target_;
    if (!target) return;
    ++dispatch_depth_;
    std::vector<Element*> path;
    for (Element* e = target->parent(); e; e = e->parent()) path.push_back(e);
    auto call = [&](Element* e, EventPhase phase) {
        event.current_ = e;
        event.phase_ = phase;
        // A copy, since a listener may add or remove listeners here and upset the loop. Stopping
        // the event is checked between elements, so the rest of this element's listeners still
        // run.
        std::vector<Element::Listener> listeners = e->listeners_;
        for (const Element::Listener& l : listeners) {
            if (l.id != event.id_) continue;
            if (phase == EventPhase::capture && !l.capture) continue;
            if (phase == EventPhase::bubble && l.capture) continue;
            l.listener->process_event(event);
        }
    };
    for (size_t i = path.size(); i-- > 0 && !event.stopped_;) call(path[i], EventPhase::capture);
    if (!event.stopped_) call(target, EventPhase::target);
    if (bubbles) {
        for (size_t i = 0; i < path.size() && !event.stopped_; ++i)
            call(path[i], EventPhase::bubble);
    }
    --dispatch_depth_;
}

// Focusing the same element again changes just its visibility and sends no events. Null takes the
// focus away.
bool Context::set_focus(Element* element, bool visible) {
    if (element == focus_) {
        focus_visible_ = element && visible;
        return true;
    }
    Element* old = focus_;
    focus_ = element;
    focus_visible_ = element && visible;
    if (old) {
        old->focused_ = false;
        old->mark_style_dirty();
        Event blur(EventId::blur, old);
        dispatch(blur, false);
    }
    // The blur handlers ran with focus_ already set; if one moved the focus or removed the
    // element, the focus event is dropped.
    if (element && focus_ == element) {
        element->focused_ = true;
        element->mark_style_dirty();
        Event focus(EventId::focus, element);
        dispatch(focus, false);
    }
    return true;
}

void Context::update_hover() {
    Element* now = mouse_seen_ ? element_at_point(float(mouse_.x), float(mouse_.y)) : nullptr;
    std::vector<Element*> chain;
    for (Element* e = now; e; e = e->parent()) chain.push_back(e);
    // The chain is compared too: the deepest element can stay the same while its ancestors change.
    if (now == hover_ && chain == hover_chain_) return;
    for (Element* e : hover_chain_) {
        // Ancestors common to both chains keep their state and are not restyled, as when the mouse
        // moves between siblings.
        if (std::find(chain.begin(), chain.end(), e) == chain.end()) {
            e->hovered_ = false;
            e->mark_style_dirty();
        }
    }
    for (Element* e : chain) {
        if (!e->hovered_) {
            e->hovered_ = true;
            e->mark_style_dirty();
        }
    }
    Element* old = hover_;
    hover_ = now;
    hover_chain_ = chain;
    if (old != now) {
        if (old) send_mouse_event(EventId::mouseout, old, 0);
        // Tests hover_ and not now, because a mouseout handler may have removed the element and so
        // cleared hover_.
        if (hover_) send_mouse_event(EventId::mouseover, hover_, 0);
    }
    update_cursor();
}

void Context::update_cursor() {
    std::string cursor = hover_ ? hover_->computed_style().cursor : std::string();
    if (cursor == cursor_) return;
    cursor_ = cursor;
    system_interface().set_mouse_cursor(cursor);
}

void Context::process_mouse_move(int x, int y, int) {
    mouse_ = {x, y};
    mouse_seen_ = true;
    update();
    // Dragging scrolls the content, so it comes before the hit test for the hover.
    if (thumb_drag_) drag_thumb();
    update_hover();
}

bool Context::press_scroll_bar(Element* hit) {
    auto mx = float(mouse_.x), my = float(mouse_.y);
    for (Element* e = hit; e; e = e->parent()) {
        const Box& box = e->box();
        if (!box.scrollbar || !box.track.contains(mx, my)) continue;
        if (box.bar.contains(mx, my)) {
            thumb_drag_ = e;
            // Keeps the thumb from jumping to the mouse: with the bar at 40 and a press at 47, the
            // grab is 7.
            thumb_grab_ = my - box.bar.y;
            return true;
        }
        // A page is the height of the view.
        float limit = std::max(0.0f, box.content_height - box.visible_height);
        // With content 1000, view 300 and scroll 500, a press below the thumb asks for 800 and is
        // clamped to 700.
        float step = my < box.bar.y ? -box.visible_height : box.visible_height;
        e->set_scroll_top(std::clamp(e->scroll_top() + step, 0.0f, limit));
        update();
        update_hover();
        return true;
    }
    return false;
}

void Context::drag_thumb() {
    Element* e = thumb_drag_;
    const Box& box = e->box();
    // The content may have shrunk during the drag and lost its scroll bar, which ends the drag.
    if (!box.scrollbar) {
        thumb_drag_ = nullptr;
        return;
    }
    // The thumb follows the mouse along the track; its travel covers the whole scroll range.
    float limit = std::max(0.0f, box.content_height - box.visible_height);
    float travel = box.track.height - box.bar.height;
    if (travel <= 0) return;
    // With a track at 0 of height 200, a bar of 60 and a grab of 10, the travel is 140; mouse 80
    // gives top 70, and a limit of 700 gives scroll 350.
    float top = std::clamp(float(mouse_.y) - thumb_grab_ - box.track.y, 0.0f, travel);
    e->set_scroll_top(top * limit / travel);
    update();
}

void Context::process_mouse_button_down(int button, int) {
    update();
    Element* target = hover_;
    if (open_select_ && !(target && SelectControl::owning_select(target) == open_select_)) {
        bool on_select = false;
        // Covers a press on the select itself or inside it; a press over empty space closes it.
        for (Element* e = target; e; e = e->parent()) on_select |= e == open_select_;
        if (!on_select) SelectControl::close(*open_select_);
    }
    if (!target) {
        pressed_ = nullptr;
        return;
    }
    // The scroll bar belongs to the library: the page sees neither the press nor its release.
    if (button == 0 && press_scroll_bar(target)) {
        pressed_ = nullptr;
        // Kept apart from thumb_drag_, because a press on the track takes no thumb but its release
        // must be swallowed too.
        scroll_bar_pressed_ = true;
        return;
    }
    Element* focusable = nullptr;
    for (Element* e = target; e; e = e->parent()) {
        if (e->computed_style().tab_index_auto || e->tag() == "select") {
            focusable = e;
            break;
        }
    }
    // Null when no ancestor takes focus, so pressing plain content blurs the focused element.
    set_focus(focusable, false);
    send_mouse_event(EventId::mousedown, target, button);
    pressed_ = target;
}

void Context::process_mouse_button_up(int button, int) {
    update();
    if (button == 0 && scroll_bar_pressed_) {
        scroll_bar_pressed_ = false;
        thumb_drag_ = nullptr;
        return;
    }
    Element* target = hover_;
    Element* pressed = pressed_;
    pressed_ = nullptr;
    if (!target) return;
    send_mouse_event(EventId::mouseup, target, button);
    // Press and release must hit the same deepest element; moving from a child to its parent in
    // between gives no click.
    if (target != pressed) return;
    send_mouse_event(EventId::click, target, button);
    if (button == 0) SelectControl::handle_click(*this, target);
}

void Context::process_mouse_wheel(float delta, int) {
    update();
    for (Element* e = hover_; e; e = e->parent()) {
        if (!e->box().scrollbar) continue;
        float limit = std::max(0.0f, e->box().content_height - e->box().visible_height);
        // At font size 12 and line height 1.2 a line is 14.4 pixels, so a delta of 1 scrolls 43.2.
        float step = kWheelLines * e->computed_style().line_height_px();
        e->set_scroll_top(std::clamp(e->scroll_top() + delta * step, 0.0f, limit));
        update();
        update_hover();
        // The nearest scrolling container takes the step even at its end; outer ones do not move.
        return;
    }
}

Element* Context::keyboard_target() const {
    if (focus_) return focus_;
    for (size_t i = documents_.size(); i-- > 0;) {
        if (documents_[i]->is_shown()) return documents_[i].get();
    }
    return nullptr;
}

void Context::send_mouse_event(EventId id, Element* target, int button) {
    Event event(id, target);
    event.set_parameter("button", double(button));
    event.set_parameter("mouse_x", double(mouse_.x));
    event.set_parameter("mouse_y", double(mouse_.y));
    dispatch(event, true);
}

void Context::process_key_down(KeyIdentifier key, int modifiers) {
    update();
    Element* target = keyboard_target();
    if (!target) return;
    Event event(EventId::keydown, target);
    event.set_parameter("key_identifier", double(key));
    // Flags are stored as 1 or 0, to be read back as numbers.
    event.set_parameter("ctrl_key", double((modifiers & KM_CTRL) != 0));
    event.set_parameter("shift_key", double((modifiers & KM_SHIFT) != 0));
    event.set_parameter("alt_key", double((modifiers & KM_ALT) != 0));
    dispatch(event, true);
    if (!event.is_propagation_stopped()) default_key_action(key);
}

void Context::default_key_action(KeyIdentifier key) {
    // Return, keypad Enter and Space click the focused element when it takes the keyboard.
    if (key != KI_RETURN && key != KI_NUMPADENTER && key != KI_SPACE) return;
    // Read after the keydown handlers, so if one moved the focus, the newly focused element is
    // clicked.
    Element* target = focus_;
    if (!target || !target->computed_style().tab_index_auto) return;
    send_mouse_event(EventId::click, target, 0);
}

// The target is looked up afresh, so it can differ from the one that got the keydown.
void Context::process_key_up(KeyIdentifier key, int) {
    Element* target = keyboard_target();
    if (!target) return;
    Event event(EventId::keyup, target);
    event.set_parameter("key_identifier", double(key));
    dispatch(event, true);
}

}  // namespace lanterix::ui
