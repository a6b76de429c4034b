// The largest page the menus build, at 1280x720: the settings panel with 60 rows of every
// kind (about 130 focusable elements), a filled description pane and the quit dialog over it.
// Milliseconds for regenerating the page (building the markup string and parsing it into the
// document, the focus and the pane), for laying it out (styles and layout), and for drawing it
// through SoftRenderer. A key press redraws within a frame when regeneration and layout stay
// under 2 ms and all three under 4 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/settings/settings_store.h"
#include "tests/ui/menu/test_page.h"
#include "ui/core/context.h"
#include "ui/menu/menu_ui.h"
#include "ui/render/soft_renderer.h"
#include "ui/text/font_engine.h"

namespace {

using namespace lanterix;
using frontend::MenuUi;

constexpr int kRows = 60;

struct Fixture {
    std::filesystem::path folder;
    SettingsStore store;
    frontend::SoftRenderer renderer;
    ui::Context context{"bench", {1280, 720}, &renderer};
    std::unique_ptr<MenuUi> menu;
    int focusables = 0;
    int parity = 0;

    Fixture() {
        const std::string fonts = std::string(KORVID_BINARY_DIR) + "/bin/frontend/fonts/";
        static bool loaded = ui::load_font_face(fonts + "Inter-Regular.ttf", "Inter", 400) &&
                             ui::load_font_face(fonts + "Inter-SemiBold.ttf", "Inter", 600) &&
                             ui::load_font_face(fonts + "Inter-Bold.ttf", "Inter", 700);
        if (!loaded) std::fprintf(stderr, "the Inter faces are missing from %s\n", fonts.c_str());

        folder = std::filesystem::temp_directory_path() / "korvid-menu-bench";
        std::filesystem::create_directories(folder / "frontend");
        std::ofstream(folder / "frontend" / "launcher.rml") << frontend::test::menu_document(false);
        store.load(folder / "settings.ini");
        frontend::FrontendContext fc;
        fc.store = &store;
        fc.program_dir = folder;
        menu = std::make_unique<MenuUi>(fc, MenuUi::in_game_mode, MenuUi::Callbacks{});
        std::string error;
        if (!menu->load(&context, &error)) std::fprintf(stderr, "%s\n", error.c_str());
        menu->set_controller_names({"pad"});
        menu->open_panel("graphics");
        for (int i = 0; i < kRows; i += 5) menu->edits().set("k" + std::to_string(i), "b");
        menu->dispatch("ask-quit", nullptr);
        menu->tick();
        regenerate();
        context.update();
        focusables = int(menu->element("page")->get_elements_by_class_name("focusable").size());
        renderer.resize(1280, 720);
        context.render();
    }
    ~Fixture() {
        menu.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A tab's worth of rows: choices, switches, sliders and buttons in turn.
    std::string rows() {
        static const std::vector<MenuUi::Option> choices{
            {"a", "Standard"}, {"b", "Low latency"}, {"c", "Exact"}, {"d", "Display"}};
        std::string out;
        for (int i = 0; i < kRows; ++i) {
            const std::string key = "k" + std::to_string(i);
            const std::string label = "Setting number " + std::to_string(i) + " & more";
            const std::string text = "What this does, with <b>bold</b> words.<br/>Second line.";
            switch (i % 5) {
                case 0:
                case 1:
                    out += menu->choice_row(key, label, choices, "b", text, i % 2 == 0,
                                            {true, true, true, i % 3 != 0});
                    break;
                case 2:
                    out += menu->switch_row(key, label, i % 4 == 0, text, false);
                    break;
                case 3:
                    out += menu->slider_row(key, label, (i * 7) % 101, text, true);
                    break;
                default:
                    out += menu->button_row("b-" + key, "open-mods", label, "Open", text, true);
                    break;
            }
        }
        return out;
    }

    // What a render does: the whole page as one string, parsed into "page", the focus put back
    // and the description pane filled for it.
    void regenerate() {
        std::string page = menu->panel_markup();
        const std::string open = "<div id=\"prows\">";
        page.insert(page.find(open) + open.size(), rows());
        page += menu->modal_markup();
        menu->element("page")->set_inner_rml(page);
        // Two rows in turn, so that the pane is filled afresh every time.
        parity ^= 1;
        menu->element(parity ? "o-k0-b" : "o-k5-b")->focus(true);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_MenuRegenerate(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.regenerate();
        state.PauseTiming();
        f.context.update();
        state.ResumeTiming();
    }
    state.counters["focusable"] = f.focusables;
}
BENCHMARK(BM_MenuRegenerate)->Unit(benchmark::kMillisecond);

void BM_MenuLayout(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.regenerate();
        state.ResumeTiming();
        f.context.update();
    }
}
BENCHMARK(BM_MenuLayout)->Unit(benchmark::kMillisecond);

void BM_MenuRender(benchmark::State& state) {
    Fixture& f = fixture();
    f.context.update();
    for (auto _ : state) {
        f.renderer.resize(1280, 720);
        f.context.render();
        benchmark::DoNotOptimize(f.renderer.pixels().data());
    }
}
BENCHMARK(BM_MenuRender)->Unit(benchmark::kMillisecond);

void BM_MenuRegenerateAndLayout(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.regenerate();
        f.context.update();
    }
}
BENCHMARK(BM_MenuRegenerateAndLayout)->Unit(benchmark::kMillisecond);

void BM_MenuAllThree(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.regenerate();
        f.context.update();
        f.renderer.resize(1280, 720);
        f.context.render();
        benchmark::DoNotOptimize(f.renderer.pixels().data());
    }
}
BENCHMARK(BM_MenuAllThree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
