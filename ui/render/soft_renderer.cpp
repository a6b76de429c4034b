/*
 * Draws indexed triangles into a premultiplied pixel buffer in main memory. Handles are the
 * addresses of heap objects that hold copied vertices and indices or texture pixels, and they live
 * until the matching release call. Rendering cuts the stored scissor to the target, then tries
 * every two neighbouring triangles as one rectangle and sends whatever does not qualify to the
 * triangle rasteriser. Both routes must give the same pixels, so a change to rounding or edge
 * rules in one has to be made in the other. Until resize has given the buffer a size, render calls
 * draw nothing.
 */
#include "ui/render/soft_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "png/png.h"
#include "ui/render/premultiplied.h"
#include "ui/render/split_rect.h"

namespace lanterix::frontend {

namespace {

inline uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// Premultiplied "over": alpha 255 replaces, a zero pixel leaves the target, anything else is
// added to the target scaled by the source's transparency.
inline void blend(uint32_t& d, uint32_t s) {
    if ((s >> 24) == 255) {
        d = s;
        return;
    }
    // The whole pixel is tested, not just its alpha: a source with alpha 0 but red 16 still adds
    // 16 to the target's red.
    if (s == 0) return;
    d = blend_over(d, s);
}

// A pixel centre exactly on an edge belongs to the triangle only on a top or a left edge, so
// triangles that share an edge cover each pixel along it once. `sign` is the sign of the
// triangle's doubled area.
inline bool top_left(float xa, float ya, float xb, float yb, float sign) {
    // With y pointing down, the corners (0,0), (4,0), (0,4) have positive area. The edge (0,4) to
    // (0,0) climbs and counts as left, (0,0) to (4,0) runs right and counts as top, and (4,0) to
    // (0,4) is neither. Multiplying by `sign` gives the same answer for the opposite winding.
    if (ya != yb) return sign * (ya - yb) > 0;
    return sign * (xb - xa) > 0;
}

// A rounded coordinate as a pixel index; beyond any target it is held at 2^40 either way,
// where the conversion stays defined.
inline int64_t pixel_index(float rounded) {
    return int64_t(std::clamp(rounded, -0x1p40f, 0x1p40f));
}

// Nearest texel, clamped at the edges (NaN counts as the first texel).
inline int32_t texel_index(float coordinate, int32_t size) {
    // Both limits are checked before the conversion, so a huge coordinate cannot overflow the
    // integer. With size 4, 0.74 gives texel 2, while 0.75 and anything above give texel 3.
    float scaled = coordinate * float(size);
    if (!(scaled >= 0)) return 0;
    if (scaled >= float(size - 1)) return size - 1;
    return int32_t(scaled);
}

// An opaque span, sixteen pixels a copy where it can.
inline void fill(uint32_t* begin, uint32_t* end, uint32_t colour) {
    uint32_t block[16];
    std::fill(block, block + 16, colour);
    for (; end - begin >= 16; begin += 16) std::memcpy(begin, block, sizeof(block));
    for (; begin < end; ++begin) *begin = colour;
}

}  // namespace

SoftRenderer::~SoftRenderer() = default;

void SoftRenderer::resize(uint32_t width, uint32_t height) {
    width_ = width;
    height_ = height;
    pixels_.assign(size_t(width) * height, 0);
}

ui::GeometryHandle SoftRenderer::compile_geometry(const ui::Vertex* vertices, size_t vertex_count,
                                                  const int* indices, size_t index_count) {
    // The arrays are copied, so the caller may drop its own after the call. Indices are stored
    // unchecked; render_geometry tests each one as it is used.
    auto* g = new Geometry;
    g->vertices.assign(vertices, vertices + vertex_count);
    g->indices.assign(indices, indices + index_count);
    return reinterpret_cast<ui::GeometryHandle>(g);
}

void SoftRenderer::release_geometry(ui::GeometryHandle geometry) {
    delete reinterpret_cast<Geometry*>(geometry);
}

void SoftRenderer::render_geometry(ui::GeometryHandle geometry, ui::Vector2f translation,
                                   ui::TextureHandle texture) {
    const auto* g = reinterpret_cast<const Geometry*>(geometry);
    if (!g || pixels_.empty()) return;
    const auto* t = reinterpret_cast<const Texture*>(texture);
    // A texture without pixels counts as no texture, so the geometry appears in its plain vertex
    // colours.
    if (t && (t->width <= 0 || t->height <= 0)) t = nullptr;
    const PixelBox clip = clip_box();
    if (clip.empty()) return;
    const size_t count = g->vertices.size(), indices = g->indices.size();
    // An index outside the vertex array yields null, which drops that triangle instead of reading
    // past the array.
    auto vertex = [&](size_t i) -> const ui::Vertex* {
        int index = g->indices[i];
        return index >= 0 && size_t(index) < count ? &g->vertices[size_t(index)] : nullptr;
    };
    // One or two indices left over at the end are ignored. When a pair is not drawn as a
    // rectangle, only its first triangle is rasterised and the second opens the next pair: of
    // three triangles, 0 and 1 are tried first, then 1 and 2.
    for (size_t i = 0; i + 2 < indices; i += 3) {
        const ui::Vertex* v[6] = {vertex(i), vertex(i + 1), vertex(i + 2)};
        if (!v[0] || !v[1] || !v[2]) continue;
        if (i + 5 < indices) {
            for (size_t k = 3; k < 6; ++k) v[k] = vertex(i + k);
            SplitRect rect;
            PairShape shape =
                v[3] && v[4] && v[5] ? classify_pair(v, translation, clip, rect) : PairShape::other;
            // `rect` is filled in only for split_rect, so the shape is tested before it is used. A
            // draw function that returns false has written nothing; otherwise the fallback would
            // blend the same pixels twice. The extra step of 3 skips the pair's second triangle.
            if (shape == PairShape::outside_clip ||
                (shape == PairShape::split_rect &&
                 (t ? draw_textured_rect(rect, *t, clip) : draw_flat_rect(rect, clip)))) {
                i += 3;
                continue;
            }
        }
        rasterize_triangle(*v[0], *v[1], *v[2], translation, t, clip);
    }
}

ui::TextureHandle SoftRenderer::load_texture(ui::Vector2i& dimensions, const std::string& source) {
    std::vector<uint8_t> bytes;
    // Failure returns 0 and leaves `dimensions` untouched; render_geometry treats a 0 handle as
    // untextured.
    if (!ui::read_file_bytes(source, bytes)) return 0;
    PngImage image;
    if (!png_decode_rgba(bytes.data(), bytes.size(), image, nullptr)) return 0;
    auto* t = new Texture;
    t->width = int32_t(image.width);
    t->height = int32_t(image.height);
    t->pixels = std::move(image.pixels);
    // Blending expects colour already multiplied by alpha. Adding 127 rounds to nearest: 3 at
    // alpha 128 gives (384 + 127) / 255 = 2, where plain division gives 1.
    for (uint32_t& p : t->pixels) {
        uint32_t a = p >> 24;
        uint32_t r = ((p & 0xff) * a + 127) / 255;
        uint32_t g = (((p >> 8) & 0xff) * a + 127) / 255;
        uint32_t b = (((p >> 16) & 0xff) * a + 127) / 255;
        p = pack(r, g, b, a);
    }
    dimensions = {t->width, t->height};
    return reinterpret_cast<ui::TextureHandle>(t);
}

ui::TextureHandle SoftRenderer::generate_texture(const uint8_t* bytes, ui::Vector2i dimensions) {
    auto* t = new Texture;
    // The bytes are taken as already premultiplied, in red, green, blue, alpha order with no
    // padding between rows. A negative size becomes 0, yet the handle is still a real object that
    // has to be released.
    t->width = std::max(0, dimensions.x);
    t->height = std::max(0, dimensions.y);
    size_t count = size_t(t->width) * size_t(t->height);
    t->pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + i * 4;
        t->pixels[i] = pack(p[0], p[1], p[2], p[3]);
    }
    return reinterpret_cast<ui::TextureHandle>(t);
}

