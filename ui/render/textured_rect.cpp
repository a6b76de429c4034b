// Textured rectangles, such as the glyphs of text, drawn one texel lookup a pixel with the
// pixels that rasterize_triangle gives their two triangles.
#include <algorithm>
#include <cmath>

#include "ui/render/premultiplied.h"
#include "ui/render/soft_renderer.h"
#include "ui/render/split_rect.h"

namespace lanterix::frontend {

namespace {

// One axis of a rectangle whose texture coordinate runs from t0 at pixel edge p0 to t1 at p1,
// over `size` texels.
class TexelAxis {
public:
    TexelAxis(double p0, double p1, double t0, double t1, int32_t size)
        : p0_(p0),
          size_(size),
          origin_(t0 * size),
          step_((t1 - t0) * size / (p1 - p0)),
          // The triangles' weights, coordinate and scaling take a few float roundings each of
          // values no larger than max |t|, which keeps their result within 11 max |t| size
          // 2^-24 of the exact value, well inside this margin of 64 max |t| size 2^-24.
          margin_(std::max(std::fabs(t0), std::fabs(t1)) * size * 0x1p-18) {}

    // The texel under the centre of pixel k, or -1 when the exact coordinate lies so near a
    // texel boundary that the triangles' float interpolation could land on either side.
    int32_t at(int64_t k) const {
        double exact = origin_ + step_ * (double(k) + 0.5 - p0_);
        // Below -1 and from `size` on, the rounding cannot leave the edge texel.
        if (!(exact > -1)) return exact <= -1 ? 0 : -1;
        if (exact >= size_) return size_ - 1;
        int32_t below = int32_t(exact + 1) - 1;
        double fraction = exact - below;
        if (!(fraction > margin_ && fraction < 1 - margin_)) return -1;
        return std::max(below, 0);
    }

private:
    double p0_;
    int32_t size_;
    double origin_, step_, margin_;
};

}  // namespace

bool SoftRenderer::draw_textured_rect(const SplitRect& rect, const Texture& texture,
                                      const PixelBox& clip) {
    // At most 2^21 pixels keep every edge function of both triangles exact, so between them
    // they cover each pixel of the rectangle once: no centre lies on an outer edge, and the
    // shared diagonal is a top or left edge of exactly one of them.
    if (!rect.mapped) return false;
    if (double(rect.right - rect.left) * double(rect.bottom - rect.top) > 0x1p21) return false;
    const PixelBox box = pixels_inside(rect, clip);
    if (rect.colour == 0 || box.empty()) return true;
    const TexelAxis across(rect.left, rect.right, rect.u[0], rect.u[1], texture.width);
    const TexelAxis down(rect.top, rect.bottom, rect.v[0], rect.v[1], texture.height);
    for (int64_t x = box.x0; x < box.x1; ++x) {
        if (across.at(x) < 0) return false;
    }
    for (int64_t y = box.y0; y < box.y1; ++y) {
        if (down.at(y) < 0) return false;
    }

    // Texels are looked up per column chunk and gathered per row unless they lie side by
    // side, as a glyph's do.
    constexpr int64_t kChunk = 64;
    int32_t columns[kChunk];
    uint32_t gathered[kChunk];
    for (int64_t x0 = box.x0; x0 < box.x1; x0 += kChunk) {
        const int64_t n = std::min(kChunk, box.x1 - x0);
        bool side_by_side = true;
        for (int64_t i = 0; i < n; ++i) {
            columns[i] = across.at(x0 + i);
            side_by_side = side_by_side && columns[i] == columns[0] + i;
        }
        for (int64_t y = box.y0; y < box.y1; ++y) {
            const uint32_t* texels =
                texture.pixels.data() + size_t(down.at(y)) * size_t(texture.width);
            if (side_by_side) {
                texels += columns[0];
            } else {
                for (int64_t i = 0; i < n; ++i) gathered[i] = texels[columns[i]];
                texels = gathered;
            }
            blend_texels(pixels_.data() + size_t(y) * width_ + size_t(x0), texels, size_t(n),
                         rect.colour);
        }
    }
    return true;
}

}  // namespace lanterix::frontend
