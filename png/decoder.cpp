/*
 * Decodes PNG data, from memory or from disk, into one 32-bit word per pixel. The public decoding
 * functions lead into decode, which walks the chunks in file order, checks their CRCs and gathers
 * header fields, palette, transparency and the joined IDAT bytes in one DecodeState. Pixel data is
 * worked on only once IEND arrives: finish_image then checks the header, inflates, undoes the row
 * filters and converts the rows. Helpers return a message pointer that is null on success, and
 * decode turns a message into an empty image and a false result.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fstream>

#include "png/checksum.h"
#include "png/inflate.h"
#include "png/png.h"
#include "png/zlib_stream.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kMaxDimension = png_max_dimension;
constexpr size_t kReadPiece = 65536;
// The largest accepted image with its data stored uncompressed, and a quarter more for chunk
// and block headers and ancillary chunks: no PNG this decoder accepts needs a larger file.
constexpr uint64_t kMaxFileBytes =
    uint64_t(kMaxDimension) * (uint64_t(kMaxDimension) * 4 + 1) / 4 * 5;
// Bit 5 of a chunk type's first byte marks an ancillary chunk that a decoder may skip.
constexpr uint8_t kAncillaryBit = 0x20;

// PNG colour types.
constexpr uint8_t kGrey = 0;
constexpr uint8_t kRgb = 2;
constexpr uint8_t kPalette = 3;
constexpr uint8_t kGreyAlpha = 4;
constexpr uint8_t kRgba = 6;

// Assembles the value from single bytes, so host byte order and the alignment of p do not matter;
// 00 00 01 02 gives 258. The caller guarantees four readable bytes.
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

// Nothing is masked, so each channel must be at most 255; r 1, g 2, b 3, a 255 gives 0xFF030201.
uint32_t rgba_word(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

bool is_type(const uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// Holds header values just as the chunks gave them; check_header must pass before their ranges are
// relied on.
struct DecodeState {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bit_depth = 0;
    uint8_t colour_type = kGrey;
    uint8_t interlace = 0;
    bool have_header = false;
    std::array<uint32_t, 256> palette{};  // R | G << 8 | B << 16 | A << 24
    unsigned palette_size = 0;
    // The colour that tRNS makes fully transparent; grey images use only key[0]. All 16 bits are
    // kept, so a key above 255 matches no 8-bit sample.
    uint16_t key[3] = {};
    bool have_key = false;
    std::vector<uint8_t> image_data;
};

// Handles IHDR, PLTE and tRNS; returns the failure message or null.
const char* read_header_chunk(DecodeState& s, const uint8_t* type, const uint8_t* body,
                              uint32_t length) {
    if (is_type(type, "IHDR")) {
        if (length != 13) return "png: bad IHDR";
        if (body[10] != 0 || body[11] != 0) return "png: unknown compression or filter method";
        s.width = be32(body);
        s.height = be32(body + 4);
        s.bit_depth = body[8];
        s.colour_type = body[9];
        s.interlace = body[12];
        s.have_header = true;
    } else if (is_type(type, "PLTE")) {
        // The division drops an incomplete last entry and the cap protects the array: 800 bytes
        // give 266 entries, cut to 256. Entries are written opaque, so palette alpha from tRNS
        // lasts only if that chunk comes after PLTE.
        s.palette_size = std::min<uint32_t>(length / 3, 256);
        for (unsigned i = 0; i < s.palette_size; ++i)
            s.palette[i] = rgba_word(body[3 * i], body[3 * i + 1], body[3 * i + 2], 255);
    } else if (is_type(type, "tRNS")) {
        // The body's meaning depends on the colour type, so IHDR has to come first. A body too
        // short for its type is ignored without an error.
        if (s.colour_type == kPalette && length > 0) {
            // Only the alpha byte changes, and palette entries beyond the end of this list keep
            // the 255 set by PLTE.
            uint32_t n = std::min<uint32_t>(length, 256);
            for (uint32_t i = 0; i < n; ++i)
                s.palette[i] = (s.palette[i] & 0x00FFFFFF) | uint32_t(body[i]) << 24;
        } else if (s.colour_type == kGrey && length >= 2) {
            s.key[0] = be16(body);
            s.have_key = true;
        } else if (s.colour_type == kRgb && length >= 6) {
            s.key[0] = be16(body);
            s.key[1] = be16(body + 2);
            s.key[2] = be16(body + 4);
            s.have_key = true;
        }
    } else if (!(type[0] & kAncillaryBit)) {
        // Ancillary types pass silently: the first letter of gAMA is 0x67, which has bit 5 set,
        // while an upper-case letter such as 0x41 ends up here.
        return "png: unknown critical chunk";
    }
    return nullptr;
}

// Converts one unfiltered row into pixel words; returns the failure message or null.
const char* convert_row(const DecodeState& s, const uint8_t* row, uint32_t* out) {
    const uint32_t w = s.width;
    switch (s.colour_type) {
        case kGrey:
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t g = row[x];
                uint32_t a = s.have_key && g == s.key[0] ? 0 : 255;
                out[x] = rgba_word(g, g, g, a);
            }
            break;
        case kRgb:
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* p = row + 3 * x;
                bool keyed = s.have_key && p[0] == s.key[0] && p[1] == s.key[1] && p[2] == s.key[2];
                out[x] = rgba_word(p[0], p[1], p[2], keyed ? 0 : 255);
            }
            break;
        case kPalette:
            for (uint32_t x = 0; x < w; ++x) {
                // The limit is the number of entries PLTE supplied, not the array's 256, so a
                // pixel cannot pick an entry the file never defined.
                if (row[x] >= s.palette_size) return "png: palette index out of range";
                out[x] = s.palette[row[x]];
            }
            break;
        case kGreyAlpha:
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t g = row[2 * x];
                out[x] = rgba_word(g, g, g, row[2 * x + 1]);
            }
            break;
        // Only kRgba gets here, because check_header has refused unknown types. On a little-endian
        // host the bytes R, G, B, A already form the pixel word in memory, so the row is copied
        // whole.
        default:
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(out, row, size_t(w) * 4);
            } else {
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t* p = row + 4 * x;
                    out[x] = rgba_word(p[0], p[1], p[2], p[3]);
                }
            }
            break;
    }
    return nullptr;
}

// Checks the recorded header at IEND; returns the failure message or null.
const char* check_header(const DecodeState& s, unsigned& bytes_per_pixel) {
    if (!s.have_header) return "png: missing IHDR or IEND";
    if (s.width < 1 || s.width > kMaxDimension || s.height < 1 || s.height > kMaxDimension)
        return "png: unsupported dimensions";
    if (s.bit_depth != 8) return "png: only 8-bit channels are supported";
    if (s.interlace != 0) return "png: interlaced images are not supported";
    switch (s.colour_type) {
        case kGrey:
            bytes_per_pixel = 1;
            break;
        case kRgb:
            bytes_per_pixel = 3;
            break;
        case kPalette:
            if (s.palette_size == 0) return "png: palette image without PLTE";
            bytes_per_pixel = 1;
            break;
        case kGreyAlpha:
            bytes_per_pixel = 2;
            break;
        case kRgba:
            bytes_per_pixel = 4;
            break;
        default:
            return "png: unknown colour type";
    }
    return nullptr;
}

const char* finish_image(DecodeState& s, PngImage& image, std::string* error) {
    unsigned bpp = 0;
    if (const char* failure = check_header(s, bpp)) return failure;
    const size_t stride = size_t(bpp) * s.width;
    // Each row carries one filter byte before its pixels: an RGB image 2 wide and 3 high has a
    // stride of 6 and needs (6 + 1) * 3 = 21 bytes.
    const size_t expected = (stride + 1) * s.height;
    std::vector<uint8_t> raw;
    if (!zlib_decompress(s.image_data.data(), s.image_data.size(), raw, expected, error)) return "";
    // The row loop reads exactly this many bytes, so a shorter result would send it past the end
    // of raw.
    if (raw.size() != expected) return "png: image data is the wrong size";
    s.image_data = {};

    image.width = s.width;
    image.height = s.height;
    image.pixels.resize(size_t(s.width) * s.height);
    // The row above the first counts as zeros, which lets the first row take the same path as the
    // others.
    const std::vector<uint8_t> zero_row(stride, 0);
    const uint8_t* prev = zero_row.data();
    for (uint32_t y = 0; y < s.height; ++y) {
        uint8_t* line = raw.data() + y * (stride + 1);
        if (!png_unfilter_row(line[0], line + 1, prev, stride, bpp))
            return "png: unknown filter type";
        if (const char* failure =
                convert_row(s, line + 1, image.pixels.data() + size_t(y) * s.width))
            return failure;
        // Filters refer to the unfiltered bytes of the row above, which now lie in raw, so rows
        // must be handled from top to bottom.
        prev = line + 1;
    }
    return nullptr;
}

}  // namespace

namespace {

bool decode(const uint8_t* data, size_t size, PngImage& image, std::string* error) {
    image = PngImage{};
    auto fail = [&](const char* message) {
        // An empty message means a lower layer has already set its own.
        if (*message) set_error(error, message);
        image = PngImage{};
        return false;
    };
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return fail("png: not a PNG file");

    DecodeState state;
    size_t offset = 8;
    // Twelve bytes are the length, type and CRC of a chunk with an empty body. This test and the
    // next one keep offset from passing size, so the unsigned subtractions cannot wrap.
    while (size - offset >= 12) {
        const uint32_t length = be32(data + offset);
        // With 40 bytes left, 28 is the largest length that passes.
        if (length > size - offset - 12) return fail("png: chunk runs past the end of the file");
        const uint8_t* type = data + offset + 4;
        const uint8_t* body = type + 4;
        if (png_crc32(type, size_t(length) + 4) != be32(body + length))
            return fail("png: chunk CRC mismatch");
        if (is_type(type, "IDAT")) {
            // The IDAT bodies are pieces of one zlib stream that may be cut at any byte, so they
            // are joined before inflating.
            state.image_data.insert(state.image_data.end(), body, body + length);
        } else if (is_type(type, "IEND")) {
            if (const char* failure = finish_image(state, image, error)) return fail(failure);
            return true;
        } else if (const char* failure = read_header_chunk(state, type, body, length)) {
            return fail(failure);
        }
        offset += size_t(length) + 12;
    }
    return fail("png: missing IHDR or IEND");
}

}  // namespace

// Turns a failed allocation anywhere in the decoding into an ordinary error with an empty image.
bool png_decode_rgba(const uint8_t* data, size_t size, PngImage& image, std::string* error) {
    try {
        return decode(data, size, image, error);
    } catch (const std::bad_alloc&) {
        image = PngImage{};
        set_error(error, "png: out of memory");
        return false;
    }
}

// Reads just the first 24 bytes and checks neither the CRC nor the range of the dimensions, so
// success does not mean that the image will decode. On failure width and height stay unchanged.
bool png_read_size(const std::filesystem::path& path, uint32_t& width, uint32_t& height) {
    // The signature, then IHDR's length, type, width and height.
    uint8_t head[24];
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    if (std::memcmp(head, kSignature, 8) != 0 || be32(head + 8) != 13 ||
        !is_type(head + 12, "IHDR")) {
        return false;
    }
    width = be32(head + 16);
    height = be32(head + 20);
    return true;
}

bool png_read_rgba(const std::filesystem::path& path, PngImage& image, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        set_error(error, "png: cannot open the file");
        return false;
    }
    auto fail = [&](const char* message) {
        image = PngImage{};
        set_error(error, message);
        return false;
    };
    std::error_code ec;
    // Only a regular file is asked for its size. For other sources, or when the query fails, the
    // limit inside the read loop takes over.
    const uint64_t listed = std::filesystem::is_regular_file(path, ec) && !ec
                                ? std::filesystem::file_size(path, ec)
                                : 0;
    if (!ec && listed > kMaxFileBytes) return fail("png: file too large");
    std::vector<uint8_t> bytes;
    try {
        for (;;) {
            const size_t old = bytes.size();
            // Grows by a full piece and is then cut to what arrived: a file of 100000 bytes comes
            // as 65536 and then 34464.
            bytes.resize(old + kReadPiece);
            file.read(reinterpret_cast<char*>(bytes.data() + old), std::streamsize(kReadPiece));
            const size_t got = size_t(file.gcount());
            bytes.resize(old + got);
            // A source that is no PNG, or that never ends (a device, a pipe), is not read to
            // its end.
            if (bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) != 0)
                return fail("png: not a PNG file");
            if (bytes.size() > kMaxFileBytes) return fail("png: file too large");
            // A read that gets less than it asked for puts the stream in a failed state, so the
            // last partial piece is kept and then ends the loop.
            if (got == 0 || !file) break;
        }
    } catch (const std::bad_alloc&) {
        return fail("png: out of memory");
    }
    file.close();
    return png_decode_rgba(bytes.data(), bytes.size(), image, error);
}
