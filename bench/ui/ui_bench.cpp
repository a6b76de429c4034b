// A settings page of about 300 elements with text at 1280x720: milliseconds per full layout
// (cascade and layout), per regeneration of its rows from markup (parsing, cascade and layout)
// and per render through SoftRenderer. The overlay redraws within a frame when layout and
// render together stay under 4 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "tests/ui/sample_page.h"
#include "ui/core/context.h"
#include "ui/render/soft_renderer.h"
#include "ui/text/font_engine.h"

namespace {

using namespace lanterix;

constexpr int kRows = 60;  // five elements a row

struct Fixture {
    frontend::SoftRenderer renderer;
    ui::Context context{"bench", {1280, 720}, &renderer};
    ui::Document* document = nullptr;
    size_t elements = 0;

    Fixture() {
        std::string fonts = std::string(KORVID_BINARY_DIR) + "/bin/frontend/fonts/";
        static bool loaded = ui::load_font_face(fonts + "Inter-Regular.ttf", "Inter", 400) &&
                             ui::load_font_face(fonts + "Inter-Bold.ttf", "Inter", 700);
        if (!loaded) std::fprintf(stderr, "the Inter faces are missing from %s\n", fonts.c_str());
        document = context.load_document_from_memory(ui::test::sample_page(kRows));
        document->show();
        elements = count(*document);
        context.process_mouse_move(300, 150, 0);
        renderer.resize(1280, 720);
        context.render();
    }
    static size_t count(const ui::Element& e) {
        size_t n = e.is_text() ? 0 : 1;
        for (const auto& child : e.children()) n += count(*child);
        return n;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_FullLayout(benchmark::State& state) {
    Fixture& f = fixture();
    bool flip = false;
    for (auto _ : state) {
        // A class on the document restyles and lays out every element.
        f.document->set_class("flip", flip = !flip);
        f.context.update();
    }
    state.counters["elements"] = double(f.elements);
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond);

void BM_Regenerate(benchmark::State& state) {
    Fixture& f = fixture();
    ui::Element* list = f.document->get_element_by_id("list");
    std::string rows = ui::test::sample_rows(kRows);
    for (auto _ : state) {
        // The menus rebuild their rows from one markup string on every change.
        list->set_inner_rml(rows);
        f.context.update();
    }
    state.counters["elements"] = double(f.elements);
}
BENCHMARK(BM_Regenerate)->Unit(benchmark::kMillisecond);

void BM_Render(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.renderer.resize(1280, 720);
        f.context.render();
        benchmark::DoNotOptimize(f.renderer.pixels().data());
    }
    state.counters["elements"] = double(f.elements);
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
