// An extension for windowed test runs, switched on by the environment: KORVID_TEST_PAUSE_AT=N
// asks for a pause from guest frame N for three paused ticks; KORVID_TEST_OVERLAY makes it an
// overlay extension that takes no events and shows nothing.
#include <cstdlib>

#include "console/core/system.h"
#include "console/host/extension.h"

namespace {

class WindowTestExtension : public korvid::host::Extension {
public:
    const char* name() const override { return "window test"; }

    void on_frame(korvid::System& system) override { frame_ = system.spg.frame_count; }

    bool wants_overlay() override { return std::getenv("KORVID_TEST_OVERLAY") != nullptr; }

    bool wants_pause() override {
        const char* at = std::getenv("KORVID_TEST_PAUSE_AT");
        return at && frame_ >= std::strtoull(at, nullptr, 10) && ticks_ < 3;
    }

    void tick_paused() override { ++ticks_; }

private:
    unsigned long long frame_ = 0;
    int ticks_ = 0;
};

WindowTestExtension extension;

const bool registered = [] {
    korvid::host::extensions().push_back(&extension);
    return true;
}();

}  // namespace
