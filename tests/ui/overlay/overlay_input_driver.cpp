// For the overlay's windowed runs of the test disc: an extension that, at the guest frames
// KORVID_TESTDISC_INPUT names ("back@200,f3@300"), presses a virtual gamepad's Back button
// (released a frame later) or puts an F3 key press into SDL's queue as a keyboard would, and
// counts the host's paused ticks with the guest frames they saw, printed when the run stops.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/core/system.h"
#include "console/host/extension.h"
#include "window/sdl/events.h"
#include "window/sdl/gamepad.h"

namespace {

namespace sdl = korvid::sdl;

struct Press {
    std::string input;  // "back" or "f3"
    unsigned long long frame = 0;
};

std::vector<Press> schedule() {
    std::vector<Press> presses;
    const char* text = std::getenv("KORVID_TESTDISC_INPUT");
    if (!text) return presses;
    std::string rest = text;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        const size_t at = item.find('@');
        if (at == std::string::npos) continue;
        presses.push_back({item.substr(0, at), std::strtoull(item.c_str() + at + 1, nullptr, 10)});
    }
    return presses;
}

void push_key(sdl::EventType type) {
    sdl::Event e;
    e.type = type;
    e.keycode = sdl::key::f3;
    e.scancode = sdl::key::f3 & ~(1 << 30);
    sdl::push_event(e);
}

class InputDriver : public korvid::host::Extension {
public:
    const char* name() const override { return "test disc input"; }

    void on_start(korvid::System& system) override {
        system_ = &system;
        presses_ = schedule();
    }

    void on_frame(korvid::System& system) override {
        if (presses_.empty()) return;
        if (!pad_.attached() && !pad_.attach("test disc input")) return;
        const unsigned long long frame = system.spg.frame_count;
        for (const Press& p : presses_) {
            if (p.input == "back" && frame == p.frame) pad_.set_button(sdl::pad_button::back, true);
            if (p.input == "back" && frame == p.frame + 1)
                pad_.set_button(sdl::pad_button::back, false);
            if (p.input == "f3" && frame == p.frame) {
                push_key(sdl::EventType::key_down);
                push_key(sdl::EventType::key_up);
            }
        }
    }

    void tick_paused() override {
        if (!system_) return;
        const unsigned long long frame = system_->spg.frame_count;
        if (paused_ticks_ == 0 || frame < first_) first_ = frame;
        if (paused_ticks_ == 0 || frame > last_) last_ = frame;
        ++paused_ticks_;
    }

    void on_stop(korvid::System&, const char*) override {
        std::printf("test input: %llu paused ticks at guest frames %llu to %llu\n", paused_ticks_,
                    first_, last_);
    }

private:
    korvid::System* system_ = nullptr;
    std::vector<Press> presses_;
    sdl::VirtualGamepad pad_;
    unsigned long long paused_ticks_ = 0, first_ = 0, last_ = 0;
};

InputDriver driver;

const bool registered = [] {
    korvid::host::extensions().push_back(&driver);
    return true;
}();

}  // namespace
