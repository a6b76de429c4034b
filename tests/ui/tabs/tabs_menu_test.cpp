// The tabs through the whole menu: captures from the menu's own event handling, and what the
// Graphics, Sound and Mods rows write when the player applies them.

#include <gtest/gtest.h>

#include <filesystem>

#include "console/host/frontend_hooks.h"
#include "framework/core/core.h"
#include "tests/ui/menu/menu_fixture.h"
#include "window/input/bindings_file.h"

namespace lanterix::frontend::test {
namespace {

namespace sdl = korvid::sdl;
using korvid::input::BindingKind;
using korvid::input::PadControl;

// Runs whole user actions through the menu: start() comes first, dispatch() carries out an action
// string, and keys and mouse events go in as the window would send them. The tests call tick()
// after opening a panel or starting a capture, before they look at elements or the capture state.
// Results are read from the files on disk, the pending values, the printed lines and the call
// counters of the base fixture.
class TabsThroughTheMenu : public MenuTest {
protected:
    korvid::input::Bindings file_bindings() {
        // The file is parsed anew on each call, so the result is what was saved and not what the
        // menu holds in memory.
        return korvid::input::parse_bindings(korvid::test::read_text(dir.path() / "bindings.txt"),
                                             nullptr);
    }
    void mouse(sdl::EventType type, uint8_t button, float x = 0, float y = 0) {
        sdl::Event e;
        e.type = type;
        e.button = button;
        e.x = x;
        e.y = y;
        // The menu's answer stays in the inherited member for the test to check.
        handled = menu->handle(e, map_point);
    }
    void point_at(const std::string& id) {
        ui::Element* e = get(id);
        // A failed ASSERT returns from this helper only, which avoids the null element, but the
        // calling test goes on.
        ASSERT_NE(e, nullptr) << id;
        const ui::Vector2f at = e->absolute_offset(), size = e->box_size();
        mouse(sdl::EventType::mouse_motion, 0, at.x + size.x / 2, at.y + size.y / 2);
    }
};

TEST_F(TabsThroughTheMenu, ACapturedMouseButtonSwallowsItsReleaseAndBindsTheBox) {
    start();
    menu->open_panel("controls");
    menu->dispatch("ctl-edit:0", nullptr);  // no controller: the keyboard and mouse profile
    menu->tick();
    // The pointer rests on the first row's trash mark, whose click would clear the row.
    point_at("t-stick_up");
    // The action names the control and then the slot, counted from 0. Slot 1 is therefore the
    // second box, printed as "slot 2" and focused as s-a-1.
    menu->dispatch("bind:" + std::to_string(int(PadControl::a)) + ":1", nullptr);
    menu->tick();
    ASSERT_TRUE(menu->capturing());
    testing::internal::CaptureStdout();
    mouse(sdl::EventType::mouse_button_down, sdl::mouse_button::left);
    EXPECT_TRUE(handled);
    mouse(sdl::EventType::mouse_button_up, sdl::mouse_button::left);
    EXPECT_TRUE(handled) << "the release of the captured button is swallowed";
    menu->tick();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("controls: keyboard A slot 2 = mouse:left"), std::string::npos) << out;
    const korvid::input::Bindings b = file_bindings();
    EXPECT_EQ(b.keyboard_second[PadControl::a].kind, BindingKind::mouse);
    EXPECT_EQ(b.keyboard_second[PadControl::a].name, "left");
    EXPECT_EQ(b.keyboard[PadControl::stick_up].kind, BindingKind::key) << "nothing was clicked";
    EXPECT_EQ(focused(), "s-a-1");
    // One capture saves once; the swallowed release must not write the file again.
    EXPECT_EQ(calls.bindings_saved, 1);

