// SoftRenderer against a plain reading of its rules, pixel for pixel: random triangles and
// rectangles (flat, shaded, textured, translucent, both windings, degenerate), scissors and
// translations, drawn over random backgrounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui/reference_blend.h"
#include "ui/render/soft_renderer.h"

namespace lanterix::frontend {
namespace {

using test::channel;
using test::over;

using ui::Vertex;

// Draws the same random geometry with SoftRenderer and with a slow per-pixel model of its rules,
// and requires identical pixels. Scene makes the random input, Renderers feeds each draw to both
// sides and compares the whole target, and Reference holds the model. The background is drawn by
// the renderer and copied to the model, and both images then carry on from draw to draw, so an
// early difference would persist; the tests stop at the first one. The model repeats the
// renderer's float arithmetic, so regrouping an expression can change which pixels match.
struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// The nearest texel, clamped at the edges; NaN counts as the first.
int32_t texel(float coordinate, int32_t size) {
    float scaled = coordinate * float(size);
    // Written as a negated comparison so that NaN, for which >= is false, also takes this path.
    if (!(scaled >= 0)) return 0;
    // Clamped as a double before the cast, because a huge or infinite value does not fit int32_t.
    // With size 6, a coordinate of 0.5 gives texel 3, and 1.0 gives 6, clamped to 5.
    return int32_t(std::min<double>(std::trunc(scaled), size - 1));
}

// A pixel centre on an edge belongs to the triangle when the edge is a left edge (the inside
// lies to its right) or a top edge (horizontal, the inside below), as the renderer decides.
bool owns_edge(float xa, float ya, float xb, float yb, float sign) {
    // With y downwards and corners (0,0), (4,0), (0,4) the area is positive. The edge from (0,4)
    // up to (0,0) has ya - yb = 4 and is owned as a left edge; the slanted edge from (4,0) to
    // (0,4) has -4 and is not. The sign makes the other winding give the same answer.
    if (ya != yb) return sign * (ya - yb) > 0;
    // For the same triangle the edge from (0,0) to (4,0) has xb - xa = 4, so it is owned as a top
    // edge.
    return sign * (xb - xa) > 0;
}

// The renderer's rules written out one pixel at a time.
struct Reference {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool scissor_enabled = false;
    // Left, top, right, bottom, with right and bottom exclusive. It is ignored until
    // scissor_enabled is set.
    int32_t scissor[4] = {0, 0, 0, 0};

    void draw(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
              ui::Vector2f translation, const Image* texture) {
        if (pixels.empty()) return;
        // One or two indices left over at the end are dropped: seven indices draw two triangles.
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            bool valid = true;
            // An index out of range drops its own triangle, and those after it are still drawn.
            // The negative test comes first because the cast to size_t would turn a negative index
            // into a huge one.
            for (size_t k = 0; k < 3; ++k)
                valid = valid && indices[i + k] >= 0 && size_t(indices[i + k]) < vertices.size();
            if (!valid) continue;
            triangle(vertices[size_t(indices[i])], vertices[size_t(indices[i + 1])],
                     vertices[size_t(indices[i + 2])], translation, texture);
        }
    }

    void triangle(const Vertex& v0, const Vertex& v1, const Vertex& v2, ui::Vector2f t,
                  const Image* texture) {
        // The translation is added before anything else, so all later rounding happens on the
        // translated positions.
        const float xs[3] = {v0.x + t.x, v1.x + t.x, v2.x + t.x};
        const float ys[3] = {v0.y + t.y, v1.y + t.y, v2.y + t.y};
        // Twice the signed area, positive when the corners run clockwise on a screen with y
        // downwards. (0,0), (4,0), (0,4) gives 4 * 4 - 0 * 0 = 16.
        float area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]);
        // This has to come before the casts below, since an infinite or NaN corner makes the area
        // non-finite and cannot be converted to an integer. It also keeps the later division by
        // area away from zero.
        if (!std::isfinite(area) || std::fabs(area) < 1e-6f) return;
        // The box is half-open: x from 1.2 to 3.5 becomes 1 to 4, covering pixels 1, 2 and 3. 64
        // bits leave room for corners far off the target.
        int64_t x0 = int64_t(std::floor(std::min({xs[0], xs[1], xs[2]})));
        int64_t x1 = int64_t(std::ceil(std::max({xs[0], xs[1], xs[2]})));
        int64_t y0 = int64_t(std::floor(std::min({ys[0], ys[1], ys[2]})));
        int64_t y1 = int64_t(std::ceil(std::max({ys[0], ys[1], ys[2]})));
        int64_t cx0 = 0, cy0 = 0, cx1 = width, cy1 = height;
        if (scissor_enabled) {
            // Scissor edges may lie off the target, so they are cut to it first; put relies on
            // that. A region whose right is not beyond its left leaves an empty box and draws
            // nothing.
            cx0 = std::max<int64_t>(0, scissor[0]);
            cy0 = std::max<int64_t>(0, scissor[1]);
            cx1 = std::min<int64_t>(width, scissor[2]);
            cy1 = std::min<int64_t>(height, scissor[3]);
        }
        x0 = std::max(x0, cx0), y0 = std::max(y0, cy0);
        x1 = std::min(x1, cx1), y1 = std::min(y1, cy1);
        if (x0 >= x1 || y0 >= y1) return;

