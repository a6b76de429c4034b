// The overlay's script in process: steps from LANTERIX_OVERLAY_KEYS run by the worker, keys and
// clicks through SDL's queue back into the overlay, captures written by the game thread's
// composite (or refused while the overlay is closed, the script going on), the start frame,
// the pace, unknown steps, the close after the last step, and the HUD editor driven by clicks,
// drags, selects and S over a snapshot of the test's own.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "png/png.h"
#include "tests/support/env/scoped_env.h"
#include "tests/ui/overlay/overlay_fixture.h"
#include "ui/hud_editor/hud_editor.h"
#include "ui/menu/menu_ui.h"

namespace lanterix::frontend::test {
namespace {

namespace fs = std::filesystem;

// Each text appears after the one before it.
void expect_in_order(const std::string& text, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        at = found + line.size();
    }
}

class OverlayScript : public OverlayDriver {
protected:
    // Builds the overlay with this script.
    void start_with(const std::string& keys) {
        korvid::test::ScopedEnv script("LANTERIX_OVERLAY_KEYS", keys.c_str());
        start();
    }
    // Fields of 50 ms, three to a step, until the script has no steps left, then a step more.
    void run_steps(int fields = 600) {
        for (int i = 0; i < fields && !impl->steps.empty(); ++i) field(50);
        for (int i = 0; i < 3; ++i) field(50);
    }
};

TEST_F(OverlayScript, ACaptureWhileClosedIsRefusedAndTheScriptGoesOn) {
    const std::string a = dir.file("a.png"), b = dir.file("b.png"), c = dir.file("c.png");
    start_with("shot:" + a + ",esc,shot:" + b + ",f1,shot:" + c + ",wait");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run_steps();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    expect_in_order(
        out,
        {"overlay: script starts at frame 1", "overlay: script shot:" + a + " (screen -, focus -)",
         "overlay: script esc (screen -, focus -)", "overlay: opened by Escape", "overlay: open",
         "overlay: script shot:" + b + " (screen settings/general, focus r-rumble)",
         "overlay: wrote " + b + " (1280x720)",
         "overlay: script f1 (screen settings/general, focus r-rumble)", "overlay: closed",
         "overlay: script shot:" + c + " (screen -, focus -)",
         "overlay: script wait (screen -, focus -)"});
    EXPECT_EQ(err, "overlay: cannot write " + a +
                       ": the overlay is closed\noverlay: cannot write " + c +
                       ": the overlay is closed\n");
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    EXPECT_FALSE(fs::exists(c));
    EXPECT_FALSE(impl->shot_pending);
}

// The last step's capture is still pending when F1 closes the overlay: it is refused, and a
// later opening does not write it.
TEST_F(OverlayScript, ACaptureLeftPendingByAClosingIsRefusedAndNotWrittenLater) {
    const std::string a = dir.file("a.png");
    start_with("esc,shot:" + a);
    // The game thread composites nothing here, so the capture is still pending when F1 closes.
    for (int i = 0; i < 100 && !impl->shot_pending; ++i) {
        now += 150;
        impl->tick(++frames);
        pump();
        work();
    }
    ASSERT_TRUE(impl->shot_pending);
    impl->handle_event(key_down(sdl::key::f1));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    work();
    ASSERT_FALSE(impl->open.load());
    work();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "overlay: closed\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "overlay: cannot write " + a + ": the overlay is closed\n");
    EXPECT_FALSE(impl->shot_pending);
    impl->handle_event(key_down(sdl::key::escape));
    for (int i = 0; i < 4; ++i) field();
    EXPECT_FALSE(fs::exists(a));
    // Nothing holds the host on the composite: the window's own image comes again.
    bool changed = false;
    impl->image(1280, 720, &changed);
    work();
    EXPECT_NE(impl->image(1280, 720, &changed), nullptr);
}

TEST_F(OverlayScript, StartsAtItsFrameAndTakesOneStepEveryHundredAndFiftyMilliseconds) {
    start_with("@5,wait,wait");
    EXPECT_EQ(impl->start_frame, 5u);
    EXPECT_EQ(impl->steps.size(), 2u);
    testing::internal::CaptureStdout();
    impl->tick(4);
    work();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    impl->tick(5);
    work();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "overlay: script starts at frame 5\noverlay: script wait (screen -, focus -)\n");
    EXPECT_EQ(impl->steps.size(), 1u);
    now += 149;
    work();
    EXPECT_EQ(impl->steps.size(), 1u) << "the next step waits its 150 ms";
    now += 1;
    work();
    EXPECT_EQ(impl->steps.size(), 0u);
}

