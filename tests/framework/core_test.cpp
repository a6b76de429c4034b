/*
 * Drives a Core the way a host would, from option parsing through start, render, overlay calls and
 * in-game apply to the stop, and compares the effects with exact expected values. Results are read
 * from the settings store, captured stdout and stderr, the settings file, the rewritten display
 * list and a recording overlay. Three tables turn rows into separate tests, so a new case there is
 * a new row. The order of calls matters: a setting changed before on_start counts as a start-up
 * override, while one changed after it counts as a change of the run. Some state, such as the
 * committed aspect and the overlay maker, is reached through free functions and not through the
 * Core.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/core_fixture.h"
#include "tests/framework/display_lists.h"
#include "tests/support/env/scoped_env.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"
#include "window/sdl/events.h"

namespace {

namespace fs = std::filesystem;
using korvid::test::ScopedEnv;
using korvid::test::ScratchDir;
using lanterix::test::CoreTest;
using lanterix::test::FakePort;
using lanterix::test::test_system;

// One command line and what parse_option has to make of it. A null key also has a meaning: the
// store must then stay completely empty.
struct Option {
    const char* name;
    std::vector<const char*> argv;  // argv[0] is the option looked at
    // The number of argv entries parse_option reports as used. An option with its value counts 2,
    // a bare switch 1, and 0 means the argument was not taken, which is also the answer when a
    // needed value is absent.
    int consumed;
    const char* key;    // a setting the option stores, or null
    const char* value;  // its value
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages,
// which then show the row's name instead of the raw bytes of the struct.
void PrintTo(const Option& row, std::ostream* os) {
    *os << row.name;
}

class CoreOptions : public CoreTest, public testing::WithParamInterface<Option> {};

TEST_P(CoreOptions, ConsumesTheFrameworksOwn) {
    const Option& o = GetParam();
    std::vector<char*> argv;
    // parse_option takes a mutable argv as main does, so the literals lose their const here and
    // must not be written to. A null entry is passed on as it is: in set_before_a_null argc is 2,
    // yet argv[1] is null, and the option has to look at the pointer as well as the count.
    for (const char* a : o.argv) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(core.parse_option(0, int(argv.size()), argv.data()), o.consumed);
    if (o.key) {
        // The fallback "absent" differs from the values in the table, so a key that was never
        // stored cannot pass for one stored with an empty value.
        EXPECT_EQ(store.get(o.key, "absent"), o.value);
    } else {
        // Options such as --aspect and --widescreen are consumed without leaving anything in the
        // store at this point.
        EXPECT_TRUE(store.values().empty());
    }
}

// The text after --set is split at its first equals sign, so a=b=c gives key a and value b=c.
// Without an equals sign both arguments are still consumed, but nothing is stored. The row names
// become part of the test names, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CoreOptions,
    testing::Values(Option{"widescreen", {"--widescreen", "x"}, 1, nullptr, nullptr},
                    Option{"no_widescreen", {"--no-widescreen"}, 1, nullptr, nullptr},
                    Option{"aspect", {"--aspect", "21:9"}, 2, nullptr, nullptr},
                    Option{"aspect_last", {"--aspect"}, 0, nullptr, nullptr},
                    Option{"fit", {"--fit", "crop"}, 2, "fit", "crop"},
                    Option{"fit_last", {"--fit"}, 0, nullptr, nullptr},
                    Option{"settings", {"--settings", "f.ini"}, 2, nullptr, nullptr},
                    Option{"settings_last", {"--settings"}, 0, nullptr, nullptr},
                    Option{"save_settings", {"--save-settings"}, 1, nullptr, nullptr},
                    Option{"set", {"--set", "a=b=c"}, 2, "a", "b=c"},
                    Option{"set_empty_value", {"--set", "hud_layout="}, 2, "hud_layout", ""},
                    Option{"set_without_equals", {"--set", "plain"}, 2, nullptr, nullptr},
                    Option{"set_last", {"--set"}, 0, nullptr, nullptr},
                    Option{"set_before_a_null", {"--set", nullptr}, 0, nullptr, nullptr},
                    Option{"launcher_is_not_taken_here", {"--launcher"}, 0, nullptr, nullptr},
                    Option{"unknown", {"--bogus", "1"}, 0, nullptr, nullptr}),
    korvid::test::RowName());

TEST_F(CoreTest, UsageNamesTheSettingsFile) {
    ScratchDir dir;
    store.load(dir.path() / "s.ini");
    char* buffer = nullptr;
    std::size_t size = 0;
    // print_usage writes to a FILE*, so a memory stream collects the text. The stream allocates
    // the buffer itself, and the caller has to free it.
    FILE* out = open_memstream(&buffer, &size);
    core.print_usage(out);
    // The buffer pointer and the size are dependable only after a flush or close, so the stream is
    // closed before the string is built from them.
    std::fclose(out);
    const std::string text(buffer, size);
    std::free(buffer);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("\nlanterix:\n  --aspect W:H           4:3 (original), 16:9, 21:9 or 32:9: "
                         "a wider view, not\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n  --settings FILE        settings file (default: " +
                        (dir.path() / "s.ini").string() + ")\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n  --fit MODE             letterbox, crop or stretch (default crop: no "
                        "bars)\n"),
              std::string::npos);
    const std::string last =
        "  Started with no arguments, the launcher opens; Start Game plays in a\n"
        "  window with the saved settings (disc, scale, memory card).\n";
    // If the text were shorter than the expected ending, the unsigned subtraction would wrap and
    // substr would throw, which fails the test as well.
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    // Pins the length of the whole help text: adding or removing a line means changing this
    // number, even when the checks above still hold.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 27);
    // A percent sign left in the output would mean that part of a format string was printed
    // unformatted.
    EXPECT_EQ(text.find('%'), std::string::npos);
}

TEST_F(CoreTest, VersionTextAndIcon) {
    EXPECT_EQ(lanterix::version_text(), "lanterix 0.1.0");
    EXPECT_EQ(lanterix::game_id(), "lanterix");
    lanterix::GameDescriptor d = FakePort::descriptor();
    // A port with an empty title adds nothing to the version text, not even the separator.
    d.title = "";
    register_port(d);
    EXPECT_EQ(lanterix::version_text(), "lanterix 0.1.0");
    d.title = "Tovask";
    register_port(d);
    // The two escaped bytes are the UTF-8 form of the middle dot. A hex escape takes in every hex
    // digit that follows it, so the space after \xB7 is also what ends the escape.
    EXPECT_EQ(lanterix::version_text(), "lanterix 0.1.0  \xC2\xB7  Tovask");
    lanterix::set_port_version("0.1.0");
    EXPECT_EQ(lanterix::version_text(), "lanterix 0.1.0  \xC2\xB7  Tovask 0.1.0");
    // Null takes the port's version out of the text again and leaves its title in place.
    lanterix::set_port_version(nullptr);
    EXPECT_EQ(lanterix::version_text(), "lanterix 0.1.0  \xC2\xB7  Tovask");
    EXPECT_EQ(lanterix::game_id(), "testgame");

    const void* data = nullptr;
    std::size_t size = 0;
    EXPECT_FALSE(lanterix::embedded_icon(&data, &size));
    // Static because embedded_icon later hands back this very address: the bytes are not copied,
    // so they have to outlive the registration.
    static const unsigned char bytes[4] = {1, 2, 3, 4};
    // An icon needs both a pointer and a size above 0. Either half alone is treated as no icon,
    // and the caller's data pointer is still null after the failed queries.
    lanterix::set_embedded_icon(bytes, 0);
    EXPECT_FALSE(lanterix::embedded_icon(&data, &size));
    lanterix::set_embedded_icon(nullptr, 4);
    EXPECT_FALSE(lanterix::embedded_icon(&data, &size));
    EXPECT_EQ(data, nullptr);
    lanterix::set_embedded_icon(bytes, sizeof bytes);
    ASSERT_TRUE(lanterix::embedded_icon(&data, &size));
    EXPECT_EQ(data, bytes);
    EXPECT_EQ(size, 4u);
}

TEST_F(CoreTest, StartLine) {
    ScratchDir dir;
    store.load(dir.path() / "s.ini");
    testing::internal::CaptureStdout();
    core.on_start(test_system());
    // Without a registered port the title is printed as a question mark and the aspect as
    // original. The same start with the fake port prints its title and the expanded aspect.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "lanterix: ?, settings " + (dir.path() / "s.ini").string() + ", aspect original\n");

    register_port(FakePort::descriptor());
    testing::internal::CaptureStdout();
    core.on_start(test_system());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "lanterix: Test Game, settings " + (dir.path() / "s.ini").string() +
                  ", aspect expanded\n");
    // The first on_start ran without a port, so the port's own start function has run just once,
    // in the second.
    EXPECT_EQ(FakePort::start_calls, 1);
}

// The fit mode the player chose reaches the presenter at the start and at every in-game apply.
TEST_F(CoreTest, FitModeReachesThePresenter) {
    // A mode that is not known, here zoom, gets code 0 just as letterbox does. Letterbox comes
    // after stretch, so its 0 has to be written over a 2 and cannot be a leftover.
    const std::pair<const char*, int> modes[] = {
        {"crop", 1}, {"stretch", 2}, {"letterbox", 0}, {"zoom", 0}};
    for (const auto& [mode, code] : modes) {
        store.set("fit", mode);
        // A value on_start has to overwrite: finding 0 afterwards shows that every start sets the
        // display aspect, not just the fit mode.
        present_display_aspect = 1.5f;
        testing::internal::CaptureStdout();
        core.on_start(test_system());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(present_fit_mode, code) << mode;
        EXPECT_EQ(present_display_aspect, 0.0f);
    }
    char fit[] = "--fit", stretch[] = "stretch";
    char* argv[] = {fit, stretch};
    EXPECT_EQ(core.parse_option(0, 2, argv), 2);
    testing::internal::CaptureStdout();
    // The loop ended with code 0 and parse_option ran after the last start, so the 2 below can
    // come only from this apply or the option before it, with no new start needed.
    core.apply_settings();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(present_fit_mode, 2);
}

// A combination of events around a run, and whether the settings file has different text after the
// stop.
struct SaveRule {
    const char* name;
    bool set_before_start;  // a command-line override
    bool save_option;       // --save-settings
    bool applied_in_game;
    bool set_during_run;
    bool rewritten;
};

void PrintTo(const SaveRule& row, std::ostream* os) {
    *os << row.name;
}

class CoreSaveRule : public CoreTest, public testing::WithParamInterface<SaveRule> {};

TEST_P(CoreSaveRule, SettingsFileAtTheStop) {
    const SaveRule& r = GetParam();
    ScratchDir dir;
    const fs::path path = dir.path() / "settings.ini";
    korvid::test::write_text(path, "rumble = 100\n");
    store.load(path);
    // Set after the load and before on_start, which is where a command-line override falls. The
    // same kind of call after on_start, further down, is a change made during the run and follows
    // another rule.
    if (r.set_before_start) store.set("rumble", "40");
    if (r.save_option) {
        char option[] = "--save-settings";
        char* argv[] = {option};
        ASSERT_EQ(core.parse_option(0, 1, argv), 1);
    }
    testing::internal::CaptureStdout();
    core.on_start(test_system());
    if (r.applied_in_game) core.apply_settings();
    if (r.set_during_run) store.set("volume", "10");
    core.on_stop(test_system(), "the window was closed");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(korvid::test::read_text(path) != "rumble = 100\n", r.rewritten);
}

// Overrides given at the start are not written back unless --save-settings was passed or the
// settings were applied in game. The last row shows how far this goes: with an override in force,
// even a later change to volume does not cause a save, while the same change without an override
// does.
INSTANTIATE_TEST_SUITE_P(
    Table, CoreSaveRule,
    testing::Values(SaveRule{"nothing_changed", false, false, false, false, false},
                    SaveRule{"command_line_override_alone", true, false, false, false, false},
                    SaveRule{"override_with_save_settings", true, true, false, false, true},
                    SaveRule{"override_then_applied_in_game", true, false, true, false, true},
                    SaveRule{"changed_during_the_run", false, false, false, true, true},
                    SaveRule{"override_then_changed", true, false, false, true, false}),
    korvid::test::RowName());

// A save that fails at the stop says which file and why, instead of losing the changes silently.
TEST_F(CoreTest, FailedSaveAtTheStopIsReported) {
    ScratchDir dir;
    const fs::path path = dir.path() / "settings.ini";
    korvid::test::write_text(path, "rumble = 100\n");
    // Saving goes through a temporary file beside the target. A directory with that name makes its
    // creation fail, and does so even for a user whom file permissions would not stop.
    fs::create_directory(dir.path() / "settings.ini.tmp");
    store.load(path);
    testing::internal::CaptureStdout();
    core.on_start(test_system());
    // Without a change after the start there would be nothing to save, and on_stop would never
    // reach the failing step.
    store.set("rumble", "20");
    // Stdout is already being captured here. That works because each stream has its own capture,
    // whereas a second capture of the same stream would be a fatal error.
    testing::internal::CaptureStderr();
    core.on_stop(test_system(), "");
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "lanterix: cannot save settings: cannot create " + path.string() +
                       ".tmp: File exists\n");
    EXPECT_EQ(korvid::test::read_text(path), "rumble = 100\n");
}

// The one-texel-per-pixel 16x16 sprite at the HUD's depth.
lanterix::test::Scene sharp_hud_sprite() {
    // The sprite is 26 - 10 = 16 pixels on a side and covers 0.25 of the texture across and 0.5
    // down, so one texel per pixel implies a texture of 64 by 32. Changing the corners alone would
    // break that ratio. The nonzero tcw makes Scene mark it as textured, and 0x2000 lies in the
    // 0x6000 mask the sharp pass has to clear.
    return lanterix::test::Scene().sprite(10, 10, 26, 26, 1000, 0x1000, 0x2000 | 3 << 3 | 2,
                                          {0, 0, 0.25f, 0.5f});
}

TEST_F(CoreTest, RenderRunsTheSharpPassThenTheHudCorrection) {
    register_port(FakePort::descriptor());
    lanterix::committed_aspect() = 1.7777778f;
    korvid::render::DisplayList list = sharp_hud_sprite().list();
    // The order of the two passes matters. The HUD correction narrows the sprite from 16 to 12
    // pixels, after which it would no longer have one texel per pixel and the sharp pass would not
    // count it.
    core.on_render(list);
    EXPECT_EQ(list.lists[2][0].tsp & 0x6000, 0u);
    // The right edge moves from 26 to 26 * (4/3) / (16/9) = 26 * 0.75 = 19.5, which is scaling
    // towards the left edge of the screen.
    EXPECT_FLOAT_EQ(lanterix::test::x_extent(list, 0).second, 19.5f);
    EXPECT_EQ(core.sharp_quads(), 1u);
    EXPECT_EQ(core.hud_corrected(), 1u);

    testing::internal::CaptureStdout();
    core.on_stop(test_system(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "lanterix: widescreen HUD: 1 primitives corrected\n"
              "lanterix: sharp 2D: 1 one-texel-per-pixel quads point sampled\n");
}

// The inputs that decide about the two render passes, and which of them has to act on the one
// sprite. Null means the variable or setting is not given.
struct RenderSwitch {
    const char* name;
    bool descriptor;
    float aspect;
    const char* no_hud_fix;    // LANTERIX_NO_HUD_FIX
    const char* no_sharp_2d;   // LANTERIX_NO_SHARP_2D
    const char* sharp_setting;
    bool sharpened;
    bool corrected;
};

void PrintTo(const RenderSwitch& row, std::ostream* os) {
    *os << row.name;
}

class CoreRenderSwitches : public CoreTest, public testing::WithParamInterface<RenderSwitch> {};

TEST_P(CoreRenderSwitches, WhichPassesRun) {
    const RenderSwitch& s = GetParam();
    ScopedEnv hud("LANTERIX_NO_HUD_FIX", s.no_hud_fix);
    ScopedEnv sharp("LANTERIX_NO_SHARP_2D", s.no_sharp_2d);
    if (s.descriptor) register_port(FakePort::descriptor());
    if (s.sharp_setting) store.set("sharp_2d", s.sharp_setting);
    testing::internal::CaptureStdout();
    core.on_start(test_system());
    testing::internal::GetCapturedStdout();
    // Written after on_start, so that nothing done at the start can replace the row's aspect.
    lanterix::committed_aspect() = s.aspect;
    korvid::render::DisplayList list = sharp_hud_sprite().list();
    core.on_render(list);
    EXPECT_EQ(core.sharp_quads(), s.sharpened ? 1u : 0u);
    EXPECT_EQ(core.hud_corrected(), s.corrected ? 1u : 0u);
}

// The passes are switched independently. Correction needs a port and an aspect clearly above 4:3:
// 1.3433333, just 0.01 more, still counts as not widened. For LANTERIX_NO_HUD_FIX even the value 0
// turns the correction off. A sharp_2d setting that cannot be read leaves the sharp pass on.
INSTANTIATE_TEST_SUITE_P(
    Table, CoreRenderSwitches,
    testing::Values(
        RenderSwitch{"widened", true, 1.7777778f, nullptr, nullptr, nullptr, true, true},
        RenderSwitch{"four_thirds", true, 1.3333334f, nullptr, nullptr, nullptr, true, false},
        RenderSwitch{"just_under_widened", true, 1.3433333f, nullptr, nullptr, nullptr, true,
                     false},
        RenderSwitch{"no_descriptor", false, 1.7777778f, nullptr, nullptr, nullptr, true, false},
        RenderSwitch{"hud_fix_off_even_by_0", true, 1.7777778f, "0", nullptr, nullptr, true,
                     false},
        RenderSwitch{"sharp_off_by_environment", true, 1.7777778f, nullptr, "", nullptr, false,
                     true},
        RenderSwitch{"sharp_off_by_setting", true, 1.7777778f, nullptr, nullptr, "off", false,
                     true},
        RenderSwitch{"sharp_setting_unreadable", true, 1.7777778f, nullptr, nullptr, "maybe",
                     true, true}),
    korvid::test::RowName());

TEST_F(CoreTest, SnapshotsArePublishedOnlyWhileTheEditorIsShown) {
    register_port(FakePort::descriptor());
    lanterix::hud::Snapshot out;
    // A marker value: it survives the failed take, so a caller's old snapshot is left alone when
    // there is no new one.
    out.frame = 77;
    EXPECT_FALSE(core.take_snapshot(out));
    EXPECT_EQ(out.frame, 77u);

    korvid::render::DisplayList list = sharp_hud_sprite().list();
    core.on_render(list);
    EXPECT_FALSE(core.take_snapshot(out));

    core.set_editor_active(true);
    core.on_render(list);
    ASSERT_TRUE(core.take_snapshot(out));
    // This is the second on_render but the first snapshot, so the number counts published
    // snapshots and not rendered frames.
    EXPECT_EQ(out.frame, 1u);
    EXPECT_EQ(out.aspect, 1.3333334f);
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(out.boxes[0].rect, out.boxes[0].source) << "described, not corrected";
    EXPECT_EQ(core.hud_corrected(), 0u);

    lanterix::committed_aspect() = 2.3333333f;
    core.on_render(list);
    core.set_editor_active(false);
    // Rendering with the editor off publishes nothing, but it does not discard the snapshot still
    // waiting either: the take below gets number 2, made at the wider aspect.
    core.on_render(list);
    ASSERT_TRUE(core.take_snapshot(out));
    EXPECT_EQ(out.frame, 2u);
    EXPECT_EQ(out.aspect, 2.3333333f);
    EXPECT_NE(out.boxes[0].rect, out.boxes[0].source);
}

// An overlay that records what the framework forwards to it.
struct FakeOverlay : lanterix::frontend::Overlay {
    // The counters and the config are static because the Core owns the overlay. The test can then
    // read them without an instance, and even after the overlay is destroyed.
    static inline int made = 0;
    static inline int destroyed = 0;
    static inline lanterix::frontend::OverlayConfig config;
    std::vector<std::string> calls;
    bool open = true;
    std::uint32_t pixel = 0x12345678;

    ~FakeOverlay() override { ++destroyed; }
    bool handle_event(const korvid::sdl::Event&) override {
        calls.push_back("event");
        return true;
    }
    bool is_open() const override { return open; }
    const std::uint32_t* image(unsigned w, unsigned h, bool* changed) override {
        calls.push_back("image " + std::to_string(w) + "x" + std::to_string(h));
        *changed = true;
        return &pixel;
    }
    void draw(std::uint32_t*, unsigned w, unsigned h, unsigned vw, unsigned vh) override {
        calls.push_back("draw " + std::to_string(w) + "x" + std::to_string(h) + " in " +
                        std::to_string(vw) + "x" + std::to_string(vh));
    }
    void tick(std::uint64_t frame) override { calls.push_back("tick " + std::to_string(frame)); }
    void run_posted() override { calls.push_back("posted"); }

    // Points at the newest overlay without owning it. It dangles once the Core drops the overlay
    // in on_stop, so it must not be used after that.
    static inline FakeOverlay* last = nullptr;
    static std::unique_ptr<lanterix::frontend::Overlay> make(
        const lanterix::frontend::OverlayConfig& c) {
        ++made;
        // Keeps a copy of the config, so the test can call the callbacks inside it as a real
        // overlay would.
        config = c;
        auto overlay = std::make_unique<FakeOverlay>();
        last = overlay.get();
        return overlay;
    }
};

TEST_F(CoreTest, WithoutAnOverlayEverySlotIsNeutral) {
    // Clears the variable, so the refusal below comes from the lack of an overlay maker and not
    // from the environment the tests run in.
    ScopedEnv no_overlay("LANTERIX_NO_OVERLAY", nullptr);
    EXPECT_FALSE(core.wants_overlay()) << "the program has no overlay";
    // Starts as true so that the false below has to be written by overlay_image.
    bool changed = true;
    EXPECT_EQ(core.overlay_image(640, 480, &changed), nullptr);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(core.overlay_visible());
    EXPECT_FALSE(core.handle_event(nullptr));
    EXPECT_FALSE(core.wants_pause());
    // Neither call returns anything to check. They have to do nothing without an overlay, even
    // when given a null image.
    core.tick_paused();
    core.draw_overlay(nullptr, 1, 1, 1, 1);
}

TEST_F(CoreTest, OverlaySlotsAreForwarded) {
    register_port(FakePort::descriptor());
    // Statics keep their values from one test to the next, so the counts start from 0 here.
    FakeOverlay::made = FakeOverlay::destroyed = 0;
    lanterix::frontend::set_overlay_maker(FakeOverlay::make);
    {
        ScopedEnv no_overlay("LANTERIX_NO_OVERLAY", "1");
        EXPECT_FALSE(core.wants_overlay());
    }
    // Here the value 0 leaves the overlay enabled, unlike LANTERIX_NO_HUD_FIX, where being set at
    // all is enough.
    ScopedEnv no_overlay("LANTERIX_NO_OVERLAY", "0");
    ASSERT_TRUE(core.wants_overlay());
    // Asking twice still makes one overlay: the first successful call creates it and later ones
    // reuse it. The refused call in the block above made none.
    ASSERT_TRUE(core.wants_overlay());
    EXPECT_EQ(FakeOverlay::made, 1);
    EXPECT_EQ(FakeOverlay::config.context.store, &store);
    EXPECT_EQ(FakeOverlay::config.context.descriptor, &descriptor);
    EXPECT_EQ(FakeOverlay::config.context.version, "lanterix 0.1.0  \xC2\xB7  Test Game");
    FakeOverlay& overlay = *FakeOverlay::last;

    const korvid::sdl::Event event;
    EXPECT_TRUE(core.handle_event(&event));
    // A null event is answered by the Core itself. The fake would have returned true, and the call
    // list below holds a single event.
    EXPECT_FALSE(core.handle_event(nullptr));
    EXPECT_TRUE(core.overlay_visible());
    overlay.open = false;
    EXPECT_FALSE(core.overlay_visible());
    // Ticks carry a frame count starting at 0 and arrive even while the overlay is closed. A
    // paused tick instead runs the posted work and does not advance the count.
    core.on_frame(test_system());
    core.on_frame(test_system());
    core.tick_paused();
    bool changed = false;
    EXPECT_EQ(core.overlay_image(800, 600, &changed), &overlay.pixel);
    EXPECT_TRUE(changed);
    core.draw_overlay(&overlay.pixel, 640, 480, 1280, 720);
    EXPECT_EQ(overlay.calls, (std::vector<std::string>{"event", "tick 0", "tick 1", "posted",
                                                       "image 800x600",
                                                       "draw 640x480 in 1280x720"}));

    // The other direction: callbacks in the config let the overlay change the Core's pause and
    // editor state and take snapshots from it.
    FakeOverlay::config.set_paused(true);
    EXPECT_TRUE(core.wants_pause());
    FakeOverlay::config.set_paused(false);
    EXPECT_FALSE(core.wants_pause());
    FakeOverlay::config.editor_active(true);
    korvid::render::DisplayList list = sharp_hud_sprite().list();
    core.on_render(list);
    lanterix::hud::Snapshot out;
    EXPECT_TRUE(FakeOverlay::config.take_snapshot(out));

    testing::internal::CaptureStdout();
    core.on_stop(test_system(), "");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(FakeOverlay::destroyed, 1);
    EXPECT_FALSE(core.overlay_visible());
}

// In-game changes go to the host through its hook table; a missing hook is skipped.
TEST_F(CoreTest, ApplyInGamePushesTheLiveSettings) {
    std::vector<std::string> calls;
    bool fullscreen_now = false;
    FrontendHooks& hooks = frontend_hooks();
    hooks.set_rumble = [&](float v) { calls.push_back("rumble " + std::to_string(v)); };
    hooks.set_volume = [&](float v) { calls.push_back("volume " + std::to_string(v)); };
    hooks.set_soft_clip = [&](bool v) { calls.push_back(v ? "soft" : "hard"); };
    hooks.set_scale = [&](unsigned v) { calls.push_back("scale " + std::to_string(v)); };
    // Fullscreen is switched only when the setting differs from what the host reports. In the
    // first apply both are off, so no call is recorded; in the second the setting is on and the
    // host still reports windowed.
    hooks.is_fullscreen = [&] { return fullscreen_now; };
    hooks.set_fullscreen = [&](bool v) { calls.push_back(v ? "fullscreen" : "windowed"); };

    register_port(FakePort::descriptor());
    store.set("rumble", "250");
    store.set("volume", "50");
    store.set("clip", "soft");
    store.set("scale", "0");
    store.set("hud_layout", "center");
    testing::internal::CaptureStdout();
    core.apply_settings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "lanterix: applied in game: aspect expanded, hud on/center, rumble 250%, "
              "fullscreen off\n");
    // Values are brought into range before they reach the host: rumble 250 arrives as 1.0 and
    // scale 0 as 1, while volume 50 becomes 0.5. The printed line still shows the stored 250%.
    EXPECT_EQ(calls, (std::vector<std::string>{"rumble 1.000000", "volume 0.500000", "soft",
                                               "scale 1"}));

    calls.clear();
    store.set("fullscreen", "true");
    store.set("aspect", "original");
    store.set("volume", "");
    // With the hook gone the rumble call is left out, but the remaining hooks still run and the
    // printed line still reports the rumble setting.
    hooks.set_rumble = nullptr;
    testing::internal::CaptureStdout();
    core.apply_settings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "lanterix: applied in game: aspect original, hud on/center, rumble 250%, "
              "fullscreen on\n");
    EXPECT_EQ(calls, (std::vector<std::string>{"volume 1.000000", "soft", "scale 1",
                                               "fullscreen"}));
}

}  // namespace
