/*
 * Reads a whole stream into memory, decodes it as PNG and copies the pixels into a new RGBA
 * surface, returning null on failure.
 */
#include "ui/sdl/image_loader.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "png/png.h"

namespace lanterix::frontend {

namespace sdl = korvid::sdl;

sdl::Surface* IMG_LoadTyped_IO(sdl::Stream* stream, bool close_stream, const char* type) {
    if (!stream) {
        sdl::set_error("IMG_LoadTyped_IO: no stream");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    // An unknown or zero size leaves the buffer empty for the decoder to judge; the second resize
    // trims it to what was really read.
    int64_t size = sdl::stream_size(stream);
    if (size > 0) {
        bytes.resize(size_t(size));
        bytes.resize(sdl::stream_read(stream, bytes.data(), bytes.size()));
    }
    // Closing before the type and decoding checks covers every later return.
    if (close_stream) sdl::stream_close(stream);
    if (type) {
        std::string lowered(type);
        for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lowered != "png") {
            sdl::set_error(std::string("IMG_LoadTyped_IO: only PNG is supported (got ") + type +
                           ")");
            return nullptr;
        }
    }
    PngImage image;
    std::string message;
    if (!png_decode_rgba(bytes.data(), bytes.size(), image, &message)) {
        sdl::set_error("PNG: " + message);
        return nullptr;
    }
    sdl::Surface* surface = sdl::create_rgba_surface(int(image.width), int(image.height));
    if (!surface) return nullptr;
    uint8_t* pixels = sdl::surface_pixels(surface);
    int pitch = sdl::surface_pitch(surface);
    // Copied row by row because the surface's pitch may exceed the image's tightly packed width x
    // 4 bytes.
    for (uint32_t y = 0; y < image.height; ++y) {
        std::memcpy(pixels + size_t(y) * size_t(pitch),
                    image.pixels.data() + size_t(y) * image.width, size_t(image.width) * 4);
    }
    return surface;
}

}  // namespace lanterix::frontend
