// Strips that share their state are drawn together, and only where that cannot change the
// picture: each row's pixels come from painting its strips one by one in the console's draw
// order (the opaque list as given, the translucent list by its smallest 1/w), and a busy scene
// drawn in batches must equal, byte for byte, the same scene drawn one strip at a time.

#include <algorithm>
#include <random>

#include "tests/render/vk/texels.h"
#include "tests/support/gtest/row_names.h"

namespace korvid::render::vk::test {
namespace {

using Polygon = TaBuilder::Polygon;

constexpr std::uint32_t always = 7;
// Two 8x8 textures, each of one ARGB1555 texel value, drawn with decal shading.
constexpr std::uint32_t texture_address[2] = {0x1000, 0x2000};
constexpr std::uint32_t texture_texel[2] = {0x83E0, 0xFC00};

enum class Look { flat, texture_0, texture_1 };

struct Quad {
    float x0, y0, x1, y1;
    Look look;
    std::uint32_t colour = 0xFF000000;  // flat quads
    bool translucent = false;
    float z = 1;
};

struct BatchCase {
    const char* name;
    std::vector<Quad> quads;
    std::uint32_t draws;  // draw commands for the strips
};

void PrintTo(const BatchCase& row, std::ostream* os) {
    *os << row.name;
}

Rgba quad_colour(const Quad& q) {
    switch (q.look) {
        case Look::texture_0:
            return rgba_1555(texture_texel[0]);
        case Look::texture_1:
            return rgba_1555(texture_texel[1]);
        default:
            return rgba_8888(q.colour);
    }
}

// The last quad over a pixel centre in the console's draw order; translucent quads replace
// what is under them (blend ONE, ZERO) and come after the opaque ones, by ascending 1/w. The
// rows keep translucent quads in front of the opaque ones, so depth decides nothing.
Rgba painted(const std::vector<Quad>& quads, std::uint32_t px, std::uint32_t py) {
    std::vector<const Quad*> order;
    for (const Quad& q : quads)
        if (!q.translucent) order.push_back(&q);
    std::vector<const Quad*> translucent;
    for (const Quad& q : quads)
        if (q.translucent) translucent.push_back(&q);
    std::stable_sort(translucent.begin(), translucent.end(),
                     [](const Quad* a, const Quad* b) { return a->z < b->z; });
    order.insert(order.end(), translucent.begin(), translucent.end());
    const float x = float(px) + 0.5f, y = float(py) + 0.5f;
    Rgba colour{0, 0, 0, 255};
    for (const Quad* q : order)
        if (x >= q->x0 && x < q->x1 && y >= q->y0 && y < q->y1) colour = quad_colour(*q);
    return colour;
}

void add_quad(TaBuilder& ta, const Quad& q) {
    Polygon p{.isp = isp_word(always)};
    if (q.translucent) {
        p.list = list_translucent;
        p.tsp = tsp_blend(1, 0);
    }
    if (q.look == Look::flat) {
        flat_quad(ta, p, q.x0, q.y0, q.x1, q.y1, q.z, q.colour);
        return;
    }
    const std::uint32_t t = q.look == Look::texture_0 ? 0 : 1;
    p.tcw = Tcw{.address = texture_address[t], .format = 0}.word();
    p.tsp |= tsp_for(8, 8);
    textured_quad(ta, p, q.x0, q.y0, q.x1, q.y1, 0, 0, 1, 1, q.z);
}

std::vector<std::uint32_t> scene_words(const std::vector<Quad>& quads) {
    TaBuilder ta;
    for (const Quad& q : quads)
        if (!q.translucent) add_quad(ta, q);
    ta.end_of_list();
    for (const Quad& q : quads)
        if (q.translucent) add_quad(ta, q);
    ta.end_of_list();
    return ta.words;
}

const Quad red_left{0, 0, 100, 100, Look::flat, 0xFFFF0000};
const Quad blue_left{0, 0, 100, 100, Look::flat, 0xFF0000FF};
const Quad blue_right{300, 0, 400, 100, Look::flat, 0xFF0000FF};

const BatchCase batch_cases[] = {
    {"strips of one state in a row are one draw and keep their order",
     {red_left, {0, 0, 100, 100, Look::flat, 0xFF00FF00}, blue_left},
     1},
    {"a strip over one of another state is drawn after it",
     {red_left, {0, 0, 100, 100, Look::texture_0}, blue_left},
     3},
    {"a strip away from the other state joins the first strip of its own",
     {red_left, {150, 0, 250, 100, Look::texture_0}, blue_right},
     2},
    {"a strip meeting the other state on one column of pixels is drawn after it",
     {red_left, {100, 0, 200, 100, Look::texture_0}, {199.5f, 0, 300, 100, Look::flat, 0xFF0000FF}},
     3},
    {"a strip over the whole view orders every strip after it",
     {red_left, {0, 0, 640, 480, Look::texture_1}, blue_right},
     3},
    {"strips of two textures take turns without meeting",
     {{0, 0, 50, 50, Look::texture_0},
      {100, 0, 150, 50, Look::texture_1},
      {200, 0, 250, 50, Look::texture_0},
      {300, 0, 350, 50, Look::texture_1},
      {400, 0, 450, 50, Look::texture_0}},
     2},
    {"translucent strips batch in their sorted order",
     {{0, 0, 100, 100, Look::flat, 0xFFFF0000, true, 0.3f},
      {0, 0, 100, 100, Look::texture_0, 0, true, 0.2f},
      {50, 50, 150, 150, Look::flat, 0xFF0000FF, true, 0.1f},
      {300, 300, 400, 400, Look::flat, 0xFF00FF00, true, 0.4f}},
     3},
    {"opaque and translucent strips of one look are not batched together",
     {red_left, {0, 0, 100, 100, Look::flat, 0xFF0000FF, true, 2.0f}},
     2},
};

class StripBatching : public VkTest, public ::testing::WithParamInterface<BatchCase> {
protected:
    void write_textures() {
        for (std::uint32_t t = 0; t < 2; ++t)
            for (std::uint32_t i = 0; i < 64; ++i)
                write_vram16(texture_address[t] + 2 * i, std::uint16_t(texture_texel[t]));
    }
};

TEST_P(StripBatching, DrawsTogetherOnlyWhatTheOrderCannotShow) {
    const BatchCase& c = GetParam();
    ASSERT_TRUE(start());
    write_textures();
    ASSERT_TRUE(render_words(scene_words(c.quads))) << target.error;
    for (std::uint32_t y = 0; y < 480; y += 5) {
        for (std::uint32_t x = 0; x < 640; x += 5) {
            ASSERT_EQ(pixel(x, y), painted(c.quads, x, y)) << "at " << x << ", " << y;
        }
    }
    // Every column around the strips' edges, where a batch that jumped the order would show.
    for (std::uint32_t x = 95; x < 205; ++x) ASSERT_EQ(pixel(x, 50), painted(c.quads, x, 50)) << x;
    EXPECT_EQ(renderer.strip_draws, c.draws);
    take_stderr();
}

INSTANTIATE_TEST_SUITE_P(Rows, StripBatching, testing::ValuesIn(batch_cases),
                         korvid::test::RowName());

// A busy scene of small and large strips in every list, two textures and untextured, equal and
// different depths, overlapping, partly off the view and shadowed by a modifier volume. Its second
// form gives every strip its own state (an outside clip beyond the view, which removes no
// pixel), so that each strip is a draw of its own.
std::vector<std::uint32_t> busy_scene(bool one_draw_per_strip) {
    std::mt19937 rng(11);
    auto uniform = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    auto pick = [&](std::uint32_t n) { return std::uint32_t(rng() % n); };
    TaBuilder ta;
    std::uint32_t own_clip = 0;
    const std::uint32_t lists[3] = {list_opaque, list_punch_through, list_translucent};
    for (std::uint32_t list : lists) {
        for (int s = 0; s < 120; ++s) {
            Polygon p{.list = list, .isp = isp_word(always)};
            p.modvol_affected = pick(2) != 0;
            p.textured = pick(3) != 0;
            const std::uint32_t t = pick(2);
            p.tcw = Tcw{.address = texture_address[t], .format = 0}.word();
            p.tsp = tsp_for(8, 8, tsp_shading(pick(2)) | tsp_fog(2)) |
                    (list == list_translucent ? tsp_blend(4, 5) | tsp_use_alpha : 0);
            if (one_draw_per_strip) {
                // Tile columns from 20 on lie right of the 640-pixel view: the clip is empty.
                ta.user_clip(20 + own_clip % 40, own_clip / 40 % 15, 63, 14);
                p.clip_mode = 3;
                ++own_clip;
            }
            ta.polygon(p);
            const bool large = pick(12) == 0;
            const float x = uniform(-50, 600), y = uniform(-50, 440);
            const float w = large ? uniform(200, 700) : uniform(4, 40);
            const float h = large ? uniform(200, 500) : uniform(4, 40);
            const float z = pick(3) == 0 ? 0.5f : uniform(0.1f, 2.0f);
            const std::uint32_t alpha = list == list_translucent ? 0x80000000u : 0xFF000000u;
            const std::uint32_t colour = alpha | (std::uint32_t(rng()) & 0xFFFFFF);
            const std::uint32_t count = 3 + pick(3);
            for (std::uint32_t v = 0; v < count; ++v) {
                TaBuilder::Vertex vertex{.x = x + (v & 1 ? w : 0) + uniform(-3, 3),
                                         .y = y + float(v / 2) * h / 2,
                                         .z = z,
                                         .u = float(v & 1),
                                         .v = float(v / 2) / 2,
                                         .base = colour,
                                         .end_of_strip = v + 1 == count};
                ta.vertex(vertex);
            }
        }
        ta.end_of_list();
        if (list == list_opaque) {
            ta.modvol_global(list_opaque_modvol, 1u << 29);
            ta.modvol_triangle({{100, 100, 4}, {500, 120, 4}, {300, 400, 4}});
            ta.modvol_triangle({{100, 100, 0.01f}, {300, 400, 0.01f}, {500, 120, 0.01f}}, true);
            ta.end_of_list();
        }
    }
    return ta.words;
}

class StripBatchingScene : public StripBatching {};

TEST_F(StripBatchingScene, BatchesGiveThePictureOfOneDrawPerStrip) {
    ASSERT_TRUE(start());
    write_textures();
    ASSERT_TRUE(render_words(busy_scene(false))) << target.error;
    const std::vector<std::uint8_t> batched(pixels, pixels + 640 * 480 * 4);
    const std::uint32_t batched_draws = renderer.strip_draws;
    ASSERT_TRUE(render_words(busy_scene(true))) << target.error;
    const std::uint32_t strips =
        std::uint32_t(list.lists[list_opaque].size() + list.lists[list_punch_through].size() +
                      list.lists[list_translucent].size());
    EXPECT_EQ(renderer.strip_draws, strips);
    EXPECT_LT(batched_draws, strips / 2);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < batched.size(); ++i) differing += batched[i] != pixels[i];
    EXPECT_EQ(differing, 0u);
    take_stderr();
}

}  // namespace
}  // namespace korvid::render::vk::test