    // The next release of that button is the page's again.
    mouse(sdl::EventType::mouse_button_up, sdl::mouse_button::left);
    EXPECT_TRUE(handled);
}

TEST_F(TabsThroughTheMenu, EscapeCancelsACaptureAndLeavesTheFileAlone) {
    start();
    menu->open_panel("controls");
    menu->dispatch("ctl-edit:0", nullptr);
    menu->dispatch("bind:0:0", nullptr);
    menu->tick();
    // Capturing starts after the setup, so the output can be compared whole: cancelling prints
    // this one line and nothing else.
    testing::internal::CaptureStdout();
    key(sdl::key::escape);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "controls: capture cancelled\n");
    EXPECT_FALSE(menu->capturing());
    EXPECT_TRUE(menu->panel_open()) << "the Escape went to the capture, not to back";
    EXPECT_EQ(menu->editor_open(), 1);
    // The test never creates this file itself, so its absence shows that nothing was saved.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "bindings.txt"));
}

TEST_F(TabsThroughTheMenu, GraphicsChoicesAreWrittenByApply) {
    start();
    menu->open_panel("graphics");
    menu->tick();
    for (const char* act : {"set:scale=3", "set:fullscreen=true", "set:latency=low"}) {
        menu->dispatch(act, nullptr);
    }
    menu->dispatch("apply", nullptr);
    const std::string file = korvid::test::read_text(settings_path());
    // The newline belongs to each pattern so that the whole value has to match; "scale = 30" would
    // not pass for 3.
    for (const char* line : {"scale = 3\n", "fullscreen = true\n", "latency = low\n"}) {
        EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
    }
}

TEST_F(TabsThroughTheMenu, AVolumeAppliedInGameReachesTheHostsVolumeHook) {
    start(MenuOptions{}.in_game().stored("volume = 100\n"));
    menu->open_panel("sound");
    menu->tick();
    // The arrow keys go to the focused element, so the slider must have the focus before they are
    // sent.
    ASSERT_EQ(focused(), "r-volume");
    // Five presses take the volume from 100 to 50, so each one is a step of 10.
    for (int i = 0; i < 5; ++i) key(sdl::key::left);
    EXPECT_EQ(pending("volume"), "50");
    menu->dispatch("apply", nullptr);
    ASSERT_EQ(calls.settings_applied, 1);

    // What the overlay's task does on the game thread: the framework applies the live settings.
    float volume = -1;
    FrontendHooks& hooks = frontend_hooks();
    // The hooks are shared beyond this test and the replacement refers to a local variable, so the
    // old hook is put back before the test ends.
    const auto saved = hooks.set_volume;
    hooks.set_volume = [&](float value) { volume = value; };
    Core core(store);
    testing::internal::CaptureStdout();
    core.apply_settings();
    testing::internal::GetCapturedStdout();
    hooks.set_volume = saved;
    // 50 percent reaches the hook as 0.5. Had the hook not run, the starting value of -1 would
    // still be here.
    EXPECT_FLOAT_EQ(volume, 0.5f);
}

TEST_F(TabsThroughTheMenu, AModActRewritesTheListWithoutDuplicatesOrVanishedMods) {
    // The stored list has stray spaces, beta twice, and "gone", for which no folder is made.
    start(MenuOptions{}.stored("mods = beta, zeta ,beta,gone\n"));
    for (const char* name : {"beta", "zeta"}) {
        std::filesystem::create_directories(dir.path() / "mods" / name);
    }
    menu->open_panel("mods");
    menu->tick();
    // Even a move that is not possible cleans the pending list: the duplicate, the spaces and the
    // missing mod drop out, leaving beta,zeta.
    menu->dispatch("moddown:zeta", nullptr);  // the last one: it cannot move
    EXPECT_EQ(pending("mods"), "beta,zeta");
    menu->dispatch("modup:zeta", nullptr);
    EXPECT_EQ(pending("mods"), "zeta,beta");
    menu->dispatch("mod:zeta", nullptr);
    EXPECT_EQ(pending("mods"), "beta");
    // Switching a mod on again appends it, so zeta now comes after beta although it stood first
    // before it was switched off.
    menu->dispatch("mod:zeta", nullptr);
    menu->dispatch("apply", nullptr);
    EXPECT_NE(korvid::test::read_text(settings_path()).find("mods = beta,zeta\n"),
              std::string::npos);
}

}  // namespace
}  // namespace lanterix::frontend::test
