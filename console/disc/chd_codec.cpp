/*
 * Turns a codec tag into an object that decompresses one hunk per call. Generic codecs pass the
 * hunk through a single decoder, while the CD codecs decode sector data and subcode into two
 * member buffers and then weave them into frames. Decoders and buffers are reused from call to
 * call, so one codec object cannot serve two decompressions at the same time. Failure is reported
 * as false, and the destination may already be partly written by then.
 */
#include "console/disc/chd_codec.h"

#include <cstring>
#include <vector>

#include "console/disc/cd_ecc.h"
#include "console/disc/chd_decoders.h"
#include "console/disc/chd_file.h"
#include "console/disc/chd_huffman.h"

namespace korvid::gdrom::chd {

namespace {

constexpr uint32_t frame_bytes = 2448;
constexpr uint32_t sector_bytes = 2352;
constexpr uint32_t subcode_bytes = 96;

// The FLAC block size chdman picks: a quarter of the bytes, halved down to the limit.
uint32_t flac_block_size(uint32_t bytes, uint32_t limit) {
    // For 18816 bytes and a limit of 2352, 4704 is halved once to 2352. Fewer than 4 bytes give 0,
    // which FlacDecoder::decode() rejects.
    uint32_t size = bytes / 4;
    while (size > limit) size /= 2;
    return size;
}

// The generic codecs: a whole hunk through one decoder.
template <class Decoder>
class WholeHunkCodec final : public Codec {
public:
    bool decompress(const uint8_t* src, size_t len, uint8_t* dest, size_t dest_len) override {
        return decoder_.decode(src, len, dest, dest_len);
    }

private:
    Decoder decoder_;
};

using ZlibCodec = WholeHunkCodec<Inflater>;
using LzmaCodec = WholeHunkCodec<LzmaDecoder>;
using ZstdCodec = WholeHunkCodec<ZstdDecoder>;

// Generic FLAC: a byte-order mark ('L' or 'B'), then 16-bit stereo frames.
class FlacCodec final : public Codec {
public:
    bool decompress(const uint8_t* src, size_t len, uint8_t* dest, size_t dest_len) override {
        // The length test comes first because src[0] is read next. A stereo pair takes 4 bytes, so
        // a destination of another multiple could not be filled exactly.
        if (len < 1 || (src[0] != 'L' && src[0] != 'B') || dest_len % 4 != 0) return false;
        return flac_.decode(src + 1, len - 1, flac_block_size(uint32_t(dest_len), 2048), dest,
                            uint32_t(dest_len / 4), src[0] == 'B', nullptr);
    }

private:
    FlacDecoder flac_;
};

// huff: one Huffman code over byte values, its lengths first, then every byte of the hunk.
class HuffCodec final : public Codec {
public:
    bool decompress(const uint8_t* src, size_t len, uint8_t* dest, size_t dest_len) override {
        BitReader bits(src, len);
        if (!huffman_.import_tree_huffman(bits)) return false;
        for (size_t i = 0; i < dest_len; ++i) {
            const int byte = huffman_.decode(bits);
            // Checked after every symbol, so truncated input fails instead of filling the hunk
            // with symbols decoded past its end.
            if (byte < 0 || bits.overflowed()) return false;
            dest[i] = uint8_t(byte);
        }
        return true;
    }

private:
    Huffman huffman_{256, 16};
};

// The CD wrappers hold the frames' sector areas and subcode areas as two streams.
class CdCodec : public Codec {
public:
    explicit CdCodec(uint32_t hunk_bytes)
        : frames_(hunk_bytes / frame_bytes),
          base_(size_t(frames_) * sector_bytes),
          subcode_(size_t(frames_) * subcode_bytes) {}

protected:
    // Frame 1, for example, takes its sector from base_ offset 2352 to dest offset 2448, and its
    // subcode from subcode_ offset 96 to dest offset 4800. The caller must have checked that dest
    // holds frames_ whole frames.
    void interleave(uint8_t* dest) const {
        for (uint32_t i = 0; i < frames_; ++i) {
            std::memcpy(dest + size_t(i) * frame_bytes, &base_[size_t(i) * sector_bytes],
                        sector_bytes);
            std::memcpy(dest + size_t(i) * frame_bytes + sector_bytes,
                        &subcode_[size_t(i) * subcode_bytes], subcode_bytes);
        }
    }

    // Must stay declared ahead of the two buffers: members are initialised in declaration order,
    // and both sizes are computed from it.
    uint32_t frames_;
    std::vector<uint8_t> base_;
    std::vector<uint8_t> subcode_;
};

// cdzl, cdlz, cdzs: an ECC bitmap, the base stream's length, the base stream, the subcode.
template <typename Base, typename Sub>
class CdStreamCodec final : public CdCodec {
public:
    explicit CdStreamCodec(uint32_t hunk_bytes)
        : CdCodec(hunk_bytes), length_bytes_(hunk_bytes < 65536 ? 2 : 3) {}

