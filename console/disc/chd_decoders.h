#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The compression libraries behind the CHD codecs, each producing an exact byte count.
namespace korvid::gdrom::chd {

class Inflater {
public:
    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    // Raw DEFLATE (no zlib header) that must end exactly at dest_len bytes.
    bool decode(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len);

private:
    struct State;
    std::unique_ptr<State> state_;
};

class LzmaDecoder {
public:
    LzmaDecoder();
    ~LzmaDecoder();
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;
    // Raw LZMA1 with chdman's fixed properties and no end marker.
    bool decode(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len);

private:
    struct State;
    std::unique_ptr<State> state_;
};

class ZstdDecoder {
public:
    ZstdDecoder();
    ~ZstdDecoder();
    ZstdDecoder(const ZstdDecoder&) = delete;
    ZstdDecoder& operator=(const ZstdDecoder&) = delete;
    bool decode(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len);

private:
    void* ctx_;
};

class FlacDecoder {
public:
    FlacDecoder();
    ~FlacDecoder();
    FlacDecoder(const FlacDecoder&) = delete;
    FlacDecoder& operator=(const FlacDecoder&) = delete;
    // Bare 16-bit stereo 44.1 kHz FLAC frames of the given block size, decoded into
    // sample_pairs stereo samples written big- or little-endian; consumed receives the
    // bytes of src the frames took.
    bool decode(const uint8_t* src, size_t src_len, uint32_t block_size, uint8_t* dest,
                uint32_t sample_pairs, bool big_endian, size_t* consumed);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace korvid::gdrom::chd
