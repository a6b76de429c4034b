#pragma once

// The render interface over SDL's 2D renderer: SDL_RenderGeometry with premultiplied-alpha
// blending and the clip rectangle. A renderer that refuses the custom blend mode (SDL2's
// software renderer does) is drawn through a SoftRenderer whose image is copied into a
// streaming texture at the end of the frame.

#include <memory>
#include <vector>

#include "ui/render/soft_renderer.h"
#include "window/sdl/render.h"

namespace lanterix::frontend {

class RenderInterface_SDL : public ui::RenderInterface {
public:
    explicit RenderInterface_SDL(korvid::sdl::Renderer* renderer);
    ~RenderInterface_SDL() override;

    // Whole-target viewport, clear to opaque black, premultiplied blending.
    void begin_frame();
    // Hands a frame drawn on the CPU to the renderer; nothing to do otherwise.
    void end_frame();
    bool draws_on_cpu() const { return soft_ != nullptr; }

    ui::GeometryHandle compile_geometry(const ui::Vertex* vertices, size_t vertex_count,
                                        const int* indices, size_t index_count) override;
    void render_geometry(ui::GeometryHandle geometry, ui::Vector2f translation,
                         ui::TextureHandle texture) override;
    void release_geometry(ui::GeometryHandle geometry) override;
    ui::TextureHandle load_texture(ui::Vector2i& dimensions, const std::string& source) override;
    ui::TextureHandle generate_texture(const uint8_t* bytes, ui::Vector2i dimensions) override;
    void release_texture(ui::TextureHandle texture) override;
    void enable_scissor_region(bool enable) override;
    void set_scissor_region(ui::Rectangle region) override;

private:
    // The caller keeps the vertices and indices alive until it releases the geometry.
    struct Geometry {
        const ui::Vertex* vertices;
        size_t vertex_count;
        const int* indices;
        size_t index_count;
    };

    korvid::sdl::Renderer* renderer_;
    korvid::sdl::BlendMode blend_;
    korvid::sdl::Rect scissor_;
    bool scissor_on_ = false;
    std::vector<korvid::sdl::Vertex> vertices_;
    std::unique_ptr<SoftRenderer> soft_;
    korvid::sdl::Texture* stream_ = nullptr;
    int stream_width_ = 0, stream_height_ = 0;
};

}  // namespace lanterix::frontend