    bool decompress(const uint8_t* src, size_t len, uint8_t* dest, size_t dest_len) override {
        const size_t bitmap = (frames_ + 7) / 8;
        // A hunk of 8 frames is 19584 bytes, so it has a 1-byte bitmap and a 2-byte length, and
        // the base stream starts at offset 3.
        const size_t head = bitmap + length_bytes_;
        if (dest_len < size_t(frames_) * frame_bytes || len < head) return false;
        size_t base_len = 0;
        // The length is big-endian: bytes 0x12 0x34 give 0x1234.
        for (size_t i = 0; i < length_bytes_; ++i) base_len = base_len << 8 | src[bitmap + i];
        // Compared with the bytes left after the head, which also keeps the subcode length
        // computed below from wrapping around.
        if (base_len > len - head) return false;
        if (!base_codec_.decode(src + head, base_len, base_.data(), base_.size()) ||
            !sub_codec_.decode(src + head + base_len, len - head - base_len, subcode_.data(),
                               subcode_.size())) {
            return false;
        }
        interleave(dest);
        for (uint32_t i = 0; i < frames_; ++i) {
            // Bits run from the lowest up, so frame 10 is bit 2 of byte 1. This has to follow
            // interleave(), because parity is computed from the sector in dest and would otherwise
            // be overwritten.
            if (src[i / 8] & (1u << (i % 8))) regenerate_sector_ecc(dest + size_t(i) * frame_bytes);
        }
        return true;
    }

private:
    size_t length_bytes_;
    Base base_codec_;
    Sub sub_codec_;
};

// cdfl: the sector areas as FLAC audio (big-endian samples), then the subcode deflated.
class CdFlacCodec final : public CdCodec {
public:
    explicit CdFlacCodec(uint32_t hunk_bytes) : CdCodec(hunk_bytes) {}

    bool decompress(const uint8_t* src, size_t len, uint8_t* dest, size_t dest_len) override {
        if (dest_len < size_t(frames_) * frame_bytes) return false;
        size_t used = 0;
        // No stored length separates the two streams; the FLAC decoder reports through used where
        // its last frame ended, and the deflated subcode starts there. On success used is at most
        // len, so the subtraction cannot wrap. Each sector supplies 588 sample pairs.
        if (!flac_.decode(src, len, flac_block_size(frames_ * sector_bytes, sector_bytes),
                          base_.data(), frames_ * (sector_bytes / 4), true, &used) ||
            !inflater_.decode(src + used, len - used, subcode_.data(), subcode_.size())) {
            return false;
        }
        interleave(dest);
        return true;
    }

private:
    FlacDecoder flac_;
    Inflater inflater_;
};

}  // namespace

std::unique_ptr<Codec> make_codec(uint32_t tag, uint32_t hunk_bytes) {
    // The CD codecs divide the hunk into frames, so a size that leaves a partial frame, or none,
    // is refused for their tags. The generic codecs are created whatever the hunk size.
    const bool whole_frames = hunk_bytes >= frame_bytes && hunk_bytes % frame_bytes == 0;
    switch (tag) {
        case make_tag('z', 'l', 'i', 'b'):
            return std::make_unique<ZlibCodec>();
        case make_tag('l', 'z', 'm', 'a'):
            return std::make_unique<LzmaCodec>();
        case make_tag('z', 's', 't', 'd'):
            return std::make_unique<ZstdCodec>();
        case make_tag('f', 'l', 'a', 'c'):
            return std::make_unique<FlacCodec>();
        case make_tag('h', 'u', 'f', 'f'):
            return std::make_unique<HuffCodec>();
        case make_tag('c', 'd', 'z', 'l'):
            if (!whole_frames) return nullptr;
            return std::make_unique<CdStreamCodec<Inflater, Inflater>>(hunk_bytes);
        case make_tag('c', 'd', 'l', 'z'):
            if (!whole_frames) return nullptr;
            return std::make_unique<CdStreamCodec<LzmaDecoder, Inflater>>(hunk_bytes);
        case make_tag('c', 'd', 'z', 's'):
            if (!whole_frames) return nullptr;
            return std::make_unique<CdStreamCodec<ZstdDecoder, ZstdDecoder>>(hunk_bytes);
        case make_tag('c', 'd', 'f', 'l'):
            if (!whole_frames) return nullptr;
            return std::make_unique<CdFlacCodec>(hunk_bytes);
        default:
            return nullptr;
    }
}

}  // namespace korvid::gdrom::chd
