/*
 * Feeds raw input to the PNG decoder and traps unless success yields width * height pixels and
 * failure yields an error and an empty image.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "png/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PngImage image;
    std::string error;
    if (png_decode_rgba(data, size, image, &error)) {
        if (image.pixels.size() != size_t(image.width) * image.height) __builtin_trap();
    } else if (error.empty() || image.width || image.height || !image.pixels.empty()) {
        __builtin_trap();
    }
    return 0;
}