        const Vertex* v[3] = {&v0, &v1, &v2};
        auto colour_of = [](const Vertex& c) {
            return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
        };
        const uint32_t flat_colour = colour_of(v0);
        const bool flat = colour_of(v1) == flat_colour && colour_of(v2) == flat_colour;
        // A texture without texels counts as none. Doing this before the flat test sends a flat
        // triangle with such a texture down the span path.
        if (texture && (texture->width <= 0 || texture->height <= 0)) texture = nullptr;
        // A zero colour leaves every pixel as it was, with or without a texture, because
        // modulating zero gives zero and over returns d for it.
        if (flat && flat_colour == 0) return;

        // Flat, untextured triangles are filled by row spans between edge crossings instead of
        // edge functions. The two ways can round differently at an edge, so the choice of path is
        // itself one of the rules.
        if (flat && !texture) {
            for (int64_t y = y0; y < y1; ++y) {
                float yc = float(y) + 0.5f;
                // Starting from opposite infinities leaves left > right in a row that no edge
                // crosses.
                float left = INFINITY, right = -INFINITY;
                for (int i = 0; i < 3; ++i) {
                    int j = (i + 1) % 3;
                    // Each edge covers its upper end but not its lower one, so a corner exactly at
                    // yc is not counted for both edges passing through it. A horizontal edge
                    // matches neither test, which keeps the division below from being by zero.
                    if ((ys[i] <= yc && yc < ys[j]) || (ys[j] <= yc && yc < ys[i])) {
                        float x = xs[i] + (yc - ys[i]) * (xs[j] - xs[i]) / (ys[j] - ys[i]);
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
                if (left > right) continue;
                // Takes the pixels whose centres lie in [left, right). From 2.5 to 5.5 gives
                // pixels 2, 3 and 4: centre 2.5 is in, centre 5.5 is out. Triangles that compute
                // the same crossing on a shared edge therefore neither overlap nor leave a gap.
                int64_t from = std::max<int64_t>(x0, int64_t(std::ceil(left - 0.5f)));
                int64_t to = std::min<int64_t>(x1, int64_t(std::ceil(right - 0.5f)));
                for (int64_t x = from; x < to; ++x) put(x, y, flat_colour);
            }
            return;
        }

        const float sign = area > 0 ? 1.0f : -1.0f;
        // Entry i describes the edge opposite corner i, the same numbering as e[] below.
        const bool owns[3] = {owns_edge(xs[1], ys[1], xs[2], ys[2], sign),
                              owns_edge(xs[2], ys[2], xs[0], ys[0], sign),
                              owns_edge(xs[0], ys[0], xs[1], ys[1], sign)};
        const float inv = 1.0f / area;
        for (int64_t y = y0; y < y1; ++y) {
            for (int64_t x = x0; x < x1; ++x) {
                float px = float(x) + 0.5f, py = float(y) + 0.5f;
                // Each value is twice the area of the triangle made by the pixel centre and one
                // edge. For corners (0,0), (4,0), (0,4) and pixel (1,0), centre (1.5, 0.5), they
                // are 8, 6 and 2, which add up to the area 16.
                float e[3] = {(xs[1] - px) * (ys[2] - py) - (xs[2] - px) * (ys[1] - py),
                              (xs[2] - px) * (ys[0] - py) - (xs[0] - px) * (ys[2] - py),
                              (xs[0] - px) * (ys[1] - py) - (xs[1] - px) * (ys[0] - py)};
                bool inside = true;
                for (int i = 0; i < 3; ++i) {
                    float s = e[i] * sign;
                    // A centre exactly on an edge counts only if this triangle owns that edge, so
                    // two triangles sharing it do not both blend the pixel.
                    inside = inside && (s > 0 || (s == 0 && owns[i]));
                }
                if (!inside) continue;
                // inv carries the sign of the area, so the weights come out positive inside for
                // either winding: 8, 6 and 2 of 16 give 0.5, 0.375 and 0.125. The third is the
                // remainder, not e[2] * inv, which may round differently.
                float w0 = e[0] * inv, w1 = e[1] * inv, w2 = 1.0f - w0 - w1;
                uint32_t c[4];
                for (int k = 0; k < 4; ++k) {
                    uint8_t Vertex::*field[4] = {&Vertex::r, &Vertex::g, &Vertex::b, &Vertex::a};
                    // A flat colour is taken as it is, since interpolating equal bytes could still
                    // lose a step to rounding. Otherwise the half added before truncation rounds
                    // to nearest: 200, 100 and 40 with weights 0.5, 0.375 and 0.125 give 142.5,
                    // then 143.
                    c[k] = flat ? uint32_t(v0.*field[k])
                                : uint32_t(v[0]->*field[k] * w0 + v[1]->*field[k] * w1 +
                                           v[2]->*field[k] * w2 + 0.5f);
                }
                if (texture) {
                    float u = v0.u * w0 + v1.u * w1 + v2.u * w2;
                    float vv = v0.v * w0 + v1.v * w1 + v2.v * w2;
                    uint32_t tx =
                        texture
                            ->pixels[size_t(texel(vv, texture->height)) * size_t(texture->width) +
                                     size_t(texel(u, texture->width))];
                    // The rounded modulation of the reference blend, alpha included: 128 by 128 is
                    // (16384 + 127) / 255 = 64.
                    for (int k = 0; k < 4; ++k) c[k] = (channel(tx, k) * c[k] + 127) / 255;
                }
                uint32_t s = 0;
                // Limited before packing, so a channel that rounds above 255 cannot carry into the
                // next one.
                for (int k = 0; k < 4; ++k) s |= std::min(c[k], 255u) << (8 * k);
                put(x, y, s);
            }
        }
    }

    // Does no bounds check: callers pass positions already cut to the target.
    void put(int64_t x, int64_t y, uint32_t s) {
        uint32_t& d = pixels[size_t(y) * width + size_t(x)];
        d = over(d, s);
    }
};

// Random pieces of scenes: coordinates, colours, vertices and textures.
class Scene {
public:
    // A fixed seed repeats the run. The engine's numbers are set by the C++ standard but
    // uniform_real_distribution's are not, so a scene number is comparable only between builds
    // with the same standard library.
    explicit Scene(uint32_t seed) : random_(seed) {}

