// The HUD editor with a snapshot of 200 boxes at 1280x720: milliseconds to rebuild the page for
// a new frame (outlines, legend, counts, and in the list view the rows) and to lay it out and
// draw it through SoftRenderer. The editor keeps up with the game when both together stay
// under 4 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ui/core/context.h"
#include "ui/hud_editor/hud_editor.h"
#include "ui/render/soft_renderer.h"
#include "ui/text/font_engine.h"

namespace {

using namespace lanterix;

constexpr int kBoxes = 200;

// 160 HUD outlines along the edges and 40 grey pieces, each HUD outline with its strip.
hud::Snapshot busy_frame(std::uint64_t frame) {
    hud::Snapshot s;
    s.aspect = 1.7777778f;
    s.frame = frame;
    s.port_overrides = 3;
    s.player_overrides = 12;
    s.status = "element set to right";
    for (int i = 0; i < kBoxes; ++i) {
        hud::Box b;
        const float x = float((i * 37) % 600), y = float((i * 53) % 460);
        b.rect = b.source = {x, y, x + 12 + float(i % 30), y + 8 + float(i % 12)};
        b.in_hud = i % 5 != 0;
        b.anchor = b.in_hud ? std::uint8_t(1 + i % 4) : hud::anchor_stretch;
        b.override_index = i % 7 == 0 ? i / 7 : -1;
        b.tcw = {0x08000000u + std::uint32_t(i)};
        s.boxes.push_back(b);
        if (b.in_hud) s.strips.push_back(b);
    }
    return s;
}

struct Fixture {
    frontend::SoftRenderer renderer;
    ui::Context context{"overlay", {1280, 720}, &renderer};
    hud::Snapshot published;
    std::uint64_t now = 1000;
    std::unique_ptr<frontend::HudEditor> editor;

    explicit Fixture(bool list_view) {
        const std::string fonts = std::string(KORVID_BINARY_DIR) + "/bin/frontend/fonts/";
        static bool loaded = ui::load_font_face(fonts + "Inter-Regular.ttf", "Inter", 400) &&
                             ui::load_font_face(fonts + "Inter-Bold.ttf", "Inter", 700);
        if (!loaded) std::fprintf(stderr, "the Inter faces are missing from %s\n", fonts.c_str());
        frontend::OverlayConfig config;
        config.take_snapshot = [this](hud::Snapshot& out) {
            out = published;
            return true;
        };
        editor = std::make_unique<frontend::HudEditor>(
            config, [](std::function<void()>) {}, [] {}, [this] { return now; });
        editor->load(&context);
        editor->set_view_size(1280, 720);
        // The list view's rows print their log lines once, at the first frame.
        published = busy_frame(1);
        std::fflush(stdout);
        const int out = dup(1), null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        editor->open(list_view);
        editor->refresh();
        std::fflush(stdout);
        if (out >= 0) dup2(out, 1);
        if (null >= 0) close(null);
        if (out >= 0) close(out);
        renderer.resize(1280, 720);
        context.render();
    }

    // A new frame with the same boxes: the outlines, legend, counts and status are rebuilt.
    void next_frame() {
        published.frame += 1;
        now += 150;
        editor->refresh();
    }
    void redraw() {
        context.update();
        renderer.resize(1280, 720);
        context.render();
        benchmark::DoNotOptimize(renderer.pixels().data());
    }
};

Fixture& fixture(bool list_view) {
    static Fixture outlines(false);
    static Fixture list(true);
    return list_view ? list : outlines;
}

void BM_Rebuild(benchmark::State& state) {
    Fixture& f = fixture(state.range(0) != 0);
    for (auto _ : state) {
        f.next_frame();
        f.context.update();
    }
    state.counters["boxes"] = kBoxes;
}
BENCHMARK(BM_Rebuild)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Redraw(benchmark::State& state) {
    Fixture& f = fixture(state.range(0) != 0);
    for (auto _ : state) f.redraw();
    state.counters["boxes"] = kBoxes;
}
BENCHMARK(BM_Redraw)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RebuildAndRedraw(benchmark::State& state) {
    Fixture& f = fixture(state.range(0) != 0);
    for (auto _ : state) {
        f.next_frame();
        f.redraw();
    }
    state.counters["boxes"] = kBoxes;
}
BENCHMARK(BM_RebuildAndRedraw)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
