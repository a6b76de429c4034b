/*
 * Turns window events into key presses, pointer input and focus moves for the menu page. handle()
 * passes input to the UI library, whose own events reach process_event(); there a click becomes an
 * act for dispatch(), and an arrow key either changes the focused setting or goes to navigate().
 * Gamepad buttons and the left stick are translated into the same keys, so all devices share one
 * set of focus rules. A held direction is kept in repeat_key_ and repeated by tick(), which must
 * therefore run regularly. tick() also rebuilds the page once dirty_ is set.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include "ui/menu/menu_ui.h"
#include "ui/sdl/input_conversion.h"
#include "window/sdl/events.h"

namespace lanterix::frontend {

namespace {

namespace sdl = korvid::sdl;

// A direction held from time 0 acts at 0, 380, 475 and 570 ms, as far as tick() is called often
// enough.
constexpr uint64_t kRepeatDelayMs = 380;
constexpr uint64_t kRepeatIntervalMs = 95;

bool is_arrow(int key) {
    return key == ui::KI_LEFT || key == ui::KI_UP || key == ui::KI_RIGHT || key == ui::KI_DOWN;
}

// The text of an act before its first colon, and after it.
std::string act_name(const std::string& act) {
    // Without a colon find() gives npos and the whole act is the name. "set:fit=crop" splits into
    // "set" and "fit=crop"; later colons stay in the argument, so a mod name may contain them.
    return act.substr(0, act.find(':'));
}
std::string act_argument(const std::string& act) {
    const size_t colon = act.find(':');
    return colon == std::string::npos ? std::string() : act.substr(colon + 1);
}

ui::RectF border_box(ui::Element* e) {
    const ui::Vector2f at = e->absolute_offset(), size = e->box_size();
    return {at.x, at.y, size.x, size.y};
}

ui::Element* first_focusable(ui::Element* container) {
    if (!container) return nullptr;
    std::vector<ui::Element*> all = container->get_elements_by_class_name("focusable");
    return all.empty() ? nullptr : all.front();
}

// The nearest enclosing focus group, the element itself included.
ui::Element* focus_group(ui::Element* e) {
    // Walks up through the parents and gives null when the element lies in none of the five
    // groups; navigate() has to cope with that.
    for (; e; e = e->parent()) {
        const std::string& id = e->id();
        if (id == "lmenu" || id == "ptabs" || id == "prows" || id == "pfoot" || id == "modal")
            return e;
    }
    return nullptr;
}

// The band rule of the rows: the nearest line of rows above or below, the chosen value of a
// choice row first, then the candidate closest to the focused element's centre.
ui::Element* nearest_row(ui::Element* rows, ui::Element* focused, bool down) {
    const ui::RectF from = border_box(focused);
    struct Candidate {
        ui::Element* element;
        ui::RectF box;
        float gap;
    };
    std::vector<Candidate> candidates;
    float smallest = std::numeric_limits<float>::infinity();
    for (ui::Element* e : rows->get_elements_by_class_name("focusable")) {
        if (e == focused) continue;
        const ui::RectF box = border_box(e);
        const float gap = down ? box.y - from.bottom() : from.y - box.bottom();
        // One pixel of overlap is tolerated, so rows that touch still count as neighbours. Written
        // as a negation, the test also drops a NaN gap.
        if (!(gap >= -1)) continue;
        candidates.push_back({e, box, gap});
        smallest = std::min(smallest, gap);
    }
    // Gaps up to 6 pixels beyond the smallest belong to the same line: with gaps of 8, 12 and 40
    // the band ends at 14, so the first two compete and the third is out.
    const float band = smallest + 6;
    const float centre = from.x + from.width / 2;
    ui::Element* best = nullptr;
    bool best_sel = false;
    float best_distance = 0;
    for (const Candidate& c : candidates) {
        if (c.gap > band) continue;
        const bool sel = c.element->is_class_set("sel");
        const float distance = std::fabs(c.box.x + c.box.width / 2 - centre);
        // A chosen value beats an unchosen one at whatever distance, so entering a choice row
        // lands on its current value. Between equals the smaller distance wins, and on a tie the
        // earlier element stays.
        if (!best || (sel && !best_sel) || (sel == best_sel && distance < best_distance)) {
            best = c.element;
            best_sel = sel;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace

// Finds the focusable element with the lowest score on the side the arrow points to, or null when
// there is none. The score is the gap along the arrow plus 10000 for each pixel of sideways
// offset. Going right, an element 50 pixels away on the same line scores 50 and beats one 5 pixels
// away but 1 pixel off the line, at 10005.
ui::Element* nearest_in_direction(ui::Element* container, ui::Element* start,
                                  ui::KeyIdentifier key) {
    if (!container || !start || !is_arrow(key)) return nullptr;
    const ui::RectF from = border_box(start);
    const bool vertical = key == ui::KI_UP || key == ui::KI_DOWN;
    ui::Element* best = nullptr;
    int64_t best_score = 0;
    for (ui::Element* e : container->get_elements_by_class_name("focusable")) {
        if (e == start) continue;
        const ui::RectF to = border_box(e);
        double gap = 0;
        switch (key) {
            case ui::KI_RIGHT:
                gap = double(to.x) - from.right();
                break;
            case ui::KI_LEFT:
                gap = double(from.x) - to.right();
                break;
            case ui::KI_DOWN:
                gap = double(to.y) - from.bottom();
                break;
            default:
                gap = double(from.y) - to.bottom();
                break;
        }
        if (!(gap >= -1)) continue;
        // The distance between the two boxes across the arrow's direction. At most one of the two
        // terms is above zero, and both are zero when the boxes overlap on that axis, so no exact
        // alignment is needed.
        double cross = vertical ? std::max(0.0, double(from.x) - to.right()) +
                                      std::max(0.0, double(to.x) - from.right())
                                : std::max(0.0, double(from.y) - to.bottom()) +
                                      std::max(0.0, double(to.y) - from.bottom());
        // Worked out wide: a score past 32 bits, which would once have wrapped negative, does
        // not count.
        const double score = std::floor(std::max(gap, 0.0)) + 10000.0 * std::floor(cross);
        // The negated comparison drops a NaN score as well, so the conversion to int64_t below
        // gets only values it can hold.
        if (!(score <= double(std::numeric_limits<int32_t>::max()))) continue;
        const int64_t whole = int64_t(score);
        // The strict comparison keeps the earlier element in the list when two scores are equal.
        if (!best || whole < best_score) {
            best = e;
            best_score = whole;
        }
    }
    return best;
}

void MenuUi::navigate(ui::Element* focused, ui::KeyIdentifier key) {
    if (!document_ || !focused || !is_arrow(key)) return;
    const bool vertical = key == ui::KI_UP || key == ui::KI_DOWN;
    ui::Element* group = focus_group(focused);

    if (modal_open_) {
        // While the modal is open the focus cannot leave it: up and down do nothing, and left and
        // right search only inside it.
        if (vertical) return;
        if (ui::Element* next = nearest_in_direction(element("modal"), focused, key)) {
            focus_element(next, false);
            changed_ = true;
        }
        return;
    }
    // "l-change" may stand outside the lmenu container but is stepped through as part of its list,
    // which the selector below gathers.
    if (!group && focused->id() == "l-change") group = element("lmenu");
    const std::string group_id = group ? group->id() : std::string();
    const std::string current_tab = std::string("tab-") + menu_tabs[size_t(tab_)].id;

    ui::Element* next = nullptr;
    if (group_id == "lmenu") {
        if (!vertical) return;
        // The launcher list is walked in the order the query returns, not by position on screen,
        // and stops at both ends without wrapping.
        std::vector<ui::Element*> list =
            document_->query_selector_all("#lmenu .focusable, #l-change");
        auto at = std::find(list.begin(), list.end(), focused);
        if (at == list.end()) return;
        if (key == ui::KI_UP && at != list.begin()) next = *(at - 1);
        if (key == ui::KI_DOWN && at + 1 != list.end()) next = *(at + 1);
    } else if (!vertical && focused->is_class_set("opt")) {
        // Searching only the parent keeps left and right within one choice row. At its end the
        // result is null and the focus stays.
        next = nearest_in_direction(focused->parent(), focused, key);
    } else if (group_id == "prows" && vertical) {
        next = nearest_row(group, focused, key == ui::KI_DOWN);
        if (!next) {
            // Leaving the rows at the bottom leads to the footer, at the top to the tab that is
            // open.
            next = key == ui::KI_DOWN ? first_focusable(element("pfoot")) : element(current_tab);
        }
    } else {
        // Also reached without a group; the search then returns null and only the fallbacks below
        // apply.
        next = nearest_in_direction(group, focused, key);
        if (!next && key == ui::KI_DOWN) {
            // From the tabs, down enters the rows, or the footer when the page has no focusable
            // row.
            if (group_id == "ptabs") next = first_focusable(element("prows"));
            if (!next && group_id != "pfoot") next = first_focusable(element("pfoot"));
        } else if (!next && key == ui::KI_UP) {
            // Up from the footer looks for the nearest row above the focused button, and goes to
            // the open tab if there is none.
            if (group_id == "pfoot") next = nearest_in_direction(element("prows"), focused, key);
            if (!next && group_id != "ptabs") next = element(current_tab);
        }
    }
    if (next) {
        focus_element(next, true);
        changed_ = true;
    }
}

void MenuUi::process_event(ui::Event& event) {
    ui::Element* target = event.target_element();
    switch (event.id()) {
        case ui::EventId::focus:
            // The id is kept rather than the pointer because render() replaces the page's
            // elements.
            if (target && target != document_ && !target->id().empty()) last_focus_ = target->id();
            describe(target);
            changed_ = true;
            return;
        case ui::EventId::mouseover:
            describe(target);
            return;
        case ui::EventId::click:
            // The target is often an inner label or knob, so the search climbs to the nearest
            // ancestor with an act that is not empty.
            for (ui::Element* e = target; e; e = e->parent()) {
                const std::string* act = e->attribute("act");
                if (!act || act->empty()) continue;
                // The pointer leads into the element's attribute. The copy keeps the text valid
                // whatever the action does to that element.
                const std::string copy = *act;
                event.stop_propagation();
                dispatch(copy, &event);
                return;
            }
            return;
        case ui::EventId::keydown:
            break;
        default:
            return;
    }

    const int key = event.parameter("key_identifier", 0);
    // Other keys return without stopping the event, which leaves them to the UI library.
    if (!is_arrow(key) || !rml_) return;
    const auto arrow = ui::KeyIdentifier(key);
    ui::Element* focused = rml_->focus_element();
    if (focused && focused != document_ && focused->tag() != "body") {
        if (arrow == ui::KI_LEFT || arrow == ui::KI_RIGHT) {
            const std::string act = focused->attribute_or("act", "");
            const std::string name = act_name(act);
            const int step = arrow == ui::KI_RIGHT ? +1 : -1;
            // A slider moves here in steps through cycle_setting(), while a click on it goes
            // through dispatch() to slide(), which uses the pointer position.
            if (name == "cycle" || name == "slider") {
                cycle_setting(act_argument(act), step);
                event.stop_propagation();
                return;
            }
            if (name == "toggle") {
                toggle_setting(act_argument(act), step);
                event.stop_propagation();
                return;
            }
        }
        navigate(focused, arrow);
        event.stop_propagation();
        return;
    }
    // With nothing focused, the first arrow press only brings the focus back, to the last known
    // element or else the first focusable one, and does not move on from there.
    ui::Element* first = last_focus_.empty() ? nullptr : element(last_focus_);
    if (!first && document_) {
        first = document_->query_selector(panel_open_ ? "#panel .focusable" : ".focusable");
    }
    if (first) first->focus(true);
    event.stop_propagation();
}

// Turns a stick axis (0 horizontal, 1 vertical) into single key presses. A direction starts beyond
// 0.6 and ends below 0.3; between them the old one holds, so a trembling stick does not fire
// repeatedly. 20000 is about 0.61 and presses the key, 15000 (0.46) changes nothing, 9000 (0.27)
// releases it.
void MenuUi::stick_moved(int axis, int16_t value) {
    const float v = float(value) / 32767.0f;
    int direction = stick_dir_[axis];
    if (v > 0.6f) {
        direction = +1;
    } else if (v < -0.6f) {
        direction = -1;
    } else if (std::fabs(v) < 0.3f) {
        direction = 0;
    }
    // Axis events keep coming while the stick moves; only a change of direction may press a key or
    // restart the repeat delay.
    if (direction == stick_dir_[axis]) return;
    stick_dir_[axis] = direction;
    if (direction == 0) {
        repeat_key_ = 0;
        return;
    }
    if (axis == 0) {
        press_key_repeating(direction > 0 ? ui::KI_RIGHT : ui::KI_LEFT);
    } else {
        press_key_repeating(direction > 0 ? ui::KI_DOWN : ui::KI_UP);
    }
}

// Returns true when the menu has consumed the event and false when the host should still see it.
bool MenuUi::handle(const korvid::sdl::Event& event, const MapPoint& map_point) {
    if (!rml_) return false;
    using sdl::EventType;
    // Eats one release of the button noted in swallow_button_ and then forgets it. This comes
    // before the capture, which would otherwise receive that release as input.
    if (event.type == EventType::mouse_button_up && swallow_button_ != 0 &&
        event.button == swallow_button_) {
        swallow_button_ = 0;
        return true;
    }
    if (capturing_ && capture_input(event)) return true;

    switch (event.type) {
        case EventType::key_down: {
            const int32_t code = event.keycode;
            if (code == sdl::key::escape || code == sdl::key::backspace) {
                // Key repeat is ignored here, so holding Escape goes back one level instead of
                // through all of them.
                if (!event.repeat) back();
            } else if (code == sdl::key::q) {
                // tab_ - 1 may be -1; set_tab() wraps it round.
                set_tab(tab_ - 1);
            } else if (code == sdl::key::e) {
                set_tab(tab_ + 1);
            } else if (code == sdl::key::return_ && (event.mods & sdl::key_mod::alt)) {
                // Alt+Return belongs to the host (fullscreen).
                return false;
            } else {
                rml_->process_key_down(convert_sdl_key(code), sdl_key_modifiers());
                changed_ = true;
            }
            return true;
        }
        case EventType::key_up:
            rml_->process_key_up(convert_sdl_key(event.keycode), sdl_key_modifiers());
            return true;
        case EventType::text_input:
            return true;
        case EventType::mouse_motion: {
            float x = 0, y = 0;
            // When the point cannot be mapped to the page, the move is consumed but the page's
            // pointer stays where it was.
            if (map_point && map_point(event.x, event.y, x, y)) {
                rml_->process_mouse_move(int(x), int(y), sdl_key_modifiers());
                changed_ = true;
            }
            return true;
        }
        case EventType::mouse_button_down:
            rml_->process_mouse_button_down(convert_sdl_mouse_button(event.button),
                                            sdl_key_modifiers());
            changed_ = true;
            return true;
        case EventType::mouse_button_up:
            rml_->process_mouse_button_up(convert_sdl_mouse_button(event.button),
                                          sdl_key_modifiers());
            changed_ = true;
            return true;
        case EventType::mouse_wheel:
            // SDL counts a wheel turned away from the user as positive; the sign is flipped for
            // the page.
            rml_->process_mouse_wheel(-event.wheel_y, sdl_key_modifiers());
            changed_ = true;
            return true;
        case EventType::gamepad_axis:
            if (event.pad_axis == sdl::pad_axis::left_x) stick_moved(0, event.axis_value);
            if (event.pad_axis == sdl::pad_axis::left_y) stick_moved(1, event.axis_value);
            return true;
        case EventType::gamepad_button_down:
            switch (event.pad_button) {
                case sdl::pad_button::south:
                    // Pressed without repeat, so holding the button activates an element just
                    // once.
                    press_key(ui::KI_RETURN);
                    break;
                case sdl::pad_button::east:
                    back();
                    break;
                case sdl::pad_button::back:
                    if (mode_ == in_game_mode) close_panel();
                    break;
                case sdl::pad_button::start:
                    // can_start() also checks that the start_game callback is set, so it can be
                    // called directly.
                    if (mode_ == launcher_mode && !panel_open_ && can_start())
                        callbacks_.start_game();
                    break;
                case sdl::pad_button::left_shoulder:
                    set_tab(tab_ - 1);
                    break;
                case sdl::pad_button::right_shoulder:
                    set_tab(tab_ + 1);
                    break;
                case sdl::pad_button::dpad_up:
                    press_key_repeating(ui::KI_UP);
                    break;
                case sdl::pad_button::dpad_down:
                    press_key_repeating(ui::KI_DOWN);
                    break;
                case sdl::pad_button::dpad_left:
                    press_key_repeating(ui::KI_LEFT);
                    break;
                case sdl::pad_button::dpad_right:
                    press_key_repeating(ui::KI_RIGHT);
                    break;
                default:
                    break;
            }
            return true;
        case EventType::gamepad_button_up:
            // The release of whichever button ends the repeat, not just that of the d-pad.
            repeat_key_ = 0;
            return true;
        case EventType::gamepad_added:
        case EventType::gamepad_removed:
            // Returns false so that the host can react to the controller change as well.
            refresh_controllers();
            return false;
        default:
            return false;
    }
}

void MenuUi::press_key(ui::KeyIdentifier key) {
    if (rml_) {
        rml_->process_key_down(key, 0);
        rml_->process_key_up(key, 0);
    }
    changed_ = true;
}

void MenuUi::press_key_repeating(ui::KeyIdentifier key) {
    // Only one key repeats at a time: a new direction replaces the old one and starts the long
    // delay again. Zero means that none is held.
    repeat_key_ = uint8_t(key);
    repeat_at_ = now_ms() + kRepeatDelayMs;
    press_key(key);
}

void MenuUi::tick() {
    collect_verify();
    const uint64_t now = now_ms();
    if (repeat_key_ != 0 && now >= repeat_at_) {
        // Counted from now and not from the missed time, so a late tick yields one repeat and no
        // burst to catch up.
        repeat_at_ = now + kRepeatIntervalMs;
        if (rml_) {
            rml_->process_key_down(ui::KeyIdentifier(repeat_key_), 0);
            rml_->process_key_up(ui::KeyIdentifier(repeat_key_), 0);
        }
        changed_ = true;
    }
    if (!toast_.empty() && now >= toast_until_) {
        toast_.clear();
        dirty_ = true;
    }
    // Comes last so that a repeat or an expired toast from this same tick is already in the new
    // page. Acts merely set dirty_, so several changes cost one rebuild and a click's elements are
    // not replaced while it is being handled.
    if (dirty_) render();
}

}  // namespace lanterix::frontend
