/*
 * Draws the interface through SDL's 2D renderer, mostly by passing calls straight on while hiding
 * SDL's types. A frame sets its state (target, viewport, clip, colour, blend mode), submits
 * geometry or copies a texture, and ends with present(). Vertices and rectangles are reinterpreted
 * in place instead of converted, so their memory layout is part of the contract. Most calls return
 * SDL's own result, where 0 is success and a negative number is failure.
 */
#include "window/sdl/render.h"

#include <SDL.h>

#include <cstddef>

namespace korvid::sdl {

// Geometry is handed to SDL without copying: our vertex must be SDL2's.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
// The position starts at byte 0, the colour at 8 and the texture coordinate at 12, 20 bytes in
// all. A field added to or moved in Vertex would make SDL read the wrong bytes.
static_assert(offsetof(Vertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));
static_assert(sizeof(Rect) == sizeof(SDL_Rect));

Renderer* create_renderer(Window* window, uint32_t flags) {
    Uint32 sdl_flags = (flags & renderer_software) ? SDL_RENDERER_SOFTWARE : 0;
    if (flags & renderer_vsync) sdl_flags |= SDL_RENDERER_PRESENTVSYNC;
    if (flags & renderer_target_texture) sdl_flags |= SDL_RENDERER_TARGETTEXTURE;
    // Index -1 lets SDL pick the first render driver that supports the requested flags.
    return SDL_CreateRenderer(window, -1, sdl_flags);
}

void destroy_renderer(Renderer* renderer) {
    if (renderer) SDL_DestroyRenderer(renderer);
}

std::string renderer_name(Renderer* renderer) {
    SDL_RendererInfo info{};
    // The name is tested too, because building a std::string from a null pointer is undefined.
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
    return info.name;
}

int set_render_vsync(Renderer* renderer, bool on) {
    return SDL_RenderSetVSync(renderer, on);
}

void renderer_output_size(Renderer* renderer, int& width, int& height) {
    // Zeroed first, so the caller gets 0 by 0 if SDL fails without writing the sizes.
    width = height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
}

BlendMode premultiplied_blend() {
    // Premultiplied colour already contains its alpha, so the source factor is one. White at half
    // opacity is stored as 128 with alpha 128; over a destination of 255 it gives 128 + 127 = 255,
    // still white.
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                      SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                      SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

int set_draw_blend_mode(Renderer* renderer, BlendMode mode) {
    return SDL_SetRenderDrawBlendMode(renderer, static_cast<SDL_BlendMode>(mode));
}

int set_texture_blend_mode(Texture* texture, BlendMode mode) {
    return SDL_SetTextureBlendMode(texture, static_cast<SDL_BlendMode>(mode));
}

int set_texture_linear_scaling(Texture* texture) {
    return SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
}

int set_viewport(Renderer* renderer, const Rect* rect) {
    return SDL_RenderSetViewport(renderer, reinterpret_cast<const SDL_Rect*>(rect));
}

// The clip rectangle is relative to the current viewport, so set the viewport first.
int set_clip_rect(Renderer* renderer, const Rect* rect) {
    return SDL_RenderSetClipRect(renderer, reinterpret_cast<const SDL_Rect*>(rect));
}

int set_draw_color(Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return SDL_SetRenderDrawColor(renderer, r, g, b, a);
}

int clear(Renderer* renderer) {
    return SDL_RenderClear(renderer);
}
void present(Renderer* renderer) {
    SDL_RenderPresent(renderer);
}

int render_geometry(Renderer* renderer, Texture* texture, const Vertex* vertices, int count,
                    const int* indices, int index_count) {
    // With null indices SDL takes the vertices in order, three to a triangle; a null texture draws
    // plain vertex colours.
    return SDL_RenderGeometry(renderer, texture, reinterpret_cast<const SDL_Vertex*>(vertices),
                              count, indices, index_count);
}

int render_copy(Renderer* renderer, Texture* texture) {
    return SDL_RenderCopy(renderer, texture, nullptr, nullptr);
}

Texture* create_rgba_texture(Renderer* renderer, TextureAccess access, int width, int height) {
    int sdl_access = SDL_TEXTUREACCESS_STATIC;
    if (access == TextureAccess::streaming) sdl_access = SDL_TEXTUREACCESS_STREAMING;
    if (access == TextureAccess::target) sdl_access = SDL_TEXTUREACCESS_TARGET;
    // RGBA32 names the byte order in memory, so SDL maps it to a different packed format on
    // little-endian and big-endian machines.
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, sdl_access, width, height);
}

Texture* create_texture_from_surface(Renderer* renderer, Surface* surface) {
    return SDL_CreateTextureFromSurface(renderer, surface);
}

void destroy_texture(Texture* texture) {
    if (texture) SDL_DestroyTexture(texture);
}

int update_texture(Texture* texture, const void* pixels, int pitch) {
    // The null rectangle replaces the whole texture. The pitch is the bytes from one row to the
    // next, at least width x 4: 1024 for a tightly packed width of 256.
    return SDL_UpdateTexture(texture, nullptr, pixels, pitch);
}

int set_render_target(Renderer* renderer, Texture* target) {
    return SDL_SetRenderTarget(renderer, target);
}

// When the window is the target, call this before present(), after which the back buffer's
// contents are undefined.
int read_pixels_rgba(Renderer* renderer, void* pixels, int pitch) {
    return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels, pitch);
}

}  // namespace korvid::sdl
