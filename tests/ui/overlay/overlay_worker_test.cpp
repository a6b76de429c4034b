// The worker's side in process, over the program's own document and fonts: the menu opened by
// a key and composited over a scene where its panel lies, the routing of F1, F2 and F3 (with the
// capture exemption), the layout of a cropped frame, and a set-up that fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/host/frontend_hooks.h"
#include "console/host/present_view.h"
#include "png/png.h"
#include "tests/support/gtest/row_names.h"
#include "tests/ui/overlay/overlay_fixture.h"
#include "ui/hud_editor/hud_editor.h"
#include "ui/menu/menu_ui.h"
#include "ui/render/soft_renderer.h"

namespace lanterix::frontend::test {
namespace {

namespace fs = std::filesystem;

// A scene pixel seen through one overlay pixel, as the composite blends it.
uint32_t seen_through(uint32_t scene, uint32_t overlay) {
    composite_overlay(&scene, 1, 1, &overlay, 1, 1, 0, 0);
    return scene;
}

class OverlayWorker : public OverlayDriver {
protected:
    // Opens the menu with Escape and lets the worker draw it for the composite target.
    void open_menu() {
        start();
        testing::internal::CaptureStdout();
        ASSERT_TRUE(impl->handle_event(key_down(sdl::key::escape)));
        field();
        composite = field();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "overlay: opened by Escape\noverlay: open\n");
        ASSERT_TRUE(impl->menu);
        ASSERT_FALSE(impl->taken_pixels.empty()) << "the worker published for the composite";
    }

    // Routes one key through the game thread's queue and a wake of the worker.
    void press(int32_t keycode) {
        impl->handle_event(key_down(keycode));
        work();
    }

    std::vector<uint32_t> composite;
};

TEST_F(OverlayWorker, TheMenuIsDrawnWhereItsPanelIsAndTheSceneShowsElsewhere) {
    open_menu();
    const uint32_t width = 1280, height = 720;
    EXPECT_EQ(impl->taken_rect.width, width) << "a letterboxed frame gets a context as large";
    EXPECT_EQ(impl->taken_rect.height, height);
    const PixelBox panel = box_of(impl->menu->element("panel"));
    ASSERT_GT(panel.x1, panel.x0);
    ASSERT_GT(panel.y1, panel.y0);
    ASSERT_TRUE(panel.x0 > 0 || panel.y0 > 0 || panel.x1 < width || panel.y1 < height)
        << "the panel leaves some of the scene to compare";

    // Outside the panel the page lays one and the same layer (nothing, or a shade) over the
    // scene; inside it the panel's own pixels replace or tint the scene.
    const std::vector<uint32_t> scene = scene_pixels(width, height);
    const std::vector<uint32_t>& page = impl->taken_pixels;
    uint32_t layer = 0;
    bool found = false;
    size_t outside = 0, wrong_outside = 0, inside = 0, panel_drawn = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            if (panel.holds(x, y)) {
                ++inside;
                if (composite[i] != scene[i]) ++panel_drawn;
                continue;
            }
            if (!found) {
                layer = page[i];
                found = true;
            }
            ++outside;
            if (page[i] != layer || composite[i] != seen_through(scene[i], layer)) {
                if (++wrong_outside <= 4)
                    ADD_FAILURE() << "(" << x << ", " << y << ") outside the panel";
            }
        }
    EXPECT_EQ(wrong_outside, 0u) << "of " << outside << " pixels";
    EXPECT_GT(panel_drawn, inside * 9 / 10) << "the panel covers its box";

    // For a look at it: the composite as a player sees it.
    ASSERT_TRUE(png_write_rgba(dir.path() / "menu.png", composite.data(), width, height));
}

