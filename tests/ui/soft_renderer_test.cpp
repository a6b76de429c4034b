// SoftRenderer: exact pixels of flat and textured triangles, blending, scissor, texture
// loading, and the compositing of an overlay onto a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "png/png.h"
#include "tests/support/files/scratch.h"
#include "ui/render/soft_renderer.h"

namespace lanterix::frontend {
namespace {

using ui::Vertex;

// Packs red into the lowest byte and alpha into the highest, the layout in which the tests compare
// every pixel; rgba(1, 2, 3, 4) is 0x04030201. Nothing is masked, so an argument above 255 would
// spill into the next channel.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// The blend rule worked out independently of the renderer.
uint32_t over(uint32_t d, uint32_t s) {
    // The source counts as premultiplied: its channels are added as they are, and only the
    // destination is scaled by 255 - alpha, rounded to nearest. Destination 255 under source 25
    // with alpha 128 gives (255 * 127 + 127) / 255 = 127, plus 25 = 152.
    uint32_t a = s >> 24;
    if (a == 255) return s;
    // Both early returns agree with the loop below: at alpha 0 the destination term comes back as
    // d, and at alpha 255 it becomes 0.
    if (s == 0) return d;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t v = (((d >> shift) & 0xff) * (255 - a) + 127) / 255 + ((s >> shift) & 0xff);
        // A colour channel may exceed its alpha, so the sum can pass 255: green 255 under rgba(10,
        // 200, 30, 40) gives 215 + 200 = 415. Unclamped, the carry would be mixed into the next
        // channel.
        out |= std::min(v, 255u) << shift;
    }
    return out;
}

// Unpacks the colour in the byte order used by rgba(). The texture coordinates only matter when
// the geometry is drawn with a texture.
Vertex vertex(float x, float y, uint32_t c, float u = 0, float v = 0) {
    return Vertex{x, y, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24), u, v};
}

// Draws a rectangle as two triangles sharing the diagonal from its top-left to bottom-right.
void draw_quad(SoftRenderer& r, float x0, float y0, float x1, float y1, uint32_t colour,
               ui::TextureHandle texture = 0, bool reverse_winding = false, float u0 = 0,
               float u1 = 1) {
    // Corners run clockwise on screen from the top left, with v = 0 at the top and 1 at the
    // bottom. Equal u0 and u1 hold u constant over the whole quad.
    Vertex v[4] = {vertex(x0, y0, colour, u0, 0), vertex(x1, y0, colour, u1, 0),
                   vertex(x1, y1, colour, u1, 1), vertex(x0, y1, colour, u0, 1)};
    // Both index lists split the quad along corners 0 and 2; only the direction of travel around
    // each triangle differs.
    std::vector<int> indices =
        reverse_winding ? std::vector<int>{0, 2, 1, 0, 3, 2} : std::vector<int>{0, 1, 2, 0, 2, 3};
    // The handle is released before v and indices go out of scope, so the geometry never outlives
    // the arrays it was built from.
    ui::GeometryHandle g = r.compile_geometry(v, 4, indices.data(), indices.size());
    r.render_geometry(g, {0, 0}, texture);
    r.release_geometry(g);
}

// Rows are stored top to bottom without padding. There is no bounds check, so x and y must lie
// inside the current target.
uint32_t at(const SoftRenderer& r, uint32_t x, uint32_t y) {
    return r.pixels()[y * r.width() + x];
}

// Every pixel inside [x0, x1) x [y0, y1) has `inside`, every other pixel `outside`.
void expect_rect(const SoftRenderer& r, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                 uint32_t inside, uint32_t outside) {
    for (uint32_t y = 0; y < r.height(); ++y) {
        for (uint32_t x = 0; x < r.width(); ++x) {
            bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            // ASSERT_EQ leaves only this helper, at the first wrong pixel; the calling test
            // carries on after it.
            ASSERT_EQ(at(r, x, y), in ? inside : outside) << "pixel " << x << "," << y;
        }
    }
}

TEST(SoftRenderer, ResizeClearsToTransparent) {
    SoftRenderer r;
    r.resize(4, 3);
    draw_quad(r, 0, 0, 4, 3, rgba(10, 20, 30, 255));
    // The new size differs in both directions, 10 pixels instead of 12, and the old content was
    // opaque, so leftovers of either kind would show.
    r.resize(5, 2);
    ASSERT_EQ(r.pixels().size(), 10u);
    for (uint32_t p : r.pixels()) EXPECT_EQ(p, 0u);
}

