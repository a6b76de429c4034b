/*
 * Keeps the whole file in one byte vector that begins with the PNG signature. Each appending call
 * returns the object, so a test chains them in file order. Neither that order nor the header
 * values are checked, so broken files can be built too.
 */
#pragma once

// Builds PNG files chunk by chunk for the decoder tests, compressing with the reference zlib.

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace pngtest {

inline void be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

class PngFile {
public:
    PngFile() : bytes_{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A} {}

    PngFile& chunk(const char* type, const std::vector<uint8_t>& data) {
        be32(bytes_, uint32_t(data.size()));
        // The CRC covers type and data but not the length, so the start is noted after the length
        // is written.
        size_t start = bytes_.size();
        bytes_.insert(bytes_.end(), type, type + 4);
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        be32(bytes_, uint32_t(::crc32(0, bytes_.data() + start, uInt(bytes_.size() - start))));
        return *this;
    }
    PngFile& ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, uint8_t interlace = 0) {
        std::vector<uint8_t> d;
        be32(d, w);
        be32(d, h);
        // The two zeros are the compression and filter methods, the only ones PNG defines.
        d.insert(d.end(), {depth, colour, 0, 0, interlace});
        return chunk("IHDR", d);
    }
    // One IDAT holding the zlib stream of the given filtered rows.
    PngFile& idat(const std::vector<uint8_t>& rows) { return chunk("IDAT", compress(rows)); }
    PngFile& iend() { return chunk("IEND", {}); }
    // Appends bytes as they are, with no length or CRC.
    PngFile& raw(const std::vector<uint8_t>& b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    std::vector<uint8_t> bytes() const { return bytes_; }

    static std::vector<uint8_t> compress(const std::vector<uint8_t>& data) {
        // size goes in as the room in the buffer and comes back as the length written.
        uLongf size = compressBound(uLong(data.size()));
        std::vector<uint8_t> z(size);
        ::compress2(z.data(), &size, data.data(), uLong(data.size()), 9);
        z.resize(size);
        return z;
    }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace pngtest