TEST_F(OverlayScript, UnknownStepsTakeTheirSlotAndSaySo) {
    start_with("@,bogus,click:nowhere,drag:panel");
    EXPECT_EQ(impl->start_frame, 0u) << "a lone @ is a step";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run_steps();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "overlay: unknown script step @\noverlay: unknown script step bogus\n");
    expect_in_order(
        testing::internal::GetCapturedStdout(),
        {"overlay: script @ (screen -, focus -)", "overlay: script bogus (screen -, focus -)",
         "overlay: script click:nowhere (screen -, focus -)",
         "overlay: script drag:panel (screen -, focus -)"});
}

TEST_F(OverlayScript, AScriptThatLeavesTheMenuOpenClosesItFiveSecondsLaterOnlyOnce) {
    start_with("esc");
    run_steps();
    field();
    ASSERT_TRUE(impl->open.load());
    testing::internal::CaptureStdout();
    field(5000 - (now - impl->last_step_ms));
    EXPECT_TRUE(impl->open.load()) << "not yet";
    field(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "overlay: script finished with the menu open; resuming\noverlay: closed\n");
    EXPECT_FALSE(impl->open.load());
    // The player opening the menu later keeps it.
    impl->handle_event(key_down(sdl::key::escape));
    for (int i = 0; i < 3; ++i) field();
    EXPECT_TRUE(impl->open.load());
}

// The volume row is focused by a click (which may also set it, wherever the track lies), pushed
// to 0, raised five steps and applied with the Apply button.
TEST_F(OverlayScript, AVolumeChosenThroughTheMenuIsSavedAndApplied) {
    std::string keys = "esc,click:tab-sound,click:r-volume";
    for (int i = 0; i < 10; ++i) keys += ",left";
    for (int i = 0; i < 5; ++i) keys += ",right";
    start_with(keys + ",click:btn-apply");
    testing::internal::CaptureStdout();
    run_steps();
    const std::string out = testing::internal::GetCapturedStdout();
    expect_in_order(out,
                    {"overlay: script click:r-volume (screen settings/sound",
                     "overlay: script right (screen settings/sound, focus r-volume)",
                     "overlay: script click:btn-apply (screen settings/sound, focus r-volume)",
                     "launcher: apply: Applied (" + (dir.path() / "settings.ini").string() + ")"});
    EXPECT_EQ(applied, 1);
    const std::string saved = korvid::test::read_text(dir.path() / "settings.ini");
    EXPECT_NE(saved.find("\nvolume = 50\n"), std::string::npos) << saved;
}

// The HUD editor over a snapshot the test publishes: two HUD elements and a grey piece; a cycle
// posted by the editor moves the element to its next anchor in the next snapshot.
class OverlayHudScript : public OverlayScript {
protected:
    OverlayHudScript() {
        snapshot.aspect = 16.0f / 9.0f;
        snapshot.boxes.push_back(box({0, 40, 640, 44}, hud::anchor_auto, false));
        snapshot.boxes.push_back(box({16, 12, 136, 36}, hud::anchor_left, true));
        snapshot.boxes.push_back(box({548, 14, 624, 34}, hud::anchor_right, true));
        snapshot.strips = {snapshot.boxes[1], snapshot.boxes[2]};
        snapshot.frame = 1;
        config.editor_active = [this](bool shown) { active.push_back(shown); };
        config.take_snapshot = [this](hud::Snapshot& out) {
            out = snapshot;
            return true;
        };
        config.edit_box = [this](const hud::Box& b, hud::Edit edit) {
            edits.push_back({b, edit});
            for (hud::Box& held : snapshot.boxes)
                if (held.source == b.source) {
                    held.anchor = uint8_t(held.anchor % 4 + 1);
                    held.override_index = 0;
                }
            snapshot.player_overrides = 1;
            snapshot.unsaved = true;
            ++snapshot.frame;
        };
        config.save_overrides = [this] { ++saves; };
        config.set_paused = [this](bool pause) { pauses.push_back(pause); };
        config.set_anchor = [this](const hud::Box& b, const std::string& anchor) {
            anchors.push_back({b, anchor});
        };
    }

    static hud::Box box(hud::Rect rect, uint8_t anchor, bool in_hud) {
        hud::Box b;
        b.rect = b.source = rect;
        b.anchor = anchor;
        b.in_hud = in_hud;
        return b;
    }
    ui::Element* get(const std::string& id) {
        return impl->editor->document()->get_element_by_id(id);
    }

    hud::Snapshot snapshot;
    std::vector<bool> active;
    std::vector<std::pair<hud::Box, hud::Edit>> edits;
    int saves = 0;
    std::vector<bool> pauses;
    std::vector<std::pair<hud::Box, std::string>> anchors;
};

