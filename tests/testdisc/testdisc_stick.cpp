// For the windowed runs of the test disc: an extension that plugs a virtual gamepad in at the
// first field and, from guest frame F for N frames, holds its left stick fully right, with
// KORVID_TESTDISC_STICK=F,N. Run with KORVID_SINGLE_THREAD so that the window reads the stick
// in the same field it was moved, which makes the player's path the same on every run.
#include <cstdio>
#include <cstdlib>

#include "console/core/system.h"
#include "console/host/extension.h"
#include "window/sdl/events.h"
#include "window/sdl/gamepad.h"

namespace {

class VirtualStick : public korvid::host::Extension {
public:
    const char* name() const override { return "test disc stick"; }

    void on_frame(korvid::System& system) override {
        const char* schedule = std::getenv("KORVID_TESTDISC_STICK");
        unsigned long long first = 0, frames = 0;
        if (!schedule || std::sscanf(schedule, "%llu,%llu", &first, &frames) != 2) return;
        if (!pad_.attached() && !pad_.attach("test disc stick")) return;
        const unsigned long long frame = system.spg.frame_count;
        const bool held = frame >= first && frame < first + frames;
        pad_.set_axis(korvid::sdl::pad_axis::left_x, held ? 32767 : 0);
    }

private:
    korvid::sdl::VirtualGamepad pad_;
};

VirtualStick stick;

const bool registered = [] {
    korvid::host::extensions().push_back(&stick);
    return true;
}();

}  // namespace
