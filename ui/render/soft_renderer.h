#pragma once

// A render interface that draws into a premultiplied RGBA buffer in main memory: one uint32 per
// pixel, red in the lowest byte. Used by one thread.

#include <cstdint>
#include <vector>

#include "ui/system/interfaces.h"

namespace lanterix::frontend {

struct PixelBox;
struct SplitRect;

class SoftRenderer : public ui::RenderInterface {
public:
    ~SoftRenderer() override;

    // Sets the size and clears every pixel to transparent.
    void resize(uint32_t width, uint32_t height);
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    const std::vector<uint32_t>& pixels() const { return pixels_; }

    ui::GeometryHandle compile_geometry(const ui::Vertex* vertices, size_t vertex_count,
                                        const int* indices, size_t index_count) override;
    void render_geometry(ui::GeometryHandle geometry, ui::Vector2f translation,
                         ui::TextureHandle texture) override;
    void release_geometry(ui::GeometryHandle geometry) override;
    // PNG only, read through the installed file interface and premultiplied with rounding.
    ui::TextureHandle load_texture(ui::Vector2i& dimensions, const std::string& source) override;
    ui::TextureHandle generate_texture(const uint8_t* bytes, ui::Vector2i dimensions) override;
    void release_texture(ui::TextureHandle texture) override;
    void enable_scissor_region(bool enable) override;
    void set_scissor_region(ui::Rectangle region) override;

private:
    struct Geometry {
        std::vector<ui::Vertex> vertices;
        std::vector<int> indices;
    };
    struct Texture {
        int32_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    // The target, or the part of it inside the scissor.
    PixelBox clip_box() const;
    // The triangle, drawn inside `clip`, the clip box.
    void rasterize_triangle(const ui::Vertex& a, const ui::Vertex& b, const ui::Vertex& c,
                            ui::Vector2f translation, const Texture* texture, const PixelBox& clip);
    // A rectangle's two triangles drawn row by row with the pixels rasterize_triangle gives
    // them; false, with nothing drawn, where that sameness is not certain.
    bool draw_flat_rect(const SplitRect& rect, const PixelBox& clip);
    bool draw_textured_rect(const SplitRect& rect, const Texture& texture, const PixelBox& clip);

    std::vector<uint32_t> pixels_;
    uint32_t width_ = 0, height_ = 0;
    bool scissor_enabled_ = false;
    int32_t scissor_[4] = {0, 0, 0, 0};  // left, top, right, bottom
};

// Blends an overlay image (premultiplied) onto an opaque frame with its top-left corner at
// (x, y); the parts outside the frame are dropped.
void composite_overlay(uint32_t* frame, uint32_t frame_width, uint32_t frame_height,
                       const uint32_t* overlay, uint32_t overlay_width, uint32_t overlay_height,
                       uint32_t x, uint32_t y);

}  // namespace lanterix::frontend
