/*
 * Walks the shown documents and turns their boxes, glyphs, images and scroll bars into coloured or
 * textured quads. Quads gather in batches that are drawn in the order they were started, so batch
 * order is paint order; flush uploads changed atlas pages, draws the batches and empties the list.
 * The drop box of a select is put aside during the walk and painted last, without a clip. Hit
 * testing mirrors this from the top down, so a change to the paint order needs the same change
 * there. Both rely on boxes and computed styles that are already up to date.
 */
#include "ui/core/painter.h"

#include <cmath>

#include "ui/core/context.h"
#include "ui/core/layout_engine.h"
#include "ui/text/font_engine.h"
#include "ui/text/utf8.h"

namespace lanterix::ui {

namespace {

// No clip means unlimited, so the result is then `r` itself. Rectangles that do not meet give a
// zero size and not "no clip": for 0 to 10 and 20 to 30 the width is max(0, 10 - 20) = 0.
std::optional<RectF> intersect(const std::optional<RectF>& clip, const RectF& r) {
    if (!clip) return r;
    float x0 = std::max(clip->x, r.x), y0 = std::max(clip->y, r.y);
    float x1 = std::min(clip->right(), r.right()), y1 = std::min(clip->bottom(), r.bottom());
    return RectF{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool scrolls(const Element& e) {
    return e.computed_style().overflow_y == Overflow::automatic;
}

// Adding 127 rounds to the nearest value: 3 at alpha 128 gives (384 + 127) / 255 = 2, where plain
// division would give 1.
uint8_t premultiply(uint8_t c, uint8_t a) {
    return uint8_t((c * a + 127) / 255);
}

bool is_drop_box(const Element& e) {
    return e.tag() == "selectbox" && e.parent() && e.parent()->tag() == "select";
}

// Asks the children before the element itself, so the deepest element on top wins. Text is never
// returned; a point on it goes to the element around it. A child may be hit outside its parent's
// border, because only clips limit the search.
Element* hit_element(Element& e, float x, float y, const std::optional<RectF>& clip,
                     Element* skip) {
    if (e.is_text() || &e == skip) return nullptr;
    const ComputedStyle& s = e.computed_style();
    if (s.display == Display::none) return nullptr;
    if (clip && !clip->contains(x, y)) return nullptr;
    // Scrolling limits the children to the padding box, while the element's own border is still
    // tested against the outer clip.
    std::optional<RectF> inner = scrolls(e) ? intersect(clip, e.box().padding_box()) : clip;
    const auto& children = e.children();
    // Positioned children lie above the flow and later siblings above earlier ones.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = children.size(); i-- > 0;) {
            Element& child = *children[i];
            bool positioned =
                !child.is_text() && child.computed_style().position == Position::absolute;
            if (positioned != (pass == 0)) continue;
            if (Element* found = hit_element(child, x, y, inner, skip)) return found;
        }
    }
    // Tested after the children, so an element that lets the pointer through can still contain
    // ones that take it.
    if (!s.pointer_events) return nullptr;
    const Box& box = e.box();
    // With fragments, the space between them does not belong to the element.
    if (!box.fragments.empty()) {
        for (const RectF& f : box.fragments) {
            if (f.contains(x, y)) return &e;
        }
        return nullptr;
    }
    return box.border.contains(x, y) ? &e : nullptr;
}

}  // namespace

Element* Painter::hit(Context& context, float x, float y) {
    Element* drop = nullptr;
    if (context.open_select_) {
        for (const auto& child : context.open_select_->children()) {
            if (is_drop_box(*child)) drop = child.get();
        }
        if (drop) {
            // Asked first and without a clip, because it is painted over everything else. The
            // document search then skips it, as it has already been missed.
            if (Element* found = hit_element(*drop, x, y, std::nullopt, nullptr)) return found;
        }
    }
    const auto& documents = context.documents();
    for (size_t i = documents.size(); i-- > 0;) {
        Document& d = *documents[i];
        if (!d.is_shown()) continue;
        if (Element* found = hit_element(d, x, y, std::nullopt, drop)) return found;
    }
    return nullptr;
}

void Painter::quad(const RectF& rect, Colour colour, const std::optional<RectF>& clip,
                   TextureHandle texture, const AtlasPage* page, float u0, float v0, float u1,
                   float v1) {
    // Callers rely on this check: borders of zero width and glyphs without an image are passed in
    // and dropped here.
    if (rect.width <= 0 || rect.height <= 0) return;
    if (colour.a == 0 && !texture && !page) return;
    std::optional<Rectangle> pixels;
    if (clip) {
        // Clips are compared as whole pixels, so two that differ by a fraction can share a batch.
        // One that rounds to nothing hides the quad completely.
        pixels = Rectangle{int(std::lround(clip->x)), int(std::lround(clip->y)),
                           int(std::lround(clip->right())), int(std::lround(clip->bottom()))};
        if (pixels->right <= pixels->left || pixels->bottom <= pixels->top) return;
    }
    auto same_clip = [&](const Batch& b) {
        if (b.clip.has_value() != pixels.has_value()) return false;
        if (!pixels) return true;
        return b.clip->left == pixels->left && b.clip->top == pixels->top &&
               b.clip->right == pixels->right && b.clip->bottom == pixels->bottom;
    };
    // Only the last batch may be extended; adding to an earlier one would draw this quad beneath
    // things painted before it.
    if (batches_.empty() || batches_.back().texture != texture || batches_.back().page != page ||
        !same_clip(batches_.back())) {
        batches_.push_back(Batch{texture, page, pixels, {}, {}});
    }
    Batch& b = batches_.back();
    // The edges are rounded, not the size, so neighbours that share an edge still do: 0.4 to 10.6
    // and 10.6 to 20.2 become 0 to 11 and 11 to 20.
    float x0 = std::round(rect.x), y0 = std::round(rect.y);
    float x1 = std::round(rect.right()), y1 = std::round(rect.bottom());
    uint8_t r = premultiply(colour.r, colour.a), g = premultiply(colour.g, colour.a),
            bl = premultiply(colour.b, colour.a);
    int base = int(b.vertices.size());
    b.vertices.push_back({x0, y0, r, g, bl, colour.a, u0, v0});
    b.vertices.push_back({x1, y0, r, g, bl, colour.a, u1, v0});
    b.vertices.push_back({x1, y1, r, g, bl, colour.a, u1, v1});
    b.vertices.push_back({x0, y1, r, g, bl, colour.a, u0, v1});
    // Two triangles over the four new corners; the second quad of a batch has base 4 and adds 4,
    // 5, 6, 4, 6, 7.
    for (int i : {0, 1, 2, 0, 2, 3}) b.indices.push_back(base + i);
}

void Painter::paint_box(Element& e, const RectF& border, const std::optional<RectF>& clip) {
    const ComputedStyle& s = e.computed_style();
    const Box& box = e.box();
    const float* w = box.border_width;
    // Widths run top, right, bottom, left. The top and bottom strips take the full width and the
    // sides only the height between them, so no corner is painted twice, which would show with
    // translucent colours. A 100 by 50 box with borders of 2 leaves 96 by 46 inside.
    RectF inside{border.x + w[3], border.y + w[0], border.width - w[1] - w[3],
                 border.height - w[0] - w[2]};
    quad(inside, s.background, clip);
    quad({border.x, border.y, border.width, w[0]}, s.border_colour[0], clip);
    quad({border.x, border.bottom() - w[2], border.width, w[2]}, s.border_colour[2], clip);
    quad({border.x, border.y + w[0], w[3], inside.height}, s.border_colour[3], clip);
    quad({border.right() - w[1], border.y + w[0], w[1], inside.height}, s.border_colour[1], clip);
}

void Painter::paint(Element& e, const std::optional<RectF>& clip, bool deferred_pass) {
    if (e.is_text()) {
        for (const TextRun& run : e.box().runs) {
            if (!run.font) continue;
            // The pen keeps its fraction and is rounded for each glyph separately, so rounding
            // errors do not add up along the run.
            float pen = run.x;
            float baseline = std::round(run.baseline);
            const Glyph* previous = nullptr;
            size_t at = 0;
            while (at < run.text.size()) {
                const Glyph& g = run.font->glyph(next_code_point(run.text, at));
                if (previous) pen += run.font->kerning(*previous, g);
                // A glyph without a page has no image, but its advance still moves the pen.
                if (g.page >= 0) {
                    const AtlasPage* page = run.font->pages()[size_t(g.page)].get();
                    constexpr float size = float(AtlasPage::kSize);
                    RectF r{std::round(pen) + float(g.left), baseline - float(g.top),
                            float(g.width), float(g.height)};
                    quad(r, run.colour, clip, 0, page, float(g.atlas_x) / size,
                         float(g.atlas_y) / size, float(g.atlas_x + g.width) / size,
                         float(g.atlas_y + g.height) / size);
                }
                pen += g.advance;
                // Kept by address for kerning, so the font must not move this glyph while it looks
                // up the next one.
                previous = &g;
            }
        }
        return;
    }
    const ComputedStyle& s = e.computed_style();
    if (s.display == Display::none) return;
    // Painting it in place would let later siblings and documents cover it and scrolling ancestors
    // cut it off.
    if (is_drop_box(e) && !deferred_pass) {
        deferred_ = &e;
        return;
    }
    const Box& box = e.box();
    if (!box.fragments.empty()) {
        for (const RectF& f : box.fragments) paint_box(e, f, clip);
    } else {
        paint_box(e, box.border, clip);
    }
    if (e.tag() == "img" && e.texture_) {
        quad(box.content_box(), Colour{255, 255, 255, 255}, clip, e.texture_, nullptr, 0, 0, 1, 1);
    }
    // Applies to the children only; the box above and the scroll bar below use the outer clip.
    std::optional<RectF> inner = scrolls(e) ? intersect(clip, box.padding_box()) : clip;
    // Flow and text first, positioned children second, the reverse of hit_element.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& child : e.children()) {
            bool positioned =
                !child->is_text() && child->computed_style().position == Position::absolute;
            if (positioned == (pass == 1)) paint(*child, inner, false);
        }
    }
    if (box.scrollbar && e.scrollbar_[1] && e.scrollbar_[2]) {
        quad(box.track, e.scrollbar_[1]->computed_style().background, clip);
        quad(box.bar, e.scrollbar_[2]->computed_style().background, clip);
    }
}

