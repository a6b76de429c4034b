#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A decoded image: width x height words, row-major from the top, each R | G << 8 | B << 16 |
// A << 24. Every failed decode leaves it empty (0 x 0, no pixels).
struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
};

// Largest width and height the decoder accepts and the encoder writes.
inline constexpr uint32_t png_max_dimension = 16384;

// Decodes an 8-bit, non-interlaced PNG held in memory into RGBA; messages begin with "png: ",
// "zlib: " or "inflate: ". No exception leaves it.
bool png_decode_rgba(const uint8_t* data, size_t size, PngImage& image, std::string* error);

// Reads the whole file and decodes it; a file that cannot be opened leaves `image` unchanged.
// A file larger than any PNG of the largest accepted image is not read.
bool png_read_rgba(const std::filesystem::path& path, PngImage& image, std::string* error);

// Reads only the image size from the file's header, without decoding anything; false when the
// file does not begin with the PNG signature and a whole IHDR chunk.
bool png_read_size(const std::filesystem::path& path, uint32_t& width, uint32_t& height);

// Encodes width x height pixels as an 8-bit RGBA PNG file held in memory; false with a
// "png: " message for a side above png_max_dimension or when memory runs out.
bool png_encode_rgba(const uint32_t* rgba, uint32_t width, uint32_t height,
                     std::vector<uint8_t>& out, std::string* error);

// The same, giving no reason: an empty vector when it fails.
std::vector<uint8_t> png_encode_rgba(const uint32_t* rgba, uint32_t width, uint32_t height);

// Encodes and writes the file through a temporary file renamed into place, so the old file
// stays unless every byte of the new one was written. The reason of a failure goes to `error`
// when one is given ("png: " and the file and the system's reason for a write).
bool png_write_rgba(const std::filesystem::path& path, const uint32_t* rgba, uint32_t width,
                    uint32_t height, std::string* error = nullptr);

// Reverses one row's filter (PNG filter method 0) in place; false for a type above 4.
bool png_unfilter_row(unsigned filter, uint8_t* row, const uint8_t* previous, size_t length,
                      unsigned bytes_per_pixel);

// Appends one chunk: length, type, data and the CRC-32 of type and data.
void png_write_chunk(std::vector<uint8_t>& out, const char type[4],
                     const std::vector<uint8_t>& data);

// Appends `value` most significant byte first.
void put_be32(std::vector<uint8_t>& out, uint32_t value);
