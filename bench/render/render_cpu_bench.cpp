// The CPU side of a render: parsing a 10,000-polygon TA stream and decoding textures of every
// format. Figures: parse words per millisecond (target 50,000, i.e. 50 million words per
// second) and decode megatexels per second (target 200 for 16-bit twiddled textures).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "render/display_list/display_list.h"
#include "render/texture/texture.h"
#include "tests/support/render/ta_builder.h"

namespace {

using namespace korvid::render;
using korvid::test::TaBuilder;

// A game-like scene: textured strips with packed colours, some with floating colours (64-byte
// vertices), lit intensity polygons, translucent effects and sprites for the HUD.
std::vector<std::uint32_t> scene_words(int polygons) {
    // The fixed seed gives the same scene in every run, so figures can be compared.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(0.0f, 640.0f);
    TaBuilder ta;
    // Emits one strip of n vertices at random places in a 640x480 area. Only the last vertex
    // carries the end-of-strip mark. Packed, float and intensity colours are all filled in, so the
    // same lambda serves each polygon type.
    auto vertices = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ta.vertex({.x = pos(rng), .y = pos(rng) * 0.75f, .z = 0.01f + i * 0.001f, .u = 0.5f,
                       .v = 0.25f, .base = 0xFF808080, .offset = 0x00101010,
                       .base_float = {1, 0.5f, 0.5f, 0.5f}, .intensity = 0.75f,
                       .end_of_strip = i == n - 1});
        }
    };
    // For 10,000 polygons this gives 7000 opaque, 2000 translucent and 1000 sprites. Sprites take
    // the remainder, so rounding never changes the total.
    const int opaque = polygons * 7 / 10, translucent = polygons * 2 / 10;
    const int sprites = polygons - opaque - translucent;
    for (int p = 0; p < opaque; ++p) {
        // Of every ten opaque polygons, two use float colours, one uses intensity and seven use
        // packed colours with an offset colour.
        switch (p % 10) {
        case 0:
        case 1:
            ta.polygon({.colour_type = korvid::render::pcw::colour_float, .textured = true,
                        .tcw = 0x08000000u + p});
            break;
        case 2:
            ta.polygon({.colour_type = korvid::render::pcw::colour_intensity, .textured = true,
                        .tcw = 0x08000000u + p});
            break;
        default: ta.polygon({.textured = true, .offset = true, .tcw = 0x08000000u + p}); break;
        }
        vertices(4);
    }
    ta.end_of_list();
    for (int p = 0; p < translucent; ++p) {
        ta.polygon({.list = list_translucent, .textured = true, .uv16 = true});
        vertices(4);
    }
    ta.end_of_list();
    // One header serves all the sprites that follow.
    ta.sprite_global({.list = list_translucent, .textured = true});
    for (int p = 0; p < sprites; ++p) {
        const float x = pos(rng), y = pos(rng) * 0.75f;
        // A 16x16 square. The fourth corner is given only x and y, and no texture coordinates are
        // set for it.
        ta.sprite({.a = {x, y, 1}, .b = {x + 16, y, 1}, .c = {x + 16, y + 16, 1}, .d = {x, y + 16},
                   .uv_a = {0, 0}, .uv_b = {1, 0}, .uv_c = {1, 1}});
    }
    ta.end_of_list();
    return ta.words;
}

void BM_ParseScene(benchmark::State& state) {
    const std::vector<std::uint32_t> words = scene_words(10000);
    DisplayList list;
    for (auto _ : state) {
        // Empties the list so that each pass parses into a fresh one instead of adding to the
        // last; the clearing is part of the measured time.
        list.clear();
        list.parse(words.data(), words.size());
        benchmark::DoNotOptimize(list.vertices.data());
    }
    const double total = double(words.size()) * double(state.iterations());
    state.counters["words"] = double(words.size());
    // A rate counter divides by seconds, so dividing by 1000 first gives words per millisecond:
    // 50,000,000 words in one second show as 50,000.
    state.counters["words_per_ms"] =
        benchmark::Counter(total / 1000.0, benchmark::Counter::kIsRate);
    state.counters["Mwords_per_s"] =
        benchmark::Counter(total / 1e6, benchmark::Counter::kIsRate);
    state.counters["target_Mwords_per_s"] = 50;
}
BENCHMARK(BM_ParseScene)->Unit(benchmark::kMicrosecond);

struct Format {
    const char* name;
    std::uint32_t tcw;
    // Passed to decode_texture_words beside the control word; zero for the formats that do not use
    // it.
    std::uint32_t stride;
};

// 256x256 textures (512 wide for the stride one) over random video memory.
const Format formats[] = {
    {"1555 twiddled", 0x00000000, 0},  {"565 twiddled", 0x08000000, 0},
    {"4444 twiddled", 0x10000000, 0},  {"565 linear", 0x0C000000, 0},
    {"565 stride 512", 0x0A000000, 512}, {"yuv422 linear", 0x1C000000, 0},
    {"bump twiddled", 0x20000000, 0},  {"pal4", 0x28000000, 0},
    {"pal8", 0x30000000, 0},           {"vq 565", 0x48000000, 0},
    {"vq pal8", 0x70000000, 0},        {"565 mipmapped", 0x88000000, 0},
};

void BM_DecodeTexture(benchmark::State& state) {
    const Format& format = formats[state.range(0)];
    std::vector<std::uint8_t> vram(0x800000);
    std::mt19937 rng(9);
    // Random bytes also fill the codebooks and palette indices that the vq and pal formats read.
    for (auto& b : vram) b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint32_t> palette_ram(palette_size), palette(palette_size);
    for (auto& e : palette_ram) e = rng();
    convert_palette(palette_ram.data(), palette_565, palette.data());

    TextureInfo info;
    // The texture address is given in units of 8 bytes, so 0x10000 becomes 0x2000 in the low bits,
    // which no entry of the table uses. 0x2D holds 5 in each of two three-bit size fields, and 8
    // << 5 = 256.
    decode_texture_words(format.tcw | (0x10000 / 8), 0x2D, format.stride, info);  // 256 x 256
    // Declared outside the loop so that its storage can be reused between passes.
    std::vector<std::uint32_t> pixels;
    for (auto _ : state) {
        if (!decode_texture(info, vram.data(), vram.size(), palette.data(), pixels)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    // Uses the decoded size from info, so an entry with different dimensions is still counted
    // correctly.
    const double texels = double(info.width) * info.height * double(state.iterations());
    state.SetLabel(format.name);
    state.counters["Mtexels_per_s"] =
        benchmark::Counter(texels / 1e6, benchmark::Counter::kIsRate);
}
// DenseRange includes its upper end, hence the - 1. A format added to the table is picked up
// without a change here.
BENCHMARK(BM_DecodeTexture)->DenseRange(0, std::size(formats) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