TEST_F(OverlayWorker, ACroppedFrameGetsACentredContextAndTheColumnsBesideItKeepTheScene) {
    start();
    impl->handle_event(key_down(sdl::key::escape));
    work();
    present_fit_mode = 1;
    // A 16:9 frame shown cropped in a 4:3 window: the visible part is the middle 960 columns.
    std::vector<uint32_t> frame;
    for (int i = 0; i < 2; ++i) {
        impl->tick(++frames);
        work();
        frame = scene_pixels(1280, 720);
        impl->draw(frame.data(), 1280, 720, 960, 720);
    }
    present_fit_mode = 0;
    EXPECT_EQ(impl->taken_rect.width, 960u);
    EXPECT_EQ(impl->taken_rect.x, 160u);
    EXPECT_EQ(impl->layout.context_x, 160u);
    const std::vector<uint32_t> scene = scene_pixels(1280, 720);
    for (uint32_t y = 0; y < 720; y += 7)
        for (uint32_t x : {0u, 80u, 159u, 1120u, 1279u})
            EXPECT_EQ(frame[size_t(y) * 1280 + x], scene[size_t(y) * 1280 + x]) << x << "," << y;
    const PixelBox panel = box_of(impl->menu->element("panel"));
    EXPECT_GE(panel.x0, 160u) << "the menu stays inside the visible part";
    EXPECT_LE(panel.x1, 1120u);
}

// What one key does to an open overlay, from the menu or from the HUD editor.
struct RouteRow {
    const char* name;
    bool from_editor;  // the HUD editor's outline view is shown first
    bool capturing;    // the Controls tab waits for an input to bind
    int32_t key;
    bool open_after;
    bool editor_after;
    bool list_after;
    const char* out;
};

void PrintTo(const RouteRow& row, std::ostream* out) {
    *out << row.name;
}

class OverlayRouting : public OverlayWorker, public testing::WithParamInterface<RouteRow> {};

TEST_P(OverlayRouting, SendsTheKeyWhereItBelongs) {
    const RouteRow& row = GetParam();
    open_menu();
    ASSERT_TRUE(impl->editor) << "the HUD editor's page loads";
    if (row.from_editor) {
        press(sdl::key::f2);
        ASSERT_TRUE(impl->editor_shown.load());
    }
    if (row.capturing) {
        impl->menu->dispatch("ctl-edit:0", nullptr);
        impl->menu->dispatch("bind:0:0", nullptr);
        ASSERT_TRUE(impl->menu->capturing());
    }
    testing::internal::CaptureStdout();
    press(row.key);
    std::string out = testing::internal::GetCapturedStdout();
    const std::string saved = "controls: saved " + bindings_file() + "\n";
    if (out.size() > saved.size() &&
        out.compare(out.size() - saved.size(), saved.size(), saved) == 0)
        out.resize(out.size() - saved.size());
    EXPECT_EQ(impl->open.load(), row.open_after);
    EXPECT_EQ(impl->editor_shown.load(), row.editor_after);
    EXPECT_EQ(impl->editor->is_open(), row.editor_after);
    if (row.editor_after) {
        EXPECT_EQ(impl->editor->list_mode(), row.list_after);
    }
    EXPECT_EQ(out, row.out);
    if (row.capturing) {
        EXPECT_FALSE(impl->menu->capturing()) << "the menu took the key";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, OverlayRouting,
    testing::Values(
        RouteRow{"F1 closes the menu", false, false, sdl::key::f1, false, false, false,
                 "overlay: closed\n"},
        RouteRow{"F2 shows the outline view", false, false, sdl::key::f2, true, true, false,
                 "overlay: HUD editor open\n"},
        RouteRow{"F3 shows the list view", false, false, sdl::key::f3, true, true, true,
                 "hud editor: game paused\nhud editor: list of 0 rows\noverlay: HUD editor open\n"},
        RouteRow{"F1 while capturing goes to the menu", false, true, sdl::key::f1, true, false,
                 false, "controls: keyboard A slot 1 = key:F1\n"},
        RouteRow{"F2 while capturing goes to the menu", false, true, sdl::key::f2, true, false,
                 false, "controls: keyboard A slot 1 = key:F2\n"},
        RouteRow{"F3 in the editor closes the overlay", true, false, sdl::key::f3, false, false,
                 false, "overlay: closed\n"},
        RouteRow{"F2 in the editor closes the editor and the overlay", true, false, sdl::key::f2,
                 false, false, false, "overlay: closed\n"},
        RouteRow{"Escape in the editor closes the editor and the overlay", true, false,
                 sdl::key::escape, false, false, false, "overlay: closed\n"}),
    korvid::test::RowName());

TEST_F(OverlayWorker, EventsBehindTheClosingOneAreDropped) {
    open_menu();
    const std::string focus = impl->menu->focused_id();
    impl->handle_event(key_down(sdl::key::f1));
    impl->handle_event(key_down(sdl::key::down));
    testing::internal::CaptureStdout();
    work();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "overlay: closed\n");
    EXPECT_EQ(impl->menu->focused_id(), focus) << "the arrow never reached the menu";
}

