/*
 * Calls the frontend hooks on a host whose window was never opened and checks the state they leave
 * behind. The fixture fills the hook table once, bound to a Live object and to two local settings,
 * and the tests then call through that table as a frontend would. Most results are read from
 * fields of Live, since several hooks only record a request. The last test leaves the hooks aside
 * and checks the order in which overlays are offered an event.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/core/system.h"
#include "console/host/extension.h"
#include "console/host/frontend_hooks.h"
#include "console/pvr/core.h"
#include "tests/support/files/scratch.h"
#include "window/input/bindings.h"
#include "window/live/live.h"

namespace {

// Counts the events it is offered and gives a fixed answer, so a test can tell who was asked and
// who stopped the event.
class OverlayExtension : public korvid::host::Extension {
public:
    explicit OverlayExtension(bool consumes) : consumes_(consumes) {}
    const char* name() const override { return "overlay"; }
    bool handle_event(const korvid::sdl::Event*) override {
        ++offered;
        return consumes_;
    }
    int offered = 0;

private:
    bool consumes_;
};

class HostOps : public ::testing::Test {
protected:
    // The hooks write to volume and soft_clip later, so both must live as long as the table does.
    HostOps() { fill_frontend_hooks(hooks, *live, volume, soft_clip); }

    korvid::System system;
    // The declaration order matters: pvr is built from parts of system, and live from both.
    // Destruction runs in reverse, so neither outlives what it refers to.
    korvid::pvr::Core pvr{system.scheduler, system.holly_intc, system.spg, system.memory};
    std::unique_ptr<Live> live = std::make_unique<Live>(system.memory, pvr);
    FrontendHooks hooks;
    int volume = 100;
    bool soft_clip = false;
};

TEST_F(HostOps, ScaleIsOneToEight) {
    // Values outside the range are moved to the nearest end: 0 becomes 1 and 12 becomes 8.
    const unsigned cases[][2] = {{0, 1}, {1, 1}, {5, 5}, {8, 8}, {12, 8}};
    for (const auto& c : cases) {
        hooks.set_scale(c[0]);
        EXPECT_EQ(live->requested_scale, c[1]) << c[0];
    }
}

TEST_F(HostOps, RumbleAndVolumeAreClamped) {
    const float rumble[][2] = {{-1.0f, 0.0f}, {0.4f, 0.4f}, {2.0f, 1.0f}};
    for (const auto& c : rumble) {
        hooks.set_rumble(c[0]);
        EXPECT_EQ(live->window.rumble_scale, c[1]) << c[0];
    }
    const struct {
        float value;
        int percent;
    } volumes[] = {{0.5f, 50}, {0.004f, 0}, {0.006f, 1}, {0.994f, 99}, {1.5f, 100}, {-1.0f, 0}};
    // The percentage is rounded to nearest and then kept within 0 to 100. 0.006 gives 0.6 and
    // becomes 1, which truncation would miss; 0.994 gives 99.4 and becomes 99, which rounding up
    // would miss.
    for (const auto& c : volumes) {
        hooks.set_volume(c.value);
        EXPECT_EQ(volume, c.percent) << c.value;
    }
    hooks.set_soft_clip(true);
    EXPECT_TRUE(soft_clip);
}

TEST_F(HostOps, WindowAspectBeforeTheSwapchainIsZero) {
    // The extent is still zero, so the hook has to answer 0 instead of dividing by a zero height.
    EXPECT_EQ(hooks.window_aspect(), 0.0f);
    live->window.extent = {1280, 720};
    EXPECT_FLOAT_EQ(hooks.window_aspect(), 16.0f / 9.0f);
    hooks.set_render_aspect(1.5f);
    EXPECT_EQ(live->requested_aspect, 1.5f);
}

TEST_F(HostOps, MouseStickSwitchForgetsTheMotionOnlyWhenItChanges) {
    live->window.aim_motion = {3, 4};
    live->window.mouse_stick = {0.5f, 0};
    // Setting the value it already has must keep the collected motion; a real change clears both
    // the motion and the stick position.
    hooks.set_mouse_stick(true);  // already on
    EXPECT_EQ(live->window.aim_motion.x, 3.0f);
    hooks.set_mouse_stick(false);
    EXPECT_FALSE(live->window.mouse_stick_enabled);
    EXPECT_EQ(live->window.aim_motion.x, 0.0f);
    EXPECT_EQ(live->window.mouse_stick.x, 0.0f);
}

TEST_F(HostOps, BindingsScreenAndPathAndExit) {
    live->bindings_path = "/some/bindings.txt";
    EXPECT_EQ(hooks.bindings_path(), "/some/bindings.txt");

    live->window.bindings.deadzone = 35;
    // Set beforehand to show that opening starts with no pending save.
    live->bindings_save_needed = true;
    hooks.open_bindings();
    EXPECT_TRUE(live->bindings_screen.is_open);
    EXPECT_EQ(live->bindings_screen.bindings.deadzone, 35);
    EXPECT_FALSE(live->bindings_save_needed);
    EXPECT_FALSE(live->window.escape_quits);
    // The moved row is a marker: opening a second time would put the selection back to its
    // starting row.
    live->bindings_screen.row = 7;
    hooks.open_bindings();  // already open: nothing
    EXPECT_EQ(live->bindings_screen.row, 7);

    EXPECT_FALSE(hooks.is_fullscreen());
    hooks.exit_game();
    EXPECT_FALSE(live->window.open);
}

// A reload in the middle of a game from a path that became a folder goes on with the defaults
// and says so in one line; the next reload of a real file takes it.
TEST_F(HostOps, ReloadingBindingsFromAFolderGoesOnWithTheDefaults) {
    korvid::test::ScratchDir dir;
    live->bindings_path = dir.file("bindings.txt");
    // A folder at this path makes the read fail although the path exists.
    std::filesystem::create_directory(live->bindings_path);
    // A value that differs from the defaults shows that the failed reload replaced the bindings
    // instead of keeping them.
    live->window.bindings.deadzone = 35;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(hooks.reload_bindings());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(live->window.bindings, korvid::input::default_bindings());
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "cannot read the bindings from " + live->bindings_path +
                       " (Is a directory); using the defaults\n");

    // The folder has to go first, or the text file could not be created under the same name.
    std::filesystem::remove(live->bindings_path);
    korvid::test::write_text(live->bindings_path, "deadzone = 45\n");
    testing::internal::CaptureStdout();
    hooks.reload_bindings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bindings: " + live->bindings_path + "\n");
    EXPECT_EQ(live->window.bindings.deadzone, 45);
}

TEST_F(HostOps, OverlaysGetEventsUnlessTheBindingsScreenIsOpen) {
    OverlayExtension passes(false), takes(true), never(true);
    live->overlay_extensions = {&passes, &takes, &never};
    korvid::sdl::Event event;
    // The overlays are asked in list order until one consumes the event: the first passes it on,
    // the second takes it, and the third is not asked.
    EXPECT_TRUE(route_event_to_overlays(*live, &event));
    EXPECT_EQ(passes.offered, 1);
    EXPECT_EQ(takes.offered, 1);
    EXPECT_EQ(never.offered, 0);

    live->bindings_screen.is_open = true;
    EXPECT_FALSE(route_event_to_overlays(*live, &event));
    // The count is still 1, so an open bindings screen keeps the event from being offered at all.
    EXPECT_EQ(passes.offered, 1);

    live->overlay_extensions = {&passes};
    live->bindings_screen.is_open = false;
    // When the only overlay declines, the event is reported as not taken.
    EXPECT_FALSE(route_event_to_overlays(*live, &event));
}

}  // namespace
