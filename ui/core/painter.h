#pragma once

// Turns laid-out documents into triangles for the render interface: backgrounds, borders,
// images, text and scroll bars, in paint order, batched by texture and clip rectangle.

#include <optional>
#include <vector>

#include "ui/core/box.h"
#include "ui/system/interfaces.h"

namespace lanterix::ui {

class Context;
class Element;
struct AtlasPage;

class Painter {
public:
    explicit Painter(Context& context) : context_(context) {}
    void paint_all();
    // The topmost element that takes the pointer at a point, or null.
    static Element* hit(Context& context, float x, float y);

private:
    struct Batch {
        TextureHandle texture = 0;
        const AtlasPage* page = nullptr;
        std::optional<Rectangle> clip;
        std::vector<Vertex> vertices;
        std::vector<int> indices;
    };
    void paint(Element& e, const std::optional<RectF>& clip, bool deferred_pass);
    void paint_box(Element& e, const RectF& border, const std::optional<RectF>& clip);
    void quad(const RectF& rect, Colour colour, const std::optional<RectF>& clip,
              TextureHandle texture = 0, const AtlasPage* page = nullptr, float u0 = 0,
              float v0 = 0, float u1 = 0, float v1 = 0);
    void flush();

    Context& context_;
    std::vector<Batch> batches_;
    Element* deferred_ = nullptr;
};

}  // namespace lanterix::ui