    // Gives 0 to n - 1; n must not be 0, as it is the divisor.
    uint32_t below(uint32_t n) { return uint32_t(random_() % n); }
    bool chance(uint32_t percent) { return below(100) < percent; }
    float between(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random_);
    }

    // Coordinates on whole pixels, on pixel centres, or anywhere.
    float coordinate(float lo, float hi) {
        float c = between(lo, hi);
        // Random floats would hardly ever hit a tie, so a third are put on pixel borders and a
        // third on pixel centres, where edge ownership decides.
        switch (below(3)) {
            case 0:
                return std::round(c);
            case 1:
                return std::floor(c) + 0.5f;
            default:
                return c;
        }
    }

    uint32_t colour() {
        switch (below(6)) {
            case 0:
                return 0;
            case 1:
                return 0xff000000u | (random_() & 0xffffffu);
            case 2: {
                // Premultiplied, as the interface library gives it.
                uint32_t a = below(256), out = a << 24;
                // Rounding keeps each channel at or below alpha: 255 with alpha 128 gives 128.
                for (int c = 0; c < 3; ++c) out |= (below(256) * a + 127) / 255 << (8 * c);
                return out;
            }
            case 3:
                return 0xffffffffu;
            default:
                // Two cases in six land here. Channels may exceed alpha, which makes the blend's
                // sum pass 255 and tests its limit.
                return uint32_t(random_());
        }
    }

