#pragma once

// A Core of the test's own over a store of its own, with the framework's process-wide values
// (registrations, aspect, host hooks, presentation) put back after every test.

#include <gtest/gtest.h>

#include <string>

#include "console/host/frontend_hooks.h"
#include "console/host/present_view.h"
#include "framework/core/widescreen.h"
#include "framework/core/core.h"
#include "framework/core/frontend.h"
#include "framework/core/registration.h"
#include "framework/settings/settings_store.h"
#include "tests/support/console/test_system.h"

namespace lanterix::test {

// A port with widescreen support and a HUD, counting the calls of its callbacks.
struct FakePort {
    static inline int aspect_calls = 0;
    static inline float last_aspect = 0.0f;
    static inline int frame_calls = 0;
    static inline int start_calls = 0;

    static void apply_aspect(korvid::System&, float aspect) {
        ++aspect_calls;
        last_aspect = aspect;
    }
    static void on_frame(korvid::System&, SettingsStore&) { ++frame_calls; }
    static void on_start(korvid::System&, SettingsStore&) { ++start_calls; }

    static GameDescriptor descriptor() {
        GameDescriptor d;
        d.id = "testgame";
        d.title = "Test Game";
        d.apply_aspect = apply_aspect;
        d.render_aspect = true;
        d.max_aspect = 3.5555556f;
        d.hud.enabled = true;
        d.on_frame = on_frame;
        d.on_start = on_start;
        return d;
    }
    static void reset() {
        aspect_calls = 0;
        last_aspect = 0.0f;
        frame_calls = 0;
        start_calls = 0;
    }
};

using korvid::test::test_system;

class CoreTest : public testing::Test {
protected:
    void SetUp() override { reset_globals(); }
    void TearDown() override { reset_globals(); }

    // Registers `d` (kept in the fixture) as the game.
    void register_port(const GameDescriptor& d) {
        descriptor = d;
        register_game(descriptor);
    }

    static void reset_globals() {
        clear_registrations();
        committed_aspect() = aspect_4_3;
        aspect_override() = 0.0f;
        frontend_hooks() = FrontendHooks{};
        present_fit_mode = 0;
        present_display_aspect = 0.0f;
        FakePort::reset();
        frontend::set_overlay_maker(nullptr);
        frontend::set_launcher(nullptr);
    }

    SettingsStore store;
    Core core{store};
    GameDescriptor descriptor;
};

}  // namespace lanterix::test
