/*
 * Checks one shared table of front-end callbacks, one shared list of extensions with the answers a
 * bare extension gives, and the reading of a millisecond setting from the environment. All three
 * work on state that outlives a test, so each test puts back what it changed before it ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "app/env_ms.h"
#include "console/host/extension.h"
#include "console/host/frontend_hooks.h"

namespace {

TEST(AppFrontendHooks, OneTableWhoseSlotsStartEmpty) {
    FrontendHooks& a = frontend_hooks();
    EXPECT_EQ(&a, &frontend_hooks());
    EXPECT_FALSE(a.exit_game);
    EXPECT_FALSE(a.set_volume);
    EXPECT_FALSE(a.aim_input);
    float volume = 0;
    // The lambda refers to a local of this test, so the slot is emptied again before the test
    // returns.
    a.set_volume = [&](float v) { volume = v; };
    frontend_hooks().set_volume(0.5f);
    EXPECT_EQ(volume, 0.5f);
    a.set_volume = nullptr;
}

struct Named : korvid::host::Extension {
    const char* name() const override { return "named"; }
};

TEST(AppExtensions, DefaultsDoNothingAndTheRegistryKeepsOrder) {
    Named first, second;
    auto& registry = korvid::host::extensions();
    // Positions are counted from the size found here, so earlier entries don't matter and the
    // final resize drops only the two local extensions.
    const size_t before = registry.size();
    registry.push_back(&first);
    registry.push_back(&second);
    EXPECT_EQ(&korvid::host::extensions(), &registry);
    EXPECT_EQ(registry[before], &first);
    EXPECT_EQ(registry[before + 1], &second);
    char arg[] = "--x";
    char* argv[] = {arg, nullptr};
    EXPECT_LE(first.parse_option(0, 1, argv), 0);
    EXPECT_FALSE(first.wants_overlay());
    EXPECT_FALSE(first.wants_pause());
    bool changed = true;
    EXPECT_EQ(first.overlay_image(4, 4, &changed), nullptr);
    registry.resize(before);
}

TEST(AppEnvMs, MillisecondsBecomeNanoseconds) {
    int64_t ns = 7;
    unsetenv("APP_TEST_MS");
    env_ms("APP_TEST_MS", &ns);
    // An unset variable leaves the caller's value alone, while empty or non-numeric text sets it
    // to 0.
    EXPECT_EQ(ns, 7);
    setenv("APP_TEST_MS", "1.5", 1);
    env_ms("APP_TEST_MS", &ns);
    EXPECT_EQ(ns, 1500000);
    setenv("APP_TEST_MS", "", 1);
    env_ms("APP_TEST_MS", &ns);
    EXPECT_EQ(ns, 0);
    ns = 7;
    setenv("APP_TEST_MS", "fast", 1);
    env_ms("APP_TEST_MS", &ns);
    EXPECT_EQ(ns, 0);
    setenv("APP_TEST_MS", "-2.5", 1);
    env_ms("APP_TEST_MS", &ns);
    EXPECT_EQ(ns, -2500000);
    setenv("APP_TEST_MS", "1e30", 1);
    env_ms("APP_TEST_MS", &ns);
    // 1e30 ms does not fit in 64-bit nanoseconds, so the result is held at the largest value.
    EXPECT_EQ(ns, INT64_MAX);
    unsetenv("APP_TEST_MS");
}

}  // namespace