struct QuadCase {
    const char* name;
    float x0, y0, x1, y1;
    uint32_t px0, py0, px1, py1;  // covered pixels, end exclusive
};

// Found by GoogleTest through argument lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const QuadCase& row, std::ostream* os) {
    *os << row.name;
}

class FlatQuad : public ::testing::TestWithParam<QuadCase> {};

// Opaque quads take the span path; translucent ones blend each covered pixel exactly once,
// also along the shared diagonal and on half-pixel edges.
TEST_P(FlatQuad, CoversPixelCentresHalfOpen) {
    const QuadCase& c = GetParam();
    // The translucent colour exposes double blending: blue 255 becomes 127 + 25 = 152 after one
    // pass but 76 + 25 = 101 after two.
    for (uint32_t colour : {rgba(200, 100, 50, 255), rgba(100, 50, 25, 128)}) {
        SoftRenderer r;
        r.resize(12, 10);
        draw_quad(r, 0, 0, 12, 10, rgba(0, 0, 255, 255));
        draw_quad(r, c.x0, c.y0, c.x1, c.y1, colour);
        expect_rect(r, c.px0, c.py0, c.px1, c.py1, over(rgba(0, 0, 255, 255), colour),
                    rgba(0, 0, 255, 255));
    }
}

// A pixel is covered when its centre lies in [x0, x1) and [y0, y1). For x from 1.5 to 5.5, the
// centre 1.5 of pixel 1 is in and the centre 5.5 of pixel 5 is out, leaving pixels 1 to 4. Case
// names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    SpanPath, FlatQuad,
    ::testing::Values(QuadCase{"whole_pixels", 2, 1, 6, 4, 2, 1, 6, 4},
                      QuadCase{"half_pixel_edges", 1.5f, 0.5f, 5.5f, 3.5f, 1, 0, 5, 3},
                      QuadCase{"beyond_the_target", -3, -2, 20, 30, 0, 0, 12, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// The two triangles of a textured quad meet on its diagonal; a pixel centre on that line must
// be drawn by one of them only, or a translucent image shows a darker diagonal.
// Large translucent areas take a faster route; its results are those of the rule.
TEST(SoftRenderer, LargeTranslucentAreasBlendByTheSameRule) {
    // One texel per target column gives the blend 256 different destination colours: red rises,
    // green falls, and blue wraps modulo 256, so i = 37 yields 259 - 256 = 3.
    std::vector<uint8_t> ramp(256 * 4);
    for (uint32_t i = 0; i < 256; ++i) {
        ramp[i * 4 + 0] = uint8_t(i);
        ramp[i * 4 + 1] = uint8_t(255 - i);
        ramp[i * 4 + 2] = uint8_t(i * 7);
        ramp[i * 4 + 3] = 255;
    }
    // The alphas include the extremes 1 and 254, and some colours have channels larger than their
    // alpha, so the clamp to 255 is exercised too.
    for (uint32_t colour : {rgba(10, 200, 30, 40), rgba(128, 0, 128, 128), rgba(250, 250, 250, 254),
                            rgba(255, 255, 255, 1), rgba(200, 100, 50, 100)}) {
        SoftRenderer r;
        r.resize(256, 40);
        ui::TextureHandle t = r.generate_texture(ramp.data(), {256, 1});
        draw_quad(r, 0, 0, 256, 40, rgba(255, 255, 255, 255), t);
        // This must be a copy taken before the second quad, since that draw overwrites the same
        // pixels.
        std::vector<uint32_t> background = r.pixels();
        draw_quad(r, 0, 0, 256, 40, colour);
        for (size_t i = 0; i < background.size(); ++i) {
            ASSERT_EQ(r.pixels()[i], over(background[i], colour)) << "pixel " << i;
        }
        r.release_texture(t);
    }
}

TEST(SoftRenderer, TexturedQuadDrawsItsDiagonalOnce) {
    uint8_t texel[4] = {60, 40, 20, 128};  // premultiplied
    // Either winding must give the same picture. Blending twice on the diagonal would turn green
    // 100 into 90 and then 85.
    for (bool reverse : {false, true}) {
        SoftRenderer r;
        r.resize(10, 10);
        draw_quad(r, 0, 0, 10, 10, rgba(0, 100, 0, 255));
        ui::TextureHandle t = r.generate_texture(texel, {1, 1});
        // Corners on pixel centres: the diagonal runs through the centres (i, i).
        draw_quad(r, 0.5f, 0.5f, 8.5f, 8.5f, rgba(255, 255, 255, 255), t, reverse);
        // The quad ends on the centre 8.5 of pixel 8, which the half-open rule leaves out, so only
        // pixels 0 to 7 change.
        expect_rect(r, 0, 0, 8, 8, over(rgba(0, 100, 0, 255), rgba(60, 40, 20, 128)),
                    rgba(0, 100, 0, 255));
        r.release_texture(t);
    }
}

TEST(SoftRenderer, TextureSamplesTheNearestTexelClampedAtTheEdges) {
    const uint8_t texels[16] = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
    SoftRenderer r;
    r.resize(8, 2);
    ui::TextureHandle t = r.generate_texture(texels, {4, 1});
    draw_quad(r, 0, 0, 8, 1, rgba(255, 255, 255, 255), t);
    // Each texel spans two pixels. The centre of pixel 3 has u = 3.5 / 8 = 0.4375, which times 4
    // is 1.75: texel 1, red 20.
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(at(r, x, 0), rgba(10 * (x / 2 + 1), 0, 0, 255)) << x;
    // u = 1.0 everywhere samples the last column; u = -0.2 the first.
    draw_quad(r, 0, 1, 4, 2, rgba(255, 255, 255, 255), t, false, 1.0f, 1.0f);
    draw_quad(r, 4, 1, 8, 2, rgba(255, 255, 255, 255), t, false, -0.2f, -0.2f);
    EXPECT_EQ(at(r, 1, 1), rgba(40, 0, 0, 255));
    EXPECT_EQ(at(r, 6, 1), rgba(10, 0, 0, 255));
    r.release_texture(t);
}

TEST(SoftRenderer, TextureIsModulatedByTheVertexColourWithRounding) {
    const uint8_t texel[4] = {200, 100, 50, 255};
    SoftRenderer r;
    r.resize(2, 2);
    ui::TextureHandle t = r.generate_texture(texel, {1, 1});
    draw_quad(r, 0, 0, 2, 2, rgba(128, 128, 128, 255), t);
    // Each channel is texel times vertex colour over 255, rounded to nearest: 200, 100 and 50
    // become 100, 50 and 25, while alpha stays 255.
    EXPECT_EQ(at(r, 0, 0),
              rgba((200 * 128 + 127) / 255, (100 * 128 + 127) / 255, (50 * 128 + 127) / 255, 255));
    r.release_texture(t);
}

TEST(SoftRenderer, VertexColoursAreInterpolated) {
    SoftRenderer r;
    r.resize(4, 1);
    Vertex v[3] = {vertex(0, 0, rgba(0, 0, 0, 255)), vertex(4, 0, rgba(255, 0, 0, 255)),
                   vertex(0, 4, rgba(0, 0, 0, 255))};
    int idx[3] = {0, 1, 2};
    ui::GeometryHandle g = r.compile_geometry(v, 3, idx, 3);
    r.render_geometry(g, {0, 0}, 0);
    r.release_geometry(g);
    // At centre (x + 0.5, 0.5) the weight of the red vertex is (x + 0.5) / 4.
    for (uint32_t x = 0; x < 3; ++x) {
        // For x = 0 the weight is 0.125, so red is 31.875 and rounds to 32; the next two are 96
        // and 159. Pixel 3 is left out because its centre (3.5, 0.5) lies exactly on the slanted
        // edge.
        uint32_t red = uint32_t(255 * ((float(x) + 0.5f) / 4) + 0.5f);
        EXPECT_EQ(at(r, x, 0), rgba(red, 0, 0, 255)) << x;
    }
}

TEST(SoftRenderer, AllZeroColourLeavesTheTargetAlone) {
    const uint8_t texel[4] = {255, 255, 255, 255};
    SoftRenderer r;
    r.resize(4, 4);
    // A small non-zero background reveals both an overwrite with zero and any rounding drift from
    // blending.
    draw_quad(r, 0, 0, 4, 4, rgba(1, 2, 3, 4));
    ui::TextureHandle t = r.generate_texture(texel, {1, 1});
    draw_quad(r, 0, 0, 4, 4, 0);
    draw_quad(r, 0, 0, 4, 4, 0, t);
    for (uint32_t p : r.pixels()) EXPECT_EQ(p, rgba(1, 2, 3, 4));
    r.release_texture(t);
}

TEST(SoftRenderer, ScissorLimitsDrawingToTheTarget) {
    SoftRenderer r;
    r.resize(60, 60);
    r.enable_scissor_region(true);
    r.set_scissor_region({-10, -10, 50, 50});
    draw_quad(r, -20, -20, 80, 80, rgba(9, 9, 9, 255));
    expect_rect(r, 0, 0, 50, 50, rgba(9, 9, 9, 255), 0);
    // The four values are left, top, right and bottom with exclusive ends, not a position and
    // size: 5 by 2 pixels are expected below.
    r.set_scissor_region({10, 20, 15, 22});
    const uint8_t texel[4] = {7, 7, 7, 255};
    ui::TextureHandle t = r.generate_texture(texel, {1, 1});
    // Clears the earlier drawing, while the scissor region and its enabled state must survive the
    // resize for the next expectation to hold.
    r.resize(60, 60);
    draw_quad(r, 0, 0, 60, 60, rgba(255, 255, 255, 255), t);
    expect_rect(r, 10, 20, 15, 22, rgba(7, 7, 7, 255), 0);
    r.enable_scissor_region(false);
    draw_quad(r, 0, 0, 60, 60, rgba(9, 9, 9, 255));
    expect_rect(r, 0, 0, 60, 60, rgba(9, 9, 9, 255), 0);
    r.release_texture(t);
}

TEST(SoftRenderer, DegenerateOrIncompleteGeometryDrawsNothing) {
    SoftRenderer r;
    r.resize(4, 4);
    Vertex v[4] = {vertex(0, 0, rgba(5, 5, 5, 255)), vertex(4, 0, rgba(5, 5, 5, 255)),
                   vertex(8, 0, rgba(5, 5, 5, 255)), vertex(0, 4, rgba(5, 5, 5, 255))};
    int line[3] = {0, 1, 2};           // three points on one line
    int partial[5] = {0, 1, 3, 0, 1};  // one triangle and a trailing pair
    // The second row passes only two indices of partial, too few for even one triangle.
    for (auto [indices, count] : {std::pair<int*, size_t>{line, 3}, {partial, 2}}) {
        ui::GeometryHandle g = r.compile_geometry(v, 4, indices, count);
        r.render_geometry(g, {0, 0}, 0);
        r.release_geometry(g);
    }
    for (uint32_t p : r.pixels()) EXPECT_EQ(p, 0u);
    // With five indices the first triangle is drawn and the leftover pair is ignored.
    ui::GeometryHandle g = r.compile_geometry(v, 4, partial, 5);
    r.render_geometry(g, {0, 0}, 0);
    r.release_geometry(g);
    EXPECT_EQ(at(r, 0, 0), rgba(5, 5, 5, 255));
    // Rendering handle 0 must simply return; no pixel is checked after it.
    r.render_geometry(0, {0, 0}, 0);
}

// A corner far beyond any target still bounds the edges that cross it; a corner at infinity or
// NaN draws nothing, with or without a texture.
TEST(SoftRenderer, CornersFarAwayOrNotFinite) {
    const uint8_t texel[4] = {255, 255, 255, 255};
    struct Row {
        const char* name;
        float far_x, far_y;
        bool covers;
    } rows[] = {{"far right", 1e30f, 0, true},
                {"infinite", INFINITY, 0, false},
                {"not a number", NAN, 0, false},
                {"not a number down", 0, NAN, false}};
    for (const Row& row : rows) {
        for (bool textured : {false, true}) {
            SoftRenderer r;
            r.resize(8, 4);
            // Handle 0 selects untextured drawing. The white texel leaves the vertex colour
            // unchanged, so both variants share one expected value.
            ui::TextureHandle t = textured ? r.generate_texture(texel, {1, 1}) : 0;
            Vertex v[3] = {vertex(0, 0, rgba(9, 9, 9, 255)),
                           vertex(row.far_x, row.far_y, rgba(9, 9, 9, 255)),
                           vertex(0, 4, rgba(9, 9, 9, 255))};
            int idx[3] = {0, 1, 2};
            ui::GeometryHandle g = r.compile_geometry(v, 3, idx, 3);
            r.render_geometry(g, {0, 0}, t);
            r.release_geometry(g);
            // The edge to (1e30, 0) crosses every row far to the right of the target.
            for (uint32_t p : r.pixels())
                ASSERT_EQ(p, row.covers ? rgba(9, 9, 9, 255) : 0u) << row.name << " " << textured;
            if (t) r.release_texture(t);
        }
    }
}

TEST(SoftRenderer, LoadTexturePremultipliesWithRounding) {
    korvid::test::ScratchDir dir;
    // The PNG holds straight alpha. Blue 1 at alpha 128 shows the rounding: (128 + 127) / 255 = 1,
    // where truncation would give 0. The second pixel has alpha 0, so its colour must vanish
    // completely.
    const uint32_t pixels[2] = {rgba(255, 128, 1, 128), rgba(10, 20, 30, 0)};
    std::vector<uint8_t> png = png_encode_rgba(pixels, 2, 1);
    korvid::test::write_bytes(dir.path() / "a.png", png);
    korvid::test::write_bytes(dir.path() / "b.png", {'n', 'o', 't', ' ', 'p', 'n', 'g'});
    SoftRenderer r;
    ui::Vector2i size{-1, -1};
    ui::TextureHandle t = r.load_texture(size, dir.file("a.png"));
    // Zero is the failure result; the checks below need a real texture, so the test stops here
    // without one.
    ASSERT_NE(t, 0u);
    EXPECT_EQ(size.x, 2);
    EXPECT_EQ(size.y, 1);
    r.resize(2, 1);
    draw_quad(r, 0, 0, 2, 1, rgba(255, 255, 255, 255), t);
    EXPECT_EQ(at(r, 0, 0),
              rgba((255 * 128 + 127) / 255, (128 * 128 + 127) / 255, (1 * 128 + 127) / 255, 128));
    EXPECT_EQ(at(r, 1, 0), 0u);
    r.release_texture(t);
    // Reset to a value no image can have, to show that a failed load leaves the size untouched.
    size = {-1, -1};
    EXPECT_EQ(r.load_texture(size, dir.file("missing.png")), 0u);
    EXPECT_EQ(r.load_texture(size, dir.file("b.png")), 0u);
    EXPECT_EQ(size.x, -1);
}

struct CompositeCase {
    const char* name;
    uint32_t frame_width, frame_height, x, y;
    uint32_t columns, rows;  // expected covered area
};

void PrintTo(const CompositeCase& row, std::ostream* os) {
    *os << row.name;
}

class Composite : public ::testing::TestWithParam<CompositeCase> {};

TEST_P(Composite, BlendsTheVisiblePartOnly) {
    const CompositeCase& c = GetParam();
    std::vector<uint32_t> frame(size_t(c.frame_width) * c.frame_height, rgba(100, 100, 100, 255));
    // The width of 100 is even, so odd and even indices form vertical stripes: opaque in even
    // columns, translucent in odd ones.
    std::vector<uint32_t> overlay(100 * 20);
    for (size_t i = 0; i < overlay.size(); ++i)
        overlay[i] = i % 2 ? rgba(50, 0, 0, 128) : rgba(1, 2, 3, 255);
    composite_overlay(frame.data(), c.frame_width, c.frame_height, overlay.data(), 100, 20, c.x,
                      c.y);
    for (uint32_t y = 0; y < c.frame_height; ++y) {
        for (uint32_t x = 0; x < c.frame_width; ++x) {
            uint32_t got = frame[size_t(y) * c.frame_width + x];
            bool covered = x >= c.x && x < c.x + c.columns && y >= c.y && y < c.y + c.rows;
            uint32_t want = rgba(100, 100, 100, 255);
            if (covered) {
                // The unsigned subtractions cannot wrap, because covered already implies x >= c.x
                // and y >= c.y. The overlay keeps its full row length of 100 even when it is cut.
                uint32_t o = overlay[size_t(y - c.y) * 100 + (x - c.x)];
                // The frame must stay opaque. A translucent overlay pixel gives rgba(100, 50, 50,
                // 255): red is 50 left from the frame plus 50.
                want = (o >> 24) == 255 ? o : (over(rgba(100, 100, 100, 255), o) | 0xff000000u);
            }
            ASSERT_EQ(got, want) << x << "," << y;
        }
    }
}

// The overlay is 100 by 20. At x = 600 in a frame 640 wide, 40 columns remain; at y = 25 of 30, 5
// rows remain. An x equal to the frame width must leave every pixel unchanged.
INSTANTIATE_TEST_SUITE_P(
    Overlay, Composite,
    ::testing::Values(CompositeCase{"inside", 640, 30, 10, 5, 100, 20},
                      CompositeCase{"cut_at_the_right", 640, 30, 600, 0, 40, 20},
                      CompositeCase{"cut_at_the_bottom", 200, 30, 0, 25, 100, 5},
                      CompositeCase{"past_the_frame", 200, 30, 200, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lanterix::frontend