TEST_F(OverlayWorker, TheEditorHidesTheMenuAndClosingShowsItForTheNextOpening) {
    open_menu();
    press(sdl::key::f2);
    ui::Document* menu_page = impl->menu->element("panel")->owner_document();
    EXPECT_FALSE(menu_page->is_shown());
    press(sdl::key::escape);
    EXPECT_FALSE(impl->open.load());
    EXPECT_TRUE(menu_page->is_shown());
}

// A set-up that cannot finish closes the overlay at once and ends the run, and is never tried
// again.
struct BrokenRow {
    const char* name;
    std::vector<const char*> fonts;  // copied from the build into the program folder
    bool page;                       // the document is copied too
    const char* missing;             // the file the message names, under the program folder
    const char* message;
};

void PrintTo(const BrokenRow& row, std::ostream* out) {
    *out << row.name;
}

class OverlaySetUp : public OverlayDriver, public testing::WithParamInterface<BrokenRow> {};

TEST_P(OverlaySetUp, ThatFailsClosesTheOverlayAndEndsTheRunOnce) {
    const BrokenRow& row = GetParam();
    const fs::path program = dir.path() / "program";
    fs::create_directories(program / "frontend" / "fonts");
    for (const char* font : row.fonts)
        fs::copy_file(program_dir() / "frontend" / "fonts" / font,
                      program / "frontend" / "fonts" / font);
    if (row.page) {
        for (const char* file : {"launcher.rml", "port.rcss"})
            fs::copy_file(program_dir() / "frontend" / file, program / "frontend" / file);
    }
    config.context.program_dir = program;
    int exits = 0;
    FrontendHooks& hooks = frontend_hooks();
    const FrontendHooks saved = hooks;
    hooks.exit_game = [&exits] { ++exits; };
    start();

    testing::internal::CaptureStderr();
    for (int opening = 0; opening < 2; ++opening) {
        impl->handle_event(key_down(sdl::key::escape));
        EXPECT_TRUE(impl->open.load());
        work();
        EXPECT_FALSE(impl->open.load()) << "opening " << opening;
        impl->tick(++frames);
        EXPECT_EQ(exits, opening + 1);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    hooks = saved;
    EXPECT_EQ(err, std::string("overlay: ") + row.message + " " + (program / row.missing).string() +
                       "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlaySetUp,
    testing::Values(
        BrokenRow{"no fonts", {}, true, "frontend/fonts/Inter-Regular.ttf", "cannot load font"},
        BrokenRow{"no icon font",
                  {"Inter-Regular.ttf", "Inter-SemiBold.ttf", "Inter-Bold.ttf"},
                  true,
                  "frontend/fonts/promptfont.ttf",
                  "cannot load font"},
        BrokenRow{"no document",
                  {"Inter-Regular.ttf", "Inter-SemiBold.ttf", "Inter-Bold.ttf", "promptfont.ttf"},
                  false,
                  "frontend/launcher.rml",
                  "cannot read"}),
    korvid::test::RowName());

}  // namespace
}  // namespace lanterix::frontend::test
