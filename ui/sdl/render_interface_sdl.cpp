/*
 * Draws the interface's geometry and textures through one of two back ends, chosen once in the
 * constructor and kept for the object's life. When soft_ is set, the interface methods forward to
 * it and end_frame puts the finished image on the renderer; otherwise they call SDL directly.
 * Handles are plain pointers or values from the chosen back end, so they are only meaningful to
 * the object that issued them. A frame is begin_frame, then the drawing calls, then end_frame.
 */
#include "ui/sdl/render_interface_sdl.h"

#include <cstring>
#include <string>

#include "ui/sdl/image_loader.h"

namespace lanterix::frontend {

namespace sdl = korvid::sdl;

RenderInterface_SDL::RenderInterface_SDL(sdl::Renderer* renderer)
    : renderer_(renderer), blend_(sdl::premultiplied_blend()) {
    // Setting the blend mode is also the test for support: a non-zero result means the renderer
    // refused it, and only then is the CPU renderer created.
    if (sdl::set_draw_blend_mode(renderer_, blend_) != 0) soft_ = std::make_unique<SoftRenderer>();
}

RenderInterface_SDL::~RenderInterface_SDL() {
    // SDL textures belong to their renderer, so this object has to be destroyed before the
    // renderer is.
    sdl::destroy_texture(stream_);
}

void RenderInterface_SDL::begin_frame() {
    sdl::set_viewport(renderer_, nullptr);
    sdl::set_draw_color(renderer_, 0, 0, 0, 255);
    sdl::clear(renderer_);
    if (soft_) {
        int width = 0, height = 0;
        sdl::renderer_output_size(renderer_, width, height);
        // The CPU image follows the output size each frame; end_frame notices a change by
        // comparing it with the streaming texture's size.
        soft_->resize(uint32_t(width), uint32_t(height));
        return;
    }
    // SDL uses the renderer's draw blend mode for geometry without a texture; textured geometry
    // takes the mode set on its texture.
    sdl::set_draw_blend_mode(renderer_, blend_);
}

void RenderInterface_SDL::end_frame() {
    if (!soft_) return;
    int width = int(soft_->width()), height = int(soft_->height());
    if (width == 0 || height == 0) return;
    // The texture is kept between frames and rebuilt only when the size changes. If creation
    // fails, stream_ is null and the next frame tries again.
    if (!stream_ || stream_width_ != width || stream_height_ != height) {
        sdl::destroy_texture(stream_);
        stream_ = sdl::create_rgba_texture(renderer_, sdl::TextureAccess::streaming, width, height);
        stream_width_ = width;
        stream_height_ = height;
        if (!stream_) return;
        sdl::set_texture_blend_mode(stream_, sdl::blend_none);
    }
    // The premultiplied image over the cleared black target is the image's colour itself.
    sdl::update_texture(stream_, soft_->pixels().data(), width * 4);
    // A clip rectangle left over from earlier drawing would cut the copied image.
    sdl::set_clip_rect(renderer_, nullptr);
    sdl::render_copy(renderer_, stream_);
}

ui::GeometryHandle RenderInterface_SDL::compile_geometry(const ui::Vertex* vertices,
                                                         size_t vertex_count, const int* indices,
                                                         size_t index_count) {
    if (soft_) return soft_->compile_geometry(vertices, vertex_count, indices, index_count);
    // Only pointers and counts are stored, so compiling copies no vertices. The handle is the
    // record's address and must be released once.
    return reinterpret_cast<ui::GeometryHandle>(
        new Geometry{vertices, vertex_count, indices, index_count});
}

void RenderInterface_SDL::release_geometry(ui::GeometryHandle geometry) {
    if (soft_) return soft_->release_geometry(geometry);
    delete reinterpret_cast<Geometry*>(geometry);
}

void RenderInterface_SDL::render_geometry(ui::GeometryHandle handle, ui::Vector2f translation,
                                          ui::TextureHandle texture) {
    if (soft_) return soft_->render_geometry(handle, translation, texture);
    const auto* g = reinterpret_cast<const Geometry*>(handle);
    if (!g) return;
    // The scratch buffer is shared by all draws and never shrinks. It grows by half more than
    // needed: 100 vertices make room for 150, so a following draw of 120 allocates nothing. The
    // draw call therefore passes the geometry's own count, not the buffer's size.
    if (vertices_.size() < g->vertex_count) vertices_.resize(g->vertex_count + g->vertex_count / 2);
    for (size_t i = 0; i < g->vertex_count; ++i) {
        const ui::Vertex& in = g->vertices[i];
        vertices_[i] = sdl::Vertex{
            in.x + translation.x, in.y + translation.y, in.r, in.g, in.b, in.a, in.u, in.v};
    }
    sdl::render_geometry(renderer_, reinterpret_cast<sdl::Texture*>(texture), vertices_.data(),
                         int(g->vertex_count), g->indices, int(g->index_count));
}

ui::TextureHandle RenderInterface_SDL::load_texture(ui::Vector2i& dimensions,
                                                    const std::string& source) {
    if (soft_) return soft_->load_texture(dimensions, source);
    std::vector<uint8_t> bytes;
    if (!ui::read_file_bytes(source, bytes)) return 0;

    size_t dot = source.find_last_of('.');
    std::string type = dot == std::string::npos ? std::string() : source.substr(dot + 1);
    // The stream reads straight from bytes, which has to outlive the decoding. The type is the
    // text after the last dot, "png" for "icons/save.png".
    sdl::Surface* surface = IMG_LoadTyped_IO(
        sdl::stream_from_const_memory(bytes.data(), bytes.size()), true, type.c_str());
    if (!surface) return 0;
    // The loop below needs four bytes per pixel with alpha last, so other layouts are converted
    // first. The source surface is freed whether or not that succeeds.
    if (sdl::surface_order(surface) == sdl::PixelOrder::other) {
        sdl::Surface* converted = sdl::convert_to_rgba(surface);
        sdl::free_surface(surface);
        if (!converted) return 0;
        surface = converted;
    }
    int width = sdl::surface_width(surface), height = sdl::surface_height(surface);
    uint8_t* pixels = sdl::surface_pixels(surface);
    int pitch = sdl::surface_pitch(surface);
    // Alpha is the fourth byte in both byte orders.
    for (int y = 0; y < height; ++y) {
        uint8_t* p = pixels + size_t(y) * size_t(pitch);
        for (int x = 0; x < width; ++x, p += 4) {
            // Premultiplied blending expects colour already scaled by alpha. A value of 200 at
            // alpha 128 becomes 200 * 128 / 255 = 100; alpha 255 leaves it unchanged and alpha 0
            // gives 0.
            p[0] = uint8_t(p[0] * p[3] / 255);
            p[1] = uint8_t(p[1] * p[3] / 255);
            p[2] = uint8_t(p[2] * p[3] / 255);
        }
    }
    sdl::Texture* texture = sdl::create_texture_from_surface(renderer_, surface);
    sdl::free_surface(surface);
    if (!texture) return 0;
    sdl::set_texture_blend_mode(texture, blend_);
    // Pictures are drawn at the size the page gives them; glyph atlases are not, so they stay
    // sampled texel by texel.
    sdl::set_texture_linear_scaling(texture);
    // Written only on success; on the failing paths above the caller's value stays as it was.
    dimensions = {width, height};
    return reinterpret_cast<ui::TextureHandle>(texture);
}

ui::TextureHandle RenderInterface_SDL::generate_texture(const uint8_t* bytes,
                                                        ui::Vector2i dimensions) {
    if (soft_) return soft_->generate_texture(bytes, dimensions);
    // The input is tightly packed RGBA, dimensions.x * 4 bytes a row. Unlike in load_texture the
    // colours are not multiplied here, so they must arrive premultiplied.
    sdl::Surface* surface = sdl::create_rgba_surface(dimensions.x, dimensions.y);
    if (!surface) return 0;
    uint8_t* pixels = sdl::surface_pixels(surface);
    int pitch = sdl::surface_pitch(surface);
    for (int y = 0; y < dimensions.y; ++y) {
        // Rows are copied one at a time because the surface's pitch may be larger than the packed
        // row.
        std::memcpy(pixels + size_t(y) * size_t(pitch),
                    bytes + size_t(y) * size_t(dimensions.x) * 4, size_t(dimensions.x) * 4);
    }
    sdl::Texture* texture = sdl::create_texture_from_surface(renderer_, surface);
    sdl::free_surface(surface);
    if (texture) sdl::set_texture_blend_mode(texture, blend_);
    return reinterpret_cast<ui::TextureHandle>(texture);
}

void RenderInterface_SDL::release_texture(ui::TextureHandle texture) {
    if (soft_) return soft_->release_texture(texture);
    sdl::destroy_texture(reinterpret_cast<sdl::Texture*>(texture));
}

void RenderInterface_SDL::enable_scissor_region(bool enable) {
    if (soft_) return soft_->enable_scissor_region(enable);
    // Enabling applies the region stored last, so set_scissor_region has to have been called
    // before.
    sdl::set_clip_rect(renderer_, enable ? &scissor_ : nullptr);
    scissor_on_ = enable;
}

void RenderInterface_SDL::set_scissor_region(ui::Rectangle region) {
    if (soft_) return soft_->set_scissor_region(region);
    // Edges become origin and size: left 10 and right 110 give x 10 and width 100. While clipping
    // is off the region is only remembered.
    scissor_ = {region.left, region.top, region.right - region.left, region.bottom - region.top};
    if (scissor_on_) sdl::set_clip_rect(renderer_, &scissor_);
}

}  // namespace lanterix::frontend
