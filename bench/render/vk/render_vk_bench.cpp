// A 10,000-triangle textured scene rendered into a 640x480 offscreen target: renders per second
// and the CPU time per render (of the rendering thread) spent parsing the TA words, on texture
// work and on recording up to and including the submit (target: under 2 ms together).
//
// Two shapes of the same 10,000 triangles: strips of 20 triangles, as models arrive, and one
// triangle per strip, the worst case for recording. A tenth of the strips are translucent and
// sixteen 64x64 textures (four of them mipmapped) are shared between them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>

#if defined(__unix__)
#include <time.h>
#endif

#include "render/display_list/display_list.h"
#include "render/display_list/frame_params.h"
#include "render/vk/context.h"
#include "render/vk/offscreen_target.h"
#include "render/vk/renderer.h"
#include "tests/support/render/ta_builder.h"

namespace {

using namespace korvid::render;
using namespace korvid::render::vk;
using korvid::test::TaBuilder;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t triangles = 10000;
constexpr std::uint32_t texture_count = 16;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// This thread's CPU time in milliseconds: what a render costs the game thread, whatever else
// runs on the machine.
double thread_ms() {
#if defined(__unix__)
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#else
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
#endif
}

std::vector<std::uint32_t> scene_words(std::uint32_t per_strip) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0.0f, 1.0f);
    TaBuilder ta;
    const std::uint32_t strips = triangles / per_strip;
    for (int pass = 0; pass < 2; ++pass) {
        // Opaque strips first, then the translucent ones in their own list.
        const bool translucent = pass == 1;
        for (std::uint32_t s = 0; s < strips; ++s) {
            if ((s % 10 == 0) != translucent) continue;
            const std::uint32_t texture = s % texture_count;
            TaBuilder::Polygon p;
            p.list = translucent ? list_translucent : list_opaque;
            p.textured = true;
            p.isp = 6u << 29;
            p.tsp = 3u << 3 | 3u | 1u << 13 | 1u << 6 |
                    (translucent ? (4u << 29 | 5u << 26 | 1u << 20) : 0u);
            p.tcw = (texture < 4 ? 1u << 31 : 0u) | 1u << 27 | (0x10000 + texture * 0x4000) / 8;
            ta.polygon(p);
            float x = pos(rng) * 600, y = pos(rng) * 440;
            const float z = 0.1f + pos(rng);
            const std::uint32_t colour = translucent ? 0x80FFFFFF : 0xFFFFFFFF;
            for (std::uint32_t v = 0; v < per_strip + 2; ++v) {
                TaBuilder::Vertex vertex{.x = x, .y = y + float(v % 2) * 12, .z = z,
                                         .u = float(v) / float(per_strip + 2), .v = float(v % 2),
                                         .base = colour,
                                         .end_of_strip = v == per_strip + 1};
                ta.vertex(vertex);
                x += 4;
            }
        }
        ta.end_of_list();
    }
    return ta.words;
}

struct Setup {
    VkContext context;
    OffscreenTarget target;
    PvrRenderer renderer;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer scratch = VK_NULL_HANDLE;
    std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(0x800000);
    std::array<std::uint32_t, 1024> palette{};
    bool ok = false;

    Setup() {
        std::mt19937 rng(3);
        for (std::size_t i = 0x10000; i < 0x10000 + texture_count * 0x4000; ++i)
            vram[i] = std::uint8_t(rng());
        if (!context.create({"VK_KHR_surface"}, false) || !target.create(context, 640, 480) ||
            !renderer.init(context, target.render_pass)) {
            std::fprintf(stderr, "render_vk_bench: %s%s%s\n", context.error.c_str(),
                         target.error.c_str(), renderer.error.c_str());
            return;
        }
        renderer.set_memory(vram.data(), vram.size(), palette.data(), 0);
        VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        pool_info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        pool_info.queueFamilyIndex = context.queue_family;
        vkCreateCommandPool(context.device, &pool_info, nullptr, &pool);
        VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        alloc.commandPool = pool;
        alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        alloc.commandBufferCount = 1;
        vkAllocateCommandBuffers(context.device, &alloc, &scratch);
        ok = true;
    }
    ~Setup() {
        renderer.release();
        target.release();
        if (pool) vkDestroyCommandPool(context.device, pool, nullptr);
        context.destroy();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_Render10000Triangles(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const std::uint32_t per_strip = std::uint32_t(state.range(0));
    const std::vector<std::uint32_t> words = scene_words(per_strip);
    DisplayList list;
    FrameParams params;
    // One render first: pipelines made and textures decoded, as in a scene already on screen.
    list.parse(words.data(), words.size());
    if (!s.target.render(s.renderer, list, params) || !s.target.pixels()) {
        state.SkipWithError(s.target.error.c_str());
        return;
    }
    double parse_ms = 0, texture_ms = 0, render_ms = 0, total_ms = 0;
    std::uint64_t renders = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double parse_start = thread_ms();
        list.clear();
        list.parse(words.data(), words.size());
        parse_ms += thread_ms() - parse_start;

        // The texture work alone, as render() does it first: every texture is a cache hit.
        vkResetCommandBuffer(s.scratch, 0);
        VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        vkBeginCommandBuffer(s.scratch, &begin);
        const double textures = thread_ms();
        s.renderer.prepare_textures(s.scratch, list, params.stride);
        texture_ms += thread_ms() - textures;
        vkEndCommandBuffer(s.scratch);

        s.renderer.textures.end_frame();
        const double record = thread_ms();
        if (!s.target.render(s.renderer, list, params)) {
            state.SkipWithError(s.target.error.c_str());
            return;
        }
        render_ms += thread_ms() - record;
        if (!s.target.pixels()) {
            state.SkipWithError(s.target.error.c_str());
            return;
        }
        total_ms += ms_since(start);
        ++renders;
    }
    const double n = double(renders);
    state.counters["renders_per_s"] = 1000.0 * n / total_ms;
    state.counters["parse_ms"] = parse_ms / n;
    state.counters["texture_ms"] = texture_ms / n;
    // render() prepares the textures again before it records the pass.
    state.counters["recording_ms"] = (render_ms - texture_ms) / n;
    state.counters["cpu_ms"] = (parse_ms + render_ms) / n;
    state.counters["cpu_target_ms"] = 2.0;
    state.counters["strips"] = double(list.lists[list_opaque].size() + list.lists[list_translucent].size());
    state.counters["draws"] = double(s.renderer.strip_draws);
}

BENCHMARK(BM_Render10000Triangles)->Arg(20)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
