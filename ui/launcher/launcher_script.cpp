/*
 * Plays a comma-separated list of steps from the environment into the launcher. start_script fills
 * steps_ and sets the first due time; each pass calls script_step, which runs at most one step
 * once its time has come. Input steps go through the same handle as real events, and shot steps
 * write a screenshot.
 */
#include <cstdio>
#include <cstdlib>

#include "console/host/printable.h"
#include "ui/launcher/launcher.h"
#include "ui/shell/split.h"
#include "ui/shell/utf8_path.h"
#include "window/sdl/events.h"

namespace lanterix::frontend {

namespace sdl = korvid::sdl;

namespace {

constexpr uint64_t kFirstStepMs = 700;
constexpr uint64_t kStepMs = 150;
constexpr uint64_t kLastStepMs = 1500;

}  // namespace

void Launcher::start_script() {
    steps_ = split(std::getenv("LANTERIX_LAUNCHER_KEYS"), ',');
    if (!steps_.empty()) next_step_ms_ = now_ms() + kFirstStepMs;
}

void Launcher::script_input(const std::string& word) {
    sdl::Event event;
    if (!parse_script_input(word, event)) return;
    handle(event);
    // The release follows at once, so that no key or button stays held into the next step.
    sdl::Event release = event;
    release.type = event.type == sdl::EventType::gamepad_button_down
                       ? sdl::EventType::gamepad_button_up
                       : sdl::EventType::key_up;
    release.repeat = false;
    handle(release);
}

void Launcher::script_step() {
    // A due time of zero with no steps means that no script was given. While the menu is dirty, a
    // due step waits for a later pass.
    if (done_ || menu_->dirty() || (steps_.empty() && next_step_ms_ == 0)) return;
    const uint64_t now = now_ms();
    if (now < next_step_ms_) return;
    // Reached after the last step's wait, so a script that sets no outcome still ends the
    // launcher.
    if (steps_.empty()) {
        std::printf("launcher: script finished without an outcome; quitting\n");
        outcome_ = launcher_quit;
        done_ = true;
        return;
    }
    const std::string step = steps_.front();
    steps_.erase(steps_.begin());
    // With steps left the next is due in 150 ms; after the last one, 1500 ms remain for its effect
    // to show.
    next_step_ms_ = now + (steps_.empty() ? kLastStepMs : kStepMs);

    if (step.size() < 5) {
        script_input(step);
    } else if (step.rfind("shot:", 0) == 0) {
        std::string error;
        // A failed screenshot is only reported, and the script goes on.
        if (!write_launcher_screenshot(*this, path_of_utf8(step.substr(5)), &error)) {
            std::fprintf(stderr, "launcher: %s\n", error.c_str());
        }
    } else if (step.size() > 5 && step.rfind("click:", 0) == 0) {
        if (ui::Element* element = menu_->element(step.substr(6))) {
            const float d = density();
            const ui::Vector2f at = element->absolute_offset();
            const ui::Vector2f size = element->box_size();
            sdl::Event event;
            event.type = sdl::EventType::mouse_motion;
            event.window_id = sdl::window_id(window_);
            // handle multiplies by the density again, so the element's centre is divided by it
            // first: pixel 300 at density 2 is sent as 150.
            event.x = (at.x + size.x / 2) / d;
            event.y = (at.y + size.y / 2) / d;
            handle(event);
            // The same event object is reused, so the press and the release keep the position of
            // the motion.
            event.type = sdl::EventType::mouse_button_down;
            event.button = sdl::mouse_button::left;
            event.clicks = 1;
            handle(event);
            event.type = sdl::EventType::mouse_button_up;
            handle(event);
        }
    } else {
        script_input(step);
    }
    menu_->tick();
    std::printf("launcher: key %-12s -> %s, focus %s\n", korvid::host::printable(step).c_str(),
                menu_->current_screen().c_str(), menu_->focused_id().c_str());
}

}  // namespace lanterix::frontend
