// The HUD editor with the framework's Core behind its hooks: snapshots of a real HUD pass,
// presses on the outlines posted as jobs and run as the game thread runs them, and edits made
// before the next snapshot reaching the entry of the element they were made on.
#include <gtest/gtest.h>

#include "framework/core/core.h"
#include "framework/core/registration.h"
#include "framework/core/widescreen.h"
#include "framework/settings/settings_store.h"
#include "tests/framework/display_lists.h"
#include "tests/ui/hud_editor/hud_editor_fixture.h"

namespace lanterix::frontend::test {
namespace {

class EditorOverCore : public HudEditorTest {
protected:
    EditorOverCore() {
        clear_registrations();
        committed_aspect() = aspect_4_3;
        descriptor.id = "testgame";
        descriptor.hud.enabled = true;
        register_game(descriptor);
        OverlayConfig c;
        c.editor_active = [this](bool shown) { core.set_editor_active(shown); };
        c.take_snapshot = [this](hud::Snapshot& out) { return core.take_snapshot(out); };
        c.edit_box = [this](const hud::Box& box, hud::Edit edit) { core.edit_box(box, edit); };
        c.set_anchor = [this](const hud::Box& box, const std::string& anchor) {
            core.set_anchor(box, anchor);
        };
        c.set_paused = [this](bool pause) { core.set_paused(pause); };
        editor = std::make_unique<HudEditor>(
            c, [this](std::function<void()> job) { jobs.push_back(std::move(job)); },
            [this] { ++close_requests; }, [this] { return now; });
    }
    ~EditorOverCore() override { clear_registrations(); }

    // Two HUD sprites at one depth: a counter at the left (hud-0, the larger outline, drawn
    // first) and a gauge at the right (hud-1).
    void render() {
        lanterix::test::Scene scene;
        scene.sprite(20, 20, 80, 40, 0.5f, 0x44).sprite(500, 20, 540, 40, 0.5f, 0x55);
        korvid::render::DisplayList list = scene.list();
        core.on_render(list);
        now += 150;
        editor->refresh();
    }
    std::string tag_of(const std::string& id) {
        ui::Element* outline = get(id);
        return outline ? outline->query_selector(".tag")->inner_text() : "<no " + id + ">";
    }
    // The outline over a place of the console's screen.
    void press_at(float x, float y, std::uint8_t which = sdl::mouse_button::left) {
        move_to(160 + x * 1.5f, y * 1.5f);
        testing::internal::CaptureStdout();
        click(which);
        testing::internal::GetCapturedStdout();
    }

    SettingsStore store;
    Core core{store};
    GameDescriptor descriptor;
};

TEST_F(EditorOverCore, TwoCyclesBeforeTheNextFrameMakeOneEntryTwoSteps) {
    ASSERT_TRUE(editor->load(context.get()));
    editor->set_view_size(1280, 720);
    editor->open(false);
    render();
    EXPECT_EQ(text_of("counts"),
              "2 elements, 0 other 2D pieces; overrides: 0 from the port, 0 yours");
    EXPECT_EQ(tag_of("hud-0"), "L");

    press_at(50, 30);
    press_at(50, 30);
    ASSERT_EQ(jobs.size(), 2u);
    run_jobs();
    ASSERT_EQ(core.player_overrides().size(), 1u);
    EXPECT_EQ(core.player_overrides()[0].rect, (hud::Rect{18, 18, 82, 42}));
    EXPECT_EQ(core.player_overrides()[0].anchor, hud::anchor_right)
        << "left, then centre, then right";
    render();
    EXPECT_EQ(tag_of("hud-0"), "R*");
    EXPECT_EQ(text_of("status"), "element set to right");
    EXPECT_EQ(text_of("counts"),
              "2 elements, 0 other 2D pieces; overrides: 0 from the port, 1 yours (unsaved)");
}

// A reset removes the first entry and moves the second to its index; the cycle pressed on the
// second element in the same frame still changes the second element's entry, and only it.
TEST_F(EditorOverCore, AResetAndACycleFromOneFrameEditTheirOwnEntries) {
    ASSERT_TRUE(editor->load(context.get()));
    editor->set_view_size(1280, 720);
    editor->open(false);
    render();
    press_at(50, 30);
    press_at(520, 30);
    run_jobs();
    render();
    ASSERT_EQ(core.player_overrides().size(), 2u);
    EXPECT_EQ(tag_of("hud-0"), "C*");
    EXPECT_EQ(tag_of("hud-1"), "S*") << "the gauge went from right to stretched";

    press_at(50, 30, sdl::mouse_button::right);
    press_at(520, 30);
    run_jobs();
    ASSERT_EQ(core.player_overrides().size(), 1u);
    EXPECT_EQ(core.player_overrides()[0].rect, (hud::Rect{498, 18, 542, 42}));
    EXPECT_EQ(core.player_overrides()[0].anchor, hud::anchor_left);
    render();
    EXPECT_EQ(tag_of("hud-0"), "L") << "the counter is automatic again";
    EXPECT_EQ(tag_of("hud-1"), "L*");
}

}  // namespace
}  // namespace lanterix::frontend::test
