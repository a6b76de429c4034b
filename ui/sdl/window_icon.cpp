/*
 * Decodes the embedded PNG, copies it into an SDL surface and hands that to the window. Both ways
 * of failing, decoding and surface creation, leave the surface null and their reason in SDL's
 * error text, so one place reports them.
 */
#include "ui/sdl/window_icon.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/icon/embedded_icon.h"
#include "png/png.h"

namespace lanterix::frontend {

namespace sdl = korvid::sdl;

void set_window_icon(sdl::Window* window) {
    const void* data = nullptr;
    size_t size = 0;
    if (!window || !lanterix::embedded_icon(&data, &size)) return;
    PngImage image;
    std::string message;
    sdl::Surface* surface = nullptr;
    if (!png_decode_rgba(static_cast<const uint8_t*>(data), size, image, &message)) {
        // The decoder's message goes into SDL's error slot because the report below reads its
        // reason from there.
        sdl::set_error(message);
    } else if ((surface = sdl::create_rgba_surface(int(image.width), int(image.height)))) {
        uint8_t* pixels = sdl::surface_pixels(surface);
        int pitch = sdl::surface_pitch(surface);
        for (uint32_t y = 0; y < image.height; ++y) {
            // Copied by rows, since the surface's pitch can exceed four bytes times the width.
            std::memcpy(pixels + size_t(y) * size_t(pitch),
                        image.pixels.data() + size_t(y) * image.width, size_t(image.width) * 4);
        }
    }
    if (!surface) {
        std::printf("lanterix: window icon: %s\n", sdl::error().c_str());
        return;
    }
    sdl::set_window_icon(window, surface);
    sdl::free_surface(surface);
}

}  // namespace lanterix::frontend