void Painter::paint_all() {
    for (const auto& document : context_.documents()) {
        if (document->is_shown()) paint(*document, std::nullopt, false);
    }
    if (deferred_) paint(*deferred_, std::nullopt, true);
    flush();
}

void Painter::flush() {
    RenderInterface* render = context_.render_interface();
    if (!render) return;
    // Atlas pages grow while text is painted, so they are uploaded once all glyphs are known.
    for (const Batch& b : batches_) {
        if (!b.page) continue;
        auto& slot = context_.atlas_textures_[b.page];
        // Pages shared by several batches are uploaded once, since the first one brings the
        // version up to date. An old texture is released before any drawing starts, so no batch of
        // this flush refers to it.
        if (slot.handle && slot.version == b.page->version) continue;
        if (slot.handle) render->release_texture(slot.handle);
        slot.handle =
            render->generate_texture(b.page->rgba.data(), {AtlasPage::kSize, AtlasPage::kSize});
        slot.version = b.page->version;
    }
    bool scissor = false;
    Rectangle current;
    render->enable_scissor_region(false);
    for (const Batch& b : batches_) {
        if (b.clip.has_value() != scissor) {
            scissor = b.clip.has_value();
            render->enable_scissor_region(scissor);
        }
        // The region is sent only when it differs from the last one, so the renderer has to keep
        // it while scissoring is off.
        if (b.clip && (b.clip->left != current.left || b.clip->top != current.top ||
                       b.clip->right != current.right || b.clip->bottom != current.bottom)) {
            current = *b.clip;
            render->set_scissor_region(current);
        }
        // Glyph batches carry no handle of their own; theirs is looked up now because the upload
        // above may have replaced it.
        TextureHandle texture = b.page ? context_.atlas_textures_[b.page].handle : b.texture;
        GeometryHandle g = render->compile_geometry(b.vertices.data(), b.vertices.size(),
                                                    b.indices.data(), b.indices.size());
        render->render_geometry(g, {0, 0}, texture);
        render->release_geometry(g);
    }
    if (scissor) render->enable_scissor_region(false);
    batches_.clear();
}

}  // namespace lanterix::ui