    Vertex vertex(float x, float y, uint32_t c, float u, float v) {
        return Vertex{x, y, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24), u, v};
    }

    Image texture() {
        Image t;
        // Mostly 1 to 6 texels a side, so that clamping at the borders is common; never empty.
        t.width = int32_t(1 + below(chance(30) ? 40 : 6));
        t.height = int32_t(1 + below(chance(30) ? 40 : 6));
        t.pixels.resize(size_t(t.width) * size_t(t.height));
        const bool grey = chance(50);
        for (uint32_t& p : t.pixels) {
            // Extra zeros and 255s bring up the fully clear and fully covered texels often. A grey
            // texel repeats k in all four bytes, as glyph coverage does: 128 becomes 0x80808080.
            uint32_t k = chance(30) ? 0 : chance(20) ? 255 : below(256);
            p = grey ? k * 0x01010101u : uint32_t(random_());
        }
        return t;
    }

private:
    std::mt19937 random_;
};

std::string describe(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                     ui::Vector2f t, const Image* texture) {
    std::ostringstream out;
    out << "translation " << t.x << "," << t.y;
    if (texture) out << ", texture " << texture->width << "x" << texture->height;
    out << "\n";
    for (const Vertex& v : vertices) {
        // Cast to int because a uint8_t would be printed as a character.
        out << "  (" << v.x << ", " << v.y << ") rgba " << int(v.r) << " " << int(v.g) << " "
            << int(v.b) << " " << int(v.a) << " uv " << v.u << " " << v.v << "\n";
    }
    out << "  indices";
    for (int i : indices) out << " " << i;
    return out.str();
}

// The renderer and the reference side by side over one random background.
class Renderers {
public:
    Renderers(Scene& scene, uint32_t width, uint32_t height) : scene_(scene) {
        renderer_.resize(width, height);
        reference_.width = width;
        reference_.height = height;
        reference_.pixels.assign(size_t(width) * height, 0);
        // A background of random pixels, drawn as one-pixel squares.
        std::vector<uint8_t> bytes(size_t(width) * height * 4);
        for (uint8_t& b : bytes) b = uint8_t(scene_.below(256));
        ui::TextureHandle t = renderer_.generate_texture(bytes.data(), {int(width), int(height)});
        // Texture coordinates from 0 to 1 over the full size put one texel on each pixel: in a
        // width of 40, pixel 3 samples at 3.5 / 40 and gets texel 3.
        std::vector<Vertex> quad{scene_.vertex(0, 0, 0xffffffffu, 0, 0),
                                 scene_.vertex(float(width), 0, 0xffffffffu, 1, 0),
                                 scene_.vertex(float(width), float(height), 0xffffffffu, 1, 1),
                                 scene_.vertex(0, float(height), 0xffffffffu, 0, 1)};
        draw_with(quad, {0, 1, 2, 0, 2, 3}, {0, 0}, t);
        renderer_.release_texture(t);
        // Both sides start from what the renderer produced, so the background draw itself is not
        // compared.
        reference_.pixels = renderer_.pixels();
    }

    void scissor(bool enabled, ui::Rectangle r) {
        renderer_.enable_scissor_region(enabled);
        // The region is passed on even when disabled, so a renderer that used it regardless would
        // fail the comparison.
        renderer_.set_scissor_region(r);
        reference_.scissor_enabled = enabled;
        reference_.scissor[0] = r.left;
        reference_.scissor[1] = r.top;
        reference_.scissor[2] = r.right;
        reference_.scissor[3] = r.bottom;
    }

