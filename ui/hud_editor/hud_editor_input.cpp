/*
 * Turns window events into editor actions and into input for the interface library, whose own
 * events come back through process_event. Keys are handled here. Mouse motion is first mapped to a
 * position that the button handlers then rely on, since a press is judged by what was last
 * hovered. A press on the panel away from its controls starts a drag, which mouse_motion follows
 * and mouse_up ends. Edits and saving are handed to post_ as closures that own copies of what they
 * need.
 */
#include <cstdio>
#include <cstdlib>

#include "ui/hud_editor/hud_editor.h"
#include "window/sdl/events.h"

namespace lanterix::frontend {

namespace {

namespace sdl = korvid::sdl;

// The interface library's buttons: 1 for the right mouse button, 0 for any other.
int ui_button(std::uint8_t button) {
    return button == sdl::mouse_button::right ? 1 : 0;
}

// Gives the word that on_mousedown logs. The return after the switch covers a value outside the
// listed cases.
const char* edit_name(hud::Edit edit) {
    switch (edit) {
        case hud::Edit::cycle:
            return "cycle";
        case hud::Edit::reset:
            return "reset";
        case hud::Edit::add:
            return "add";
    }
    return "cycle";
}

// An attribute read as a decimal integer; the fallback when it is absent.
int attribute_number(const ui::Element& element, const char* name, int fallback) {
    const std::string* value = element.attribute(name);
    if (!value) return fallback;
    // Text without a leading number gives 0, so the fallback marks only a missing attribute.
    const long number = std::strtol(value->c_str(), nullptr, 10);
    // Clamped before narrowing, because long can be wider than int: with a 64-bit long, 3000000000
    // becomes 2147483647.
    return number < -2147483647L ? -2147483647 : number > 2147483647L ? 2147483647 : int(number);
}

}  // namespace

// Returns true when the event is used up. While the editor is open that holds for each key press
// and mouse event, even one without effect; while it is closed, nothing is taken.
bool HudEditor::handle(const sdl::Event& event, const MapPosition& map) {
    if (!is_open_) return false;
    switch (event.type) {
        case sdl::EventType::key_down:
            // Repeats are swallowed, or holding Space would keep flipping the pause.
            if (event.repeat) return true;
            switch (event.keycode) {
                case sdl::key::escape:
                case sdl::key::f1:
                case sdl::key::f2:
                    if (request_close_) request_close_();
                    break;
                case sdl::key::space:
                    set_paused(!paused_);
                    break;
                case sdl::key::p:
                    panel_dragged_ = false;
                    // The corner runs from 0 to 3 and wraps: (3 + 1) % 4 is 0. The mark left by a
                    // drag is cleared first, so the corner is what counts again.
                    panel_corner_ = (panel_corner_ + 1) % 4;
                    place_panel();
                    break;
                case sdl::key::s:
                    post_save();
                    break;
                default:
                    break;
            }
            return true;
        case sdl::EventType::mouse_motion:
            mouse_motion(event, map);
            return true;
        case sdl::EventType::mouse_button_down:
            mouse_down(event);
            return true;
        case sdl::EventType::mouse_button_up:
            mouse_up(event);
            return true;
        case sdl::EventType::mouse_wheel:
            if (context_) context_->process_mouse_wheel(-event.wheel_y, 0);
            redraw_ = true;
            return true;
        default:
            return false;
    }
}

void HudEditor::post_save() {
    // The closure holds its own copy of the callback and does not reach back into the editor when
    // it runs.
    if (config_.save_overrides) post_([save = config_.save_overrides] { save(); });
    last_poll_ms_ = 0;
}

void HudEditor::mouse_motion(const sdl::Event& event, const MapPosition& map) {
    float x = 0, y = 0;
    // Without a map, or when it rejects the point, the last position, the drag and the highlighted
    // row stay as they are.
    if (!map || !map(event.x, event.y, x, y)) {
        redraw_ = true;
        return;
    }
    mouse_x_ = x;
    mouse_y_ = y;
    if (dragging_) {
        // The grab offset keeps the panel under the same point of the pointer: grabbed at 300 with
        // its left edge at 250, the offset is 50, and moving to 320 puts the edge at 270.
        panel_x_ = mouse_x_ - grab_dx_;
        panel_y_ = mouse_y_ - grab_dy_;
        place_panel();
    } else if (context_) {
        context_->process_mouse_move(int(x), int(y), 0);
        if (list_mode_) {
            // The hovered element may lie inside a row, so the search climbs to the nearest one.
            // Off the rows, the last highlight stays.
            for (ui::Element* e = context_->hover_element(); e; e = e->parent()) {
                if (!e->is_class_set("row")) continue;
                const int row = attribute_number(*e, "data-li", -1);
                if (row >= 0 && row != hovered_row_) {
                    hovered_row_ = row;
                    highlight_row();
                }
                break;
            }
        }
    }
    redraw_ = true;
}

void HudEditor::mouse_down(const sdl::Event& event) {
    bool control = false, on_panel = false;
    ui::Element* panel = nullptr;
    // The walk goes up to the root to collect both facts: a button inside the panel sets control
    // as well as on_panel, and so does not start a drag.
    for (ui::Element* e = context_ ? context_->hover_element() : nullptr; e; e = e->parent()) {
        if (e->tag() == "button" || e->tag() == "select" || e->id() == "list") control = true;
        if (e->id() == "panel") {
            on_panel = true;
            panel = e;
        }
    }
    if (event.button == sdl::mouse_button::left && !control && on_panel) {
        // Taken from where the panel is now, so that it does not jump when a drag starts from a
        // corner position.
        const ui::Vector2f at = panel->absolute_offset();
        panel_x_ = at.x;
        panel_y_ = at.y;
        grab_dx_ = mouse_x_ - at.x;
        grab_dy_ = mouse_y_ - at.y;
        dragging_ = true;
        panel_dragged_ = true;
        return;
    }
    if (context_) context_->process_mouse_button_down(ui_button(event.button), 0);
    redraw_ = true;
}

void HudEditor::mouse_up(const sdl::Event& event) {
    // The library never saw the press that began the drag, so the release that ends it is kept
    // back too.
    if (event.button == sdl::mouse_button::left && dragging_) {
        dragging_ = false;
        return;
    }
    if (context_) context_->process_mouse_button_up(ui_button(event.button), 0);
    redraw_ = true;
}

void HudEditor::process_event(ui::Event& event) {
    switch (event.id()) {
        case ui::EventId::change:
            on_change(event);
            break;
        case ui::EventId::click:
            on_click(event);
            break;
        case ui::EventId::mousedown:
            on_mousedown(event);
            break;
        default:
            break;
    }
}

void HudEditor::on_change(ui::Event& event) {
    const ui::Element* target = event.target_element();
    if (!target || !target->has_attribute("data-li") || target->tag() != "select") return;
    const int row = attribute_number(*target, "data-li", -1);
    if (row < 0 || std::size_t(row) >= rows_.size() || !config_.set_anchor) return;
    const std::string value = event.parameter("value", std::string());
    // A value equal to the recorded one posts nothing, so a change event that only confirms the
    // current choice is not taken for an edit.
    if (value.empty() || value == row_values_[std::size_t(row)]) return;
    row_values_[std::size_t(row)] = value;
    post_([set = config_.set_anchor, box = rows_[std::size_t(row)], value] { set(box, value); });
    last_poll_ms_ = 0;
}

void HudEditor::on_click(ui::Event& event) {
    // Climbs from the clicked element to the nearest known id; an unknown one continues with its
    // parent, and the first match ends the walk.
    for (const ui::Element* e = event.target_element(); e; e = e->parent()) {
        const std::string& id = e->id();
        if (id == "save") {
            post_save();
        } else if (id == "close") {
            if (request_close_) request_close_();
        } else if (id == "pause") {
            paused_ = !paused_;
            if (config_.set_paused) config_.set_paused(paused_);
            std::printf("hud editor: game %s\n", paused_ ? "paused" : "resumed");
            update_pause_ui();
            last_poll_ms_ = 0;
        } else if (id == "centerall") {
            center_all();
        } else {
            continue;
        }
        return;
    }
}

void HudEditor::on_mousedown(ui::Event& event) {
    const int button = event.parameter("button", 0);
    const ui::Element* outline = event.target_element();
    while (outline && !outline->has_attribute("data-box")) outline = outline->parent();
    if (!outline) return;
    const int index = attribute_number(*outline, "data-box", -1);
    if (index < 0 || std::size_t(index) >= snapshot_.boxes.size() || !config_.edit_box) return;
    const hud::Box& box = snapshot_.boxes[std::size_t(index)];
    // A box in the HUD is reset by button 1 and cycled by any other. A box outside it can only be
    // added, with button 0; other buttons do nothing there.
    hud::Edit edit = hud::Edit::cycle;
    if (box.in_hud) {
        edit = button == 1 ? hud::Edit::reset : hud::Edit::cycle;
    } else if (button == 0) {
        edit = hud::Edit::add;
    } else {
        return;
    }
    std::printf("hud editor: %s %s element at %.0f,%.0f-%.0f,%.0f\n", edit_name(edit),
                hud::anchor_name(box.anchor), double(box.source[0]), double(box.source[1]),
                double(box.source[2]), double(box.source[3]));
    // Capturing the reference by value copies the box, so the closure stays valid when the
    // snapshot is replaced.
    post_([edit_box = config_.edit_box, box, edit] { edit_box(box, edit); });
    last_poll_ms_ = 0;
}

}  // namespace lanterix::frontend