TEST_F(OverlayHudScript, ClicksDragsAndSIssueTheEditsAndTheNextCaptureShowsThem) {
    const std::string before = dir.file("before.png"), after = dir.file("after.png");
    start_with("f2,shot:" + before + ",click:hud-0,wait,wait,drag:panel:-300:-200,s,shot:" + after);
    testing::internal::CaptureStdout();
    // Up to the first capture: the outlines of the first snapshot.
    for (int i = 0; i < 600 && !fs::exists(before); ++i) field(50);
    ASSERT_TRUE(impl->editor_shown.load());
    EXPECT_EQ(active, std::vector<bool>{true});
    EXPECT_EQ(get("counts")->inner_text(),
              "2 elements, 1 other 2D pieces; overrides: 0 from the port, 0 yours");
    // Grey outlines come first, HUD outlines larger first.
    ui::Element* grey = get("piece-0");
    ui::Element* score = get("hud-0");
    ui::Element* lives = get("hud-1");
    ASSERT_TRUE(grey && score && lives);
    EXPECT_EQ(grey->classes(), (std::vector<std::string>{"box", "piece"}));
    EXPECT_EQ(score->classes(), (std::vector<std::string>{"box", "hud", "left"}));
    EXPECT_EQ(score->attribute_or("data-box", ""), "1");
    EXPECT_EQ(score->inner_text(), "L");
    EXPECT_EQ(lives->classes(), (std::vector<std::string>{"box", "hud", "right"}));
    EXPECT_EQ(lives->inner_text(), "R");
    const ui::Vector2f panel_at = get("panel")->absolute_offset();

    run_steps();
    ASSERT_TRUE(fs::exists(after));
    const std::string out = testing::internal::GetCapturedStdout();
    expect_in_order(out,
                    {"overlay: script f2 (screen -, focus -)", "overlay: HUD editor opened by F2",
                     "overlay: HUD editor open", "overlay: wrote " + before + " (1280x720)",
                     "hud editor: cycle left element at 16,12-136,36",
                     "overlay: wrote " + after + " (1280x720)"});
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].first.source, (hud::Rect{16, 12, 136, 36}));
    EXPECT_EQ(edits[0].second, hud::Edit::cycle);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(get("counts")->inner_text(),
              "2 elements, 1 other 2D pieces; overrides: 0 from the port, 1 yours (unsaved)");
    EXPECT_EQ(get("hud-0")->classes(), (std::vector<std::string>{"box", "hud", "center"}));
    EXPECT_EQ(get("hud-0")->inner_text(), "C*");
    // The panel is placed at whole pixels.
    const ui::Vector2f dragged = get("panel")->absolute_offset();
    EXPECT_NEAR(dragged.x, panel_at.x - 300, 0.5);
    EXPECT_NEAR(dragged.y, panel_at.y - 200, 0.5);

    // The frame is the whole picture (the composite's own shape): an outline's left border runs
    // down from x0 / 640 of the width, in its anchor's colour (left #4aa3ff, centre #48d17a).
    const auto border_at = [](const std::string& file, uint32_t x, uint32_t y) {
        PngImage png;
        EXPECT_TRUE(png_read_rgba(file, png, nullptr)) << file;
        return png.width == 0 ? 0u : png.pixels[size_t(y) * png.width + x] & 0xFFFFFFu;
    };
    const uint32_t left = 16 * 1280 / 640, middle = (12 + 36) / 2 * 720 / 480;
    EXPECT_EQ(border_at(before, left, middle), 0xFFA34Au);
    EXPECT_EQ(border_at(after, left, middle), 0x7AD148u);
}

TEST_F(OverlayHudScript, ASelectInTheListViewPostsTheAnchor) {
    start_with("wait,select:sel-0:center,select:sel-9:left");
    // F3 pressed by the player opens the list view, which holds the game.
    testing::internal::CaptureStdout();
    impl->handle_event(key_down(sdl::key::f3));
    run_steps();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(pauses, std::vector<bool>{true});
    expect_in_order(out, {"overlay: HUD editor opened by F3 (list)", "hud editor: game paused",
                          "overlay: HUD editor open",
                          "hud editor: row 0 hud 16,12-136,36 anchor=left override=-1 tcw=",
                          "overlay: script select:sel-0:center (screen "});
    ASSERT_EQ(anchors.size(), 1u) << "no select sel-9";
    EXPECT_EQ(anchors[0].first.source, (hud::Rect{16, 12, 136, 36}));
    EXPECT_EQ(anchors[0].second, "center");
    // Closing the editor ends the pause.
    impl->handle_event(key_down(sdl::key::escape));
    work();
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_FALSE(impl->open.load());
}

}  // namespace
}  // namespace lanterix::frontend::test