void SoftRenderer::release_texture(ui::TextureHandle texture) {
    delete reinterpret_cast<Texture*>(texture);
}

void SoftRenderer::enable_scissor_region(bool enable) {
    scissor_enabled_ = enable;
}

void SoftRenderer::set_scissor_region(ui::Rectangle region) {
    // Stored as given, even while the scissor is disabled; clip_box reads it at the next render
    // call and treats right and bottom as exclusive.
    scissor_[0] = region.left;
    scissor_[1] = region.top;
    scissor_[2] = region.right;
    scissor_[3] = region.bottom;
}

void SoftRenderer::rasterize_triangle(const ui::Vertex& v0, const ui::Vertex& v1,
                                      const ui::Vertex& v2, ui::Vector2f translation,
                                      const Texture* texture, const PixelBox& clip) {
    float x0 = v0.x + translation.x, y0 = v0.y + translation.y;
    float x1 = v1.x + translation.x, y1 = v1.y + translation.y;
    float x2 = v2.x + translation.x, y2 = v2.y + translation.y;
    float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    // An area beyond float, or a corner at infinity or NaN, leaves nothing defined to draw.
    if (!std::isfinite(area) || std::fabs(area) < 1e-6f) return;

    // The box runs from the floor of the smallest coordinate to the ceiling of the largest,
    // exclusive, so 2.3 to 5.6 covers pixels 2 to 5. Clipping it to `clip` keeps the row writes
    // below inside the buffer.
    int64_t bx0 = pixel_index(std::floor(std::min({x0, x1, x2})));
    int64_t bx1 = pixel_index(std::ceil(std::max({x0, x1, x2})));
    int64_t by0 = pixel_index(std::floor(std::min({y0, y1, y2})));
    int64_t by1 = pixel_index(std::ceil(std::max({y0, y1, y2})));
    bx0 = std::max(bx0, clip.x0);
    by0 = std::max(by0, clip.y0);
    bx1 = std::min(bx1, clip.x1);
    by1 = std::min(by1, clip.y1);
    if (bx0 >= bx1 || by0 >= by1) return;

    bool flat = v0.r == v1.r && v0.r == v2.r && v0.g == v1.g && v0.g == v2.g && v0.b == v1.b &&
                v0.b == v2.b && v0.a == v1.a && v0.a == v2.a;
    if (texture && (texture->width <= 0 || texture->height <= 0)) texture = nullptr;
    uint32_t flat_colour = pack(v0.r, v0.g, v0.b, v0.a);
    if (flat && flat_colour == 0) return;

    if (flat && !texture) {
        // Span path: each row's span between its edge crossings, upper ends included.
        const float xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
        for (int64_t y = by0; y < by1; ++y) {
            float yc = float(y) + 0.5f;
            float left = INFINITY, right = -INFINITY;
            for (int i = 0; i < 3; ++i) {
                int j = (i + 1) % 3;
                float yi = ys[i], yj = ys[j];
                // The lower y is included and the higher one excluded, so a row meets two edges or
                // none, even through a corner. Horizontal edges fail both tests, which keeps the
                // divisor from being zero.
                if ((yi <= yc && yc < yj) || (yj <= yc && yc < yi)) {
                    float x = xs[i] + (yc - yi) * (xs[j] - xs[i]) / (yj - yi);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            if (left > right) continue;
            // A centre on the left crossing is in, one on the right crossing is out, as top_left
            // decides in the other path. Crossings at 2.5 and 5.5 give pixels 2, 3 and 4; a
            // neighbour starting at 5.5 takes pixel 5.
            int64_t start = std::max(bx0, pixel_index(std::ceil(left - 0.5f)));
            int64_t end = std::min(bx1, pixel_index(std::ceil(right - 0.5f)));
            uint32_t* row = pixels_.data() + size_t(y) * width_;
            // Clipping can leave `end` below `start`. Taking the larger makes the span empty,
            // where the conversion to size_t would otherwise wrap to a huge count.
            if (v0.a == 255) {
                fill(row + start, row + std::max(start, end), flat_colour);
            } else {
                blend_span(row + start, size_t(std::max(start, end) - start), flat_colour);
            }
        }
        return;
    }

    // Per-pixel path with barycentric weights.
    float sign = area > 0 ? 1.0f : -1.0f;
    // Each flag belongs to the edge opposite the corner of that number, the same edge its e0, e1
    // or e2 measures.
    bool tl0 = top_left(x1, y1, x2, y2, sign);
    bool tl1 = top_left(x2, y2, x0, y0, sign);
    bool tl2 = top_left(x0, y0, x1, y1, sign);
    float inv = 1.0f / area;
    const float xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    for (int64_t y = by0; y < by1; ++y) {
        float py = float(y) + 0.5f;
        // Only pixels near the row's edge crossings are tested; the test itself decides.
        float left = INFINITY, right = -INFINITY;
        for (int i = 0; i < 3; ++i) {
            int j = (i + 1) % 3;
            float yi = ys[i], yj = ys[j];
            // Both ends are included here and a horizontal edge contributes both its corners, so
            // the range errs on the wide side; one more pixel is added at each end below to absorb
            // rounding.
            if (std::min(yi, yj) <= py && py <= std::max(yi, yj)) {
                float x = yi == yj ? xs[i] : xs[i] + (py - yi) * (xs[j] - xs[i]) / (yj - yi);
                float other = yi == yj ? xs[j] : x;
                left = std::min({left, x, other});
                right = std::max({right, x, other});
            }
        }
        if (left > right) continue;
        int64_t first = std::max(bx0, pixel_index(std::floor(left - 0.5f)) - 1);
        int64_t last = std::min(bx1, pixel_index(std::ceil(right - 0.5f)) + 1);
        uint32_t* row = pixels_.data() + size_t(y) * width_;
        for (int64_t x = first; x < last; ++x) {
            float px = float(x) + 0.5f;
            // Each value is the doubled area of the triangle with one corner replaced by the pixel
            // centre. The three add up to `area`, so dividing by it gives the corner weights.
            float e0 = (x1 - px) * (y2 - py) - (x2 - px) * (y1 - py);
            float e1 = (x2 - px) * (y0 - py) - (x0 - px) * (y2 - py);
            float e2 = (x0 - px) * (y1 - py) - (x1 - px) * (y0 - py);
            float s0 = e0 * sign, s1 = e1 * sign, s2 = e2 * sign;
            if (s0 < 0 || s1 < 0 || s2 < 0) continue;
            if ((s0 == 0 && !tl0) || (s1 == 0 && !tl1) || (s2 == 0 && !tl2)) continue;
            float w0 = e0 * inv, w1 = e1 * inv, w2 = 1.0f - w0 - w1;
            uint32_t r, g, b, a;
            if (flat) {
                r = v0.r;
                g = v0.g;
                b = v0.b;
                a = v0.a;
            } else {
                r = uint32_t(v0.r * w0 + v1.r * w1 + v2.r * w2 + 0.5f);
                g = uint32_t(v0.g * w0 + v1.g * w1 + v2.g * w2 + 0.5f);
                b = uint32_t(v0.b * w0 + v1.b * w1 + v2.b * w2 + 0.5f);
                a = uint32_t(v0.a * w0 + v1.a * w1 + v2.a * w2 + 0.5f);
            }
            if (texture) {
                float u = v0.u * w0 + v1.u * w1 + v2.u * w2;
                float v = v0.v * w0 + v1.v * w1 + v2.v * w2;
                int32_t col = texel_index(u, texture->width);
                int32_t line = texel_index(v, texture->height);
                // Texel and vertex colour are both premultiplied, so alpha is scaled like the
                // other channels. The rounding has to match scale_255, which the rectangle path
                // uses.
                uint32_t t = texture->pixels[size_t(line) * size_t(texture->width) + size_t(col)];
                r = ((t & 0xff) * r + 127) / 255;
                g = (((t >> 8) & 0xff) * g + 127) / 255;
                b = (((t >> 16) & 0xff) * b + 127) / 255;
                a = ((t >> 24) * a + 127) / 255;
            }
            // pack does not mask its inputs, so a channel above 255 would spill into the next one.
            blend(row[x],
                  pack(std::min(r, 255u), std::min(g, 255u), std::min(b, 255u), std::min(a, 255u)));
        }
    }
}

bool SoftRenderer::draw_flat_rect(const SplitRect& rect, const PixelBox& clip) {
    // Each row of the rectangle crosses the two triangles' vertical edges at exactly `left`
    // and `right` and their diagonal at a point computed twice, once by each triangle. The
    // exact crossing lies at least 1 / (2 height) from any half-pixel unless it is on one,
    // where both computations are exact; their roundings stay below (4 |x| + 1) 2^-24, so
    // below that bound both round to the same pixel and the spans tile the row.
    const double reach = std::max(std::fabs(rect.left), std::fabs(rect.right));
    // A 1920 by 1080 rectangle at the origin gives 7681 x 1080 = 8295480, just under 2^23 =
    // 8388608, and is drawn here; one of 2560 by 1440 goes to the triangles.
    if ((4 * reach + 1) * double(rect.bottom - rect.top) >= 0x1p23) return false;
    const PixelBox box = pixels_inside(rect, clip);
    // Nothing to paint still counts as done, since the triangles would add nothing either.
    if (rect.colour == 0 || box.empty()) return true;
    for (int64_t y = box.y0; y < box.y1; ++y) {
        uint32_t* row = pixels_.data() + size_t(y) * width_;
        if (rect.colour >> 24 == 255) {
            fill(row + box.x0, row + box.x1, rect.colour);
        } else {
            blend_span(row + box.x0, size_t(box.x1 - box.x0), rect.colour);
        }
    }
    return true;
}

PixelBox SoftRenderer::clip_box() const {
    if (!scissor_enabled_) return {0, 0, width_, height_};
    // A scissor from -5 to 30 on a target 20 wide becomes 0 to 20. One that lies outside or is
    // inverted gives an empty box, and render_geometry stops there.
    return {std::max<int64_t>(0, scissor_[0]), std::max<int64_t>(0, scissor_[1]),
            std::min<int64_t>(width_, scissor_[2]), std::min<int64_t>(height_, scissor_[3])};
}

}  // namespace lanterix::frontend