    // Draws on both and compares every pixel.
    ::testing::AssertionResult draw(const std::vector<Vertex>& vertices,
                                    const std::vector<int>& indices, ui::Vector2f translation,
                                    const Image* texture) {
        // Stays 0 when there is no texture, the value that render_geometry gets for an untextured
        // draw.
        ui::TextureHandle t = 0;
        if (texture) {
            std::vector<uint8_t> bytes(texture->pixels.size() * 4);
            for (size_t i = 0; i < texture->pixels.size(); ++i) {
                // Written channel by channel, so the byte order R, G, B, A does not depend on the
                // machine's endianness.
                for (int c = 0; c < 4; ++c)
                    bytes[i * 4 + size_t(c)] = uint8_t(channel(texture->pixels[i], c));
            }
            t = renderer_.generate_texture(bytes.data(), {texture->width, texture->height});
        }
        draw_with(vertices, indices, translation, t);
        if (t) renderer_.release_texture(t);
        reference_.draw(vertices, indices, translation, texture);
        // Covers the whole target and not just the triangle's box, so a stray write elsewhere is
        // caught too.
        for (size_t i = 0; i < reference_.pixels.size(); ++i) {
            if (renderer_.pixels()[i] != reference_.pixels[i]) {
                return ::testing::AssertionFailure()
                       << "pixel " << i % reference_.width << "," << i / reference_.width << " is "
                       << std::hex << renderer_.pixels()[i] << ", the rules give "
                       << reference_.pixels[i] << std::dec << "\n"
                       << describe(vertices, indices, translation, texture);
            }
        }
        return ::testing::AssertionSuccess();
    }

private:
    void draw_with(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                   ui::Vector2f translation, ui::TextureHandle texture) {
        // Geometry lives for a single draw: compiled, rendered, released.
        ui::GeometryHandle g = renderer_.compile_geometry(vertices.data(), vertices.size(),
                                                          indices.data(), indices.size());
        renderer_.render_geometry(g, translation, texture);
        renderer_.release_geometry(g);
    }

    // Held by reference, so the Scene must outlive this object; the background takes its numbers
    // from the same sequence as the test.
    Scene& scene_;
    SoftRenderer renderer_;
    Reference reference_;
};

// A rectangle as two triangles split along either diagonal, with either winding, in the
// orders the interface library and other producers use, textured along the axes or not.
void rectangle(Scene& s, std::vector<Vertex>& vertices, std::vector<int>& indices, float x0,
               float y0, float x1, float y1, uint32_t colour, float u0, float v0, float u1,
               float v1) {
    // Taken before the corners are added, so the indices refer to this rectangle when several
    // share one list.
    const int base = int(vertices.size());
    // Corners go round from (x0, y0): 0, 1, 2, 3. x1 or y1 may be smaller than x0 or y0, which
    // mirrors the rectangle and flips its winding.
    vertices.push_back(s.vertex(x0, y0, colour, u0, v0));
    vertices.push_back(s.vertex(x1, y0, colour, u1, v0));
    vertices.push_back(s.vertex(x1, y1, colour, u1, v1));
    vertices.push_back(s.vertex(x0, y1, colour, u0, v1));
    // The last two are not one rectangle: the same triangle twice, and two that overlap.
    static const int orders[8][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}, {0, 3, 1, 1, 3, 2},
                                     {1, 2, 3, 1, 3, 0}, {3, 1, 0, 2, 1, 3}, {2, 0, 1, 0, 2, 3},
                                     {0, 1, 2, 0, 1, 2}, {0, 1, 2, 1, 2, 3}};
    // Nine times in ten one of the six true rectangles, otherwise one of the last two orders.
    const int* order = orders[s.chance(90) ? s.below(6) : 6 + s.below(2)];
    for (int k = 0; k < 6; ++k) indices.push_back(base + order[k]);
}

