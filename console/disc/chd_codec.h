#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvid::gdrom::chd {

// A hunk decompressor; each call decodes one whole hunk and must fill it exactly.
class Codec {
public:
    virtual ~Codec() = default;
    virtual bool decompress(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len) = 0;
};

// The decoder of a codec tag ("zlib", "lzma", "zstd", "flac", "huff" and the CD forms "cdzl",
// "cdlz", "cdzs", "cdfl"), or null for an unknown tag or a hunk size it cannot serve.
std::unique_ptr<Codec> make_codec(uint32_t tag, uint32_t hunk_bytes);

}  // namespace korvid::gdrom::chd
