// The overlay's automation script (LANTERIX_OVERLAY_KEYS): one step every 150 ms from its start
// frame on. Keys, pad buttons, clicks and drags go into SDL's queue and come back through the
// host's event pump like real input; a capture holds the script until the game thread wrote it.

#include <cstdio>
#include <string>

#include "console/host/printable.h"
#include "ui/core/document.h"
#include "ui/hud_editor/hud_editor.h"
#include "ui/menu/menu_ui.h"
#include "ui/overlay/overlay_impl.h"
#include "ui/text/utf8.h"
#include "window/sdl/events.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend {

namespace sdl = korvid::sdl;

namespace {

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

sdl::Event mouse_event(sdl::EventType type, uint32_t window, float x, float y) {
    sdl::Event e;
    e.type = type;
    e.window_id = window;
    e.x = x;
    e.y = y;
    e.button = sdl::mouse_button::left;
    return e;
}

}  // namespace

// Runs on the worker at each wake and takes at most one step per call. Input that a step pushes
// takes effect on a later wake.
void Overlay::Impl::run_script(uint64_t frame_now) {
    const uint64_t now = now_ms();
    // Frame 0 does not start the script, even when start_frame is 0. Setting the due time to now
    // spares the first step the 150 ms delay.
    if (!script_running && !steps.empty() && frame_now != 0 && frame_now >= start_frame) {
        script_running = true;
        next_step_ms = now;
        std::printf("overlay: script starts at frame %llu\n",
                    static_cast<unsigned long long>(frame_now));
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (shot_pending && !shot_writing && !open) {
            // The game thread composites only while the overlay shows; a capture requested
            // before the overlay closed would hold the script for ever.
            std::fprintf(stderr, "overlay: cannot write %s: the overlay is closed\n",
                         korvid::host::printable(shot_path).c_str());
            shot_pending = false;
            shot_path.clear();
        }
        // Placed after the check above so that a stale capture is dropped even when no script
        // runs. With steps left, the delay and a pending capture both hold the script; an empty
        // list goes on to the ending below.
        if (!script_running) return;
        if (!steps.empty() && (now < next_step_ms || shot_pending)) return;
    }
    if (steps.empty()) {
        // The script lingers for 5 seconds after its last step, which keeps script_active true and
        // the worker polling, so the last input can still play out.
        if (now - last_step_ms > 5000) {
            if (open) {
                std::printf("overlay: script finished with the menu open; resuming\n");
                close_sequence();
            }
            script_running = false;
        }
        return;
    }
    const std::string step = steps.front();
    // Removed before it runs, so a step that returns early is not tried again. The delay counts
    // from now: a step due at 1000 ms but run at 1012 puts the next at 1162.
    steps.erase(steps.begin());
    next_step_ms = now + 150;
    if (steps.empty()) last_step_ms = now;

    const bool menu_shown = menu && open;
    std::printf("overlay: script %s (screen %s, focus %s)\n", korvid::host::printable(step).c_str(),
                menu_shown ? menu->current_screen().c_str() : "-",
                menu_shown ? menu->focused_id().c_str() : "-");

    if (starts_with(step, "shot:") && step.size() > 4) {
        if (!open) {
            std::fprintf(stderr, "overlay: cannot write %s: the overlay is closed\n",
                         korvid::host::printable(step.substr(5)).c_str());
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            shot_path = step.substr(5);
            shot_pending = true;
            // Publications come from this thread, so the next serial is the first image drawn
            // after the request: with 7 published, the capture wants 8. Setting dirty below makes
            // that image come even if nothing on screen changed.
            shot_serial = published_serial + 1;
        }
        dirty = true;
        return;
    }
    if (starts_with(step, "select:") && step.size() >= 7) {
        const std::string rest = step.substr(7);
        const size_t colon = rest.find(':');
        if (menu_shown && editor_shown && colon != std::string::npos && editor) {
            // The first colon ends the id, so select:size:4:3 sets size to 4:3.
            editor->set_select_value(rest.substr(0, colon), rest.substr(colon + 1));
        }
        return;
    }
    const bool drag = starts_with(step, "drag:") && step.size() > 4;
    const bool click = starts_with(step, "click:") && step.size() > 5;
    if (drag || click) {
        std::string id = step.substr(drag ? 5 : 6);
        float dx = 0, dy = 0;
        if (drag) {
            const size_t colon = id.find(':');
            if (colon == std::string::npos) return;
            // For drag:box:40:-10 this reads 40 and -10. The id is cut to box only afterwards,
            // because the cut removes the numbers; an offset that does not parse stays 0.
            std::sscanf(id.c_str() + colon + 1, "%f:%f", &dx, &dy);
            id.resize(colon);
        }
        if (!open) return;
        ui::Element* element = nullptr;
        if (editor_shown) {
            if (!editor || !editor->document()) return;
            element = editor->document()->get_element_by_id(id);
        } else if (menu) {
            element = menu->element(id);
        }
        // The picture width is 0 until the first layout, when to_window would also divide by a
        // zero target width.
        if (!element || !(layout.picture_width > 0)) return;
        const ui::Vector2f at = element->absolute_offset(), size = element->box_size();
        // Adding the context's place turns context pixels into target pixels. A click aims at the
        // element's middle, a drag grabs it 20 pixels in from its top left corner.
        const float px = at.x + float(layout.context_x) + (drag ? 20.0f : size.x / 2);
        const float py = at.y + float(layout.context_y) + (drag ? 20.0f : size.y / 2);

        uint32_t window = last_window_id;
        if (window == 0) {
            const std::vector<uint32_t> opened = sdl::opened_window_ids();
            if (!opened.empty()) window = opened.front();
        }
        // The stored density belongs to the window seen last; for another one 1 is assumed.
        float density =
            window != 0 && window == last_window_id.load() ? window_density->load() : 1.0f;
        if (density < 0.1f) density = 0.1f;
        // Inverse of map_to_context: target x 640 of 1280, in a picture 1778 wide placed at -389,
        // gives window x 500 at density 1.
        const auto to_window = [&](float x, float y, float& wx, float& wy) {
            wx = (x / float(layout.target_width) * layout.picture_width + layout.picture_x) /
                 density;
            wy = (y / float(layout.target_height) * layout.picture_height + layout.picture_y) /
                 density;
        };
        float qx, qy;
        to_window(px, py, qx, qy);
        sdl::push_event(mouse_event(sdl::EventType::mouse_motion, window, qx, qy));
        sdl::push_event(mouse_event(sdl::EventType::mouse_button_down, window, qx, qy));
        // The offset is added in target pixels, before the conversion, so it scales with the
        // picture.
        if (drag) to_window(px + dx, py + dy, qx, qy);
        if (drag) sdl::push_event(mouse_event(sdl::EventType::mouse_motion, window, qx, qy));
        sdl::push_event(mouse_event(sdl::EventType::mouse_button_up, window, qx, qy));
        return;
    }
    if (step == "wait") return;

    sdl::Event press;
    if (!parse_script_input(step, press)) {
        std::fprintf(stderr, "overlay: unknown script step %s\n",
                     korvid::host::printable(step).c_str());
        return;
    }
    sdl::push_event(press);
    sdl::Event release = press;
    release.type = press.type == sdl::EventType::gamepad_button_down
                       ? sdl::EventType::gamepad_button_up
                       : sdl::EventType::key_up;
    sdl::push_event(release);
}

}  // namespace lanterix::frontend