TEST(SoftRendererReference, RandomTrianglesMatchTheRules) {
    Scene s(20261228);
    for (int scene = 0; scene < 150; ++scene) {
        const uint32_t width = 1 + s.below(40), height = 1 + s.below(30);
        Renderers r(s, width, height);
        Image texture = s.texture(), empty;
        for (int draw = 0; draw < 12; ++draw) {
            // A scissor stays in force until a later draw replaces it, so most draws run under an
            // earlier one. Edges start at -10 and are drawn independently, so some regions are
            // partly off the target or inverted.
            if (s.chance(25)) {
                r.scissor(s.chance(70), {int(s.below(60)) - 10, int(s.below(50)) - 10,
                                         int(s.below(60)) - 10, int(s.below(50)) - 10});
            }
            std::vector<Vertex> vertices;
            std::vector<int> indices;
            const int count = 3 + int(s.below(6));
            const bool flat = s.chance(60);
            const uint32_t colour = s.colour();
            for (int k = 0; k < count; ++k) {
                float x = s.coordinate(-10, float(width) + 10);
                float y = s.coordinate(-10, float(height) + 10);
                // The k > 0 test protects back() on the empty list.
                if (k > 0 && s.chance(10)) x = vertices.back().x;  // vertical and
                if (k > 0 && s.chance(10)) y = vertices.back().y;  // horizontal edges
                // Exactly 0 or 1 now and then, for the texture's borders; otherwise up to half a
                // texture outside, to make clamping happen.
                float u = s.chance(20) ? float(s.below(2)) : s.between(-0.5f, 1.5f);
                vertices.push_back(
                    s.vertex(x, y, flat ? colour : s.colour(), u, s.between(-0.5f, 1.5f)));
            }
            const int triangles = 1 + int(s.below(4));
            // The limit is drawn again on each pass, but it is at least three per triangle, so the
            // complete triangles are always there, followed by none, one or two leftover indices.
            for (int k = 0; k < triangles * 3 + int(s.below(3)); ++k) {
                // Now and then an index out of range, or a triangle with a repeated corner.
                indices.push_back(s.chance(3) ? int(s.below(20)) - 5
                                              : int(s.below(uint32_t(count))));
            }
            ui::Vector2f t = s.chance(50) ? ui::Vector2f{0, 0}
                                          : ui::Vector2f{s.coordinate(-5, 5), s.coordinate(-5, 5)};
            // Half the draws are textured, about 5 in 100 get the empty image, and the rest have
            // none.
            const Image* tex = s.chance(50) ? &texture : s.chance(10) ? &empty : nullptr;
            ASSERT_TRUE(r.draw(vertices, indices, t, tex)) << "scene " << scene << " draw " << draw;
        }
    }
}

TEST(SoftRendererReference, RandomRectanglesMatchTheRules) {
    Scene s(7);
    for (int scene = 0; scene < 200; ++scene) {
        const uint32_t width = 1 + s.below(48), height = 1 + s.below(32);
        Renderers r(s, width, height);
        Image texture = s.texture(), empty;
        for (int draw = 0; draw < 10; ++draw) {
            if (s.chance(25)) {
                r.scissor(s.chance(70), {int(s.below(60)) - 10, int(s.below(50)) - 10,
                                         int(s.below(60)) - 10, int(s.below(50)) - 10});
            }
            std::vector<Vertex> vertices;
            std::vector<int> indices;
            const uint32_t colour = s.colour();
            const bool textured = s.chance(60);
            // The limit is drawn again on each pass; the list ends up with one to six rectangles.
            for (int k = 0; k < 1 + int(s.below(6)); ++k) {
                // Mostly whole pixels, as boxes and glyphs are; some far off the target or
                // large, some empty, some fractional.
                const float reach = s.chance(10) ? 4000.0f : 12.0f;
                float x0 = std::round(s.between(-reach, float(width) + reach));
                float y0 = std::round(s.between(-reach, float(height) + reach));
                // Sizes begin at -2, so some rectangles are empty and some are reversed.
                float x1 = x0 + std::round(s.between(-2, s.chance(10) ? 3000.0f : 24.0f));
                float y1 = y0 + std::round(s.between(-2, s.chance(10) ? 3000.0f : 16.0f));
                // Puts the right edge on a pixel centre when x1 was whole, which tests that such a
                // centre is left out.
                if (s.chance(10)) x1 += 0.5f;
                float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
                switch (s.below(4)) {
                    case 0: {
                        // A glyph: one texel a pixel from a spot of the texture.
                        const float w = float(texture.width), h = float(texture.height);
                        // From texel 2 of a texture 6 wide, a box 3 pixels wide runs from 2/6 to
                        // 5/6, one texel a pixel. It may run past 1, where the last texel repeats.
                        u0 = float(s.below(uint32_t(texture.width))) / w;
                        v0 = float(s.below(uint32_t(texture.height))) / h;
                        u1 = u0 + (x1 - x0) / w;
                        v1 = v0 + (y1 - y0) / h;
                        break;
                    }
                    case 1:
                        std::swap(u0, u1);
                        break;
                    case 2:
                        // Independent ends give stretched, reversed and out-of-range mappings.
                        u0 = s.between(-1, 2), v0 = s.between(-1, 2);
                        u1 = s.between(-1, 2), v1 = s.between(-1, 2);
                        break;
                    default:
                        break;
                }
                rectangle(s, vertices, indices, x0, y0, x1, y1, s.chance(90) ? colour : s.colour(),
                          u0, v0, u1, v1);
                // Now and then one corner's coordinate off by a texel or its colour changed,
                // so that the pair is no longer one rectangle.
                if (s.chance(10)) vertices.back().u += 0.25f;
                // One step of alpha is enough to make triangles with that corner no longer flat.
                if (s.chance(5)) vertices.back().a ^= 1;
            }
            ui::Vector2f t =
                s.chance(60) ? ui::Vector2f{0, 0}
                             : ui::Vector2f{std::round(s.between(-6, 6)),
                                            s.chance(80) ? std::round(s.between(-6, 6)) : 0.25f};
            const Image* tex = textured ? (s.chance(10) ? &empty : &texture) : nullptr;
            ASSERT_TRUE(r.draw(vertices, indices, t, tex)) << "scene " << scene << " draw " << draw;
        }
    }
}

