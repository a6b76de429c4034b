#include "png/checksum.h"
#include "png/inflate.h"
#include "png/zlib_stream.h"

namespace {

// CMF: compression method in bits 3-0, window size code in bits 7-4.
constexpr uint8_t kMethodMask = 0x0F;
constexpr uint8_t kMethodDeflate = 8;
constexpr uint8_t kWindowTooLarge = 0x80;
// FLG bit 5: a preset dictionary identifier follows the header.
constexpr uint8_t kPresetDictionary = 0x20;

}  // namespace

bool zlib_decompress(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t expected,
                     std::string* error) {
    out.clear();
    if (size < 6) {
        set_error(error, "zlib: stream too short");
        return false;
    }
    uint8_t cmf = data[0];
    uint8_t flg = data[1];
    if ((cmf & kMethodMask) != kMethodDeflate || (cmf & kWindowTooLarge) ||
        (cmf * 256u + flg) % 31 != 0) {
        set_error(error, "zlib: bad header");
        return false;
    }
    if (flg & kPresetDictionary) {
        set_error(error, "zlib: preset dictionaries are not supported");
        return false;
    }
    // inflate reserves `expected` bytes, or only what the stream can hold if that is less.
    if (!inflate(data + 2, size - 6, out, expected, error)) return false;
    const uint8_t* trailer = data + size - 4;
    uint32_t stored = uint32_t(trailer[0]) << 24 | uint32_t(trailer[1]) << 16 |
                      uint32_t(trailer[2]) << 8 | trailer[3];
    if (zlib_adler32(out.data(), out.size()) != stored) {
        set_error(error, "zlib: Adler-32 mismatch");
        return false;
    }
    return true;
}
