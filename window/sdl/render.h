#pragma once

// SDL's 2D renderer, as far as the program's interface drawing uses it.

#include <cstdint>
#include <string>

#include "window/sdl/sdl.h"

namespace korvid::sdl {

// One vertex of SDL_RenderGeometry: position in pixels, colour bytes (which modulate the
// texture), texture coordinate.
struct Vertex {
    float x = 0, y = 0;
    uint8_t r = 0, g = 0, b = 0, a = 0;
    float u = 0, v = 0;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

enum RendererFlags : uint32_t {
    renderer_software = 1u << 0,
    renderer_vsync = 1u << 1,
    renderer_target_texture = 1u << 2,
};

// The default renderer for the window, or SDL's software renderer with renderer_software.
Renderer* create_renderer(Window* window, uint32_t flags);
void destroy_renderer(Renderer* renderer);
// SDL's name of the driver ("software", "opengl", ...).
std::string renderer_name(Renderer* renderer);
int set_render_vsync(Renderer* renderer, bool on);
void renderer_output_size(Renderer* renderer, int& width, int& height);

// A blend mode: opaque for the caller.
using BlendMode = int;
constexpr BlendMode blend_none = 0;
// colour and alpha = source x 1 + destination x (1 - source alpha).
BlendMode premultiplied_blend();
int set_draw_blend_mode(Renderer* renderer, BlendMode mode);
int set_texture_blend_mode(Texture* texture, BlendMode mode);
// Samples the texture bilinearly when it is drawn larger or smaller than it is.
int set_texture_linear_scaling(Texture* texture);

// Null resets the viewport to the whole target or turns the clip rectangle off.
int set_viewport(Renderer* renderer, const Rect* rect);
int set_clip_rect(Renderer* renderer, const Rect* rect);
int set_draw_color(Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
int clear(Renderer* renderer);
void present(Renderer* renderer);

int render_geometry(Renderer* renderer, Texture* texture, const Vertex* vertices, int count,
                    const int* indices, int index_count);
// Copies the whole texture over the whole target.
int render_copy(Renderer* renderer, Texture* texture);

enum class TextureAccess { fixed, streaming, target };
// Textures whose bytes are R, G, B, A in memory.
Texture* create_rgba_texture(Renderer* renderer, TextureAccess access, int width, int height);
Texture* create_texture_from_surface(Renderer* renderer, Surface* surface);
void destroy_texture(Texture* texture);
int update_texture(Texture* texture, const void* pixels, int pitch);
// Null returns to the window.
int set_render_target(Renderer* renderer, Texture* target);
// Reads the current target as R, G, B, A bytes.
int read_pixels_rgba(Renderer* renderer, void* pixels, int pitch);

}  // namespace korvid::sdl