// The two triangles of a rectangle this tall and wide compute its diagonal differently in row
// 0 (23.5 and 23.75), so pixel 23 lies in both spans and is blended twice.
TEST(SoftRendererReference, HugeRectangleKeepsItsTrianglesPixels) {
    Scene s(1);
    Renderers r(s, 64, 4);
    // Near 2290022 a float moves in steps of 0.25. The first triangle works the diagonal back from
    // that corner and gets 23.5, starting its span at pixel 23; the second works from -52 and gets
    // 23.75, ending its span after pixel 23.
    std::vector<Vertex> vertices{
        s.vertex(-52, 0, 0x80402010u, 0, 0), s.vertex(2290022, 0, 0x80402010u, 0, 0),
        s.vertex(2290022, 15116, 0x80402010u, 0, 0), s.vertex(-52, 15116, 0x80402010u, 0, 0)};
    ASSERT_TRUE(r.draw(vertices, {0, 1, 2, 0, 2, 3}, {0, 0}, nullptr));
}

// A few lines of text: glyph-sized rectangles from a grey atlas, in one colour, over shades.
TEST(SoftRendererReference, TextOverShadesMatchesTheRules) {
    Scene s(99);
    Image atlas;
    atlas.width = atlas.height = 64;
    atlas.pixels.resize(64 * 64);
    for (uint32_t& p : atlas.pixels)
        p = (s.chance(40) ? 0 : s.chance(30) ? 255 : s.below(256)) * 0x01010101u;
    // Opaque and translucent text colours. The last has channels of 255 over an alpha of 32, so
    // its blend reaches the limit of 255.
    for (uint32_t colour : {0xfff4ece8u, 0x80402010u, 0xff000000u, 0x20ffffffu}) {
        Renderers r(s, 160, 48);
        std::vector<Vertex> shade;
        std::vector<int> shade_indices;
        // Two overlapping shades, the first black: with alpha 176 a channel of 200 becomes (200 *
        // 79 + 127) / 255 = 62.
        rectangle(s, shade, shade_indices, 0, 0, 160, 48, 0xb0000000u, 0, 0, 1, 1);
        rectangle(s, shade, shade_indices, 10, 5, 150, 43, 0x80201010u, 0, 0, 1, 1);
        ASSERT_TRUE(r.draw(shade, shade_indices, {0, 0}, nullptr));
        std::vector<Vertex> vertices;
        std::vector<int> indices;
        for (int line = 0; line < 3; ++line) {
            float pen = 4;
            // A glyph may start at 149 and be 12 wide, so the last one can reach 161, one pixel
            // past the target, and be cut.
            while (pen < 150) {
                const float w = float(2 + s.below(11)), h = float(6 + s.below(10));
                // w is at most 12 and h at most 15, so the bounds stay positive and the glyph lies
                // wholly within the atlas.
                const float ax = float(s.below(64 - uint32_t(w))),
                            ay = float(s.below(64 - uint32_t(h)));
                const float x = pen, y = float(4 + line * 15) + float(s.below(4));
                rectangle(s, vertices, indices, x, y, x + w, y + h, colour, ax / 64, ay / 64,
                          (ax + w) / 64, (ay + h) / 64);
                // A gap of 0 makes neighbours share an edge, whose pixels must not be blended
                // twice.
                pen += w + float(s.below(3));
            }
        }
        // All three lines go in one draw, so glyphs that overlap between lines must blend in index
        // order.
        ASSERT_TRUE(r.draw(vertices, indices, {0, 0}, &atlas));
    }
}

}  // namespace
}  // namespace lanterix::frontend
