// An extension for windowed test runs, switched on by the environment: KORVID_TEST_PAUSE_AT=N
// asks for a pause from guest frame N for three paused ticks; KORVID_TEST_OVERLAY makes it an
// overlay extension that takes no events and shows nothing. KORVID_TEST_FP_MODES makes it an
// overlay that is always shown (with no picture of its own, so it draws on the CPU) and, when
// the run stops, prints for each operation called how many calls found the thread under other
// floating-point modes than the host's round-to-nearest with denormals kept.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "console/core/system.h"
#include "console/host/extension.h"
#include "guest/runtime/host_fpu.h"

namespace {

struct ModeCount {
    unsigned calls = 0;
    unsigned guest_modes = 0;
};

class WindowTestExtension : public korvid::host::Extension {
public:
    const char* name() const override { return "window test"; }

    void on_start(korvid::System&) override { note("on_start"); }

    void on_frame(korvid::System& system) override {
        note("on_frame");
        frame_ = system.spg.frame_count;
    }

    void on_render(korvid::render::DisplayList&) override { note("on_render"); }

    void on_stop(korvid::System&, const char*) override {
        note("on_stop");
        if (!checking_modes()) return;
        for (const auto& [operation, count] : modes_)
            std::printf("window test: %s called %u times, %u under the guest's modes\n",
                        operation.c_str(), count.calls, count.guest_modes);
    }

    bool wants_overlay() override {
        note("wants_overlay");
        return std::getenv("KORVID_TEST_OVERLAY") != nullptr || checking_modes();
    }

    bool handle_event(const korvid::sdl::Event*) override {
        note("handle_event");
        return false;
    }

    bool overlay_visible() override {
        note("overlay_visible");
        return checking_modes();
    }

    bool wants_pause() override {
        note("wants_pause");
        const char* at = std::getenv("KORVID_TEST_PAUSE_AT");
        return at && frame_ >= std::strtoull(at, nullptr, 10) && ticks_ < 3;
    }

    void tick_paused() override {
        note("tick_paused");
        ++ticks_;
    }

    const std::uint32_t* overlay_image(unsigned, unsigned, bool* changed) override {
        note("overlay_image");
        if (changed) *changed = false;
        return nullptr;
    }

    void draw_overlay(std::uint32_t*, unsigned, unsigned, unsigned, unsigned) override {
        note("draw_overlay");
    }

private:
    static bool checking_modes() { return std::getenv("KORVID_TEST_FP_MODES") != nullptr; }

    void note(const char* operation) {
        ModeCount& count = modes_[operation];
        ++count.calls;
        const korvid::host_fpu::FlushModes flush = korvid::host_fpu::flush_modes();
        if (korvid::host_fpu::round_toward_zero() || flush.flush_to_zero ||
            flush.denormals_are_zero)
            ++count.guest_modes;
    }

    unsigned long long frame_ = 0;
    int ticks_ = 0;
    std::map<std::string, ModeCount> modes_;
};

WindowTestExtension extension;

const bool registered = [] {
    korvid::host::extensions().push_back(&extension);
    return true;
}();

}  // namespace
