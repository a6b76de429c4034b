/*
 * Wraps zlib, liblzma, libzstd and libFLAC behind decode calls that succeed only when the
 * requested output is filled exactly. Each decoder keeps its library state between calls and
 * resets or re-initialises it for the next input, so an object handles one decode at a time. FLAC
 * needs the most work: its input arrives without a stream header, so callbacks present a made-up
 * header followed by the source bytes, and the position reached tells the caller where the next
 * stream begins.
 */
#include "console/disc/chd_decoders.h"

#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>

namespace korvid::gdrom::chd {

struct Inflater::State {
    z_stream z{};
    bool ready = false;
};

Inflater::Inflater() : state_(std::make_unique<State>()) {
    // Negative window bits select raw deflate data, without a zlib header or checksum.
    state_->ready = inflateInit2(&state_->z, -MAX_WBITS) == Z_OK;
}

Inflater::~Inflater() {
    if (state_->ready) inflateEnd(&state_->z);
}

bool Inflater::decode(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len) {
    // zlib's avail fields are 32 bits wide, so longer buffers would be silently truncated by the
    // casts below.
    if (!state_->ready || src_len > UINT32_MAX || dest_len > UINT32_MAX) return false;
    z_stream& z = state_->z;
    if (inflateReset(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(src);
    z.avail_in = uInt(src_len);
    z.next_out = dest;
    z.avail_out = uInt(dest_len);
    // Z_STREAM_END alone would also accept a stream that ends early, hence the length comparison.
    return inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == dest_len;
}

struct LzmaDecoder::State {
    lzma_stream stream = LZMA_STREAM_INIT;
};

LzmaDecoder::LzmaDecoder() : state_(std::make_unique<State>()) {}

LzmaDecoder::~LzmaDecoder() {
    // Also valid when decode() never ran, as LZMA_STREAM_INIT leaves a state that lzma_end
    // accepts.
    lzma_end(&state_->stream);
}

bool LzmaDecoder::decode(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len) {
    // chdman writes bare LZMA1 data with lc=3, lp=0, pb=2; any dictionary at least as large
    // as the output decodes it.
    lzma_options_lzma options;
    // This function returns true on failure. The preset fills the remaining option fields before
    // the specific ones are overwritten.
    if (lzma_lzma_preset(&options, 0)) return false;
    options.dict_size = uint32_t(std::max<size_t>(dest_len, LZMA_DICT_SIZE_MIN));
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // Re-initialising the same stream keeps its allocations from hunk to hunk.
    lzma_stream& stream = state_->stream;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return false;
    stream.next_in = src;
    stream.avail_in = src_len;
    stream.next_out = dest;
    stream.avail_out = dest_len;
    lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    // Raw LZMA1 data may lack an end marker, in which case a complete decode returns LZMA_OK; the
    // full output buffer is what proves success.
    return (ret == LZMA_OK || ret == LZMA_STREAM_END) && stream.avail_out == 0;
}

ZstdDecoder::ZstdDecoder() : ctx_(ZSTD_createDCtx()) {}

ZstdDecoder::~ZstdDecoder() {
    ZSTD_freeDCtx(static_cast<ZSTD_DCtx*>(ctx_));
}

bool ZstdDecoder::decode(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len) {
    if (!ctx_) return false;
    size_t n = ZSTD_decompressDCtx(static_cast<ZSTD_DCtx*>(ctx_), dest, dest_len, src, src_len);
    // The result is either an error code or the number of bytes written, so a short frame has to
    // be caught by the comparison.
    return !ZSTD_isError(n) && n == dest_len;
}

// The stream header chdman leaves out: "fLaC" and a STREAMINFO block for 16-bit stereo at
// 44,100 Hz, block sizes patched in.
static constexpr uint8_t flac_header_template[42] = {
    'f',  'L',  'a',  'C',  0x80, 0x00, 0x00, 0x22, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x0A, 0xC4, 0x42, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

struct FlacDecoder::State {
    FLAC__StreamDecoder* decoder = nullptr;
    uint8_t header[42];
    const uint8_t* src = nullptr;
    size_t src_len = 0;
    size_t pos = 0;  // in header + src
    uint8_t* dest = nullptr;
    uint32_t wanted = 0;
    uint32_t done = 0;
    bool big_endian = true;
    bool failed = false;

    static FLAC__StreamDecoderReadStatus read(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                              size_t* bytes, void* client) {
        auto* s = static_cast<State*>(client);
        size_t total = sizeof(header) + s->src_len;
        // One request may straddle the header and the source: at pos 30 a request for 100 bytes
        // copies the last 12 header bytes and then 88 from src. Zero bytes left means end of
        // stream.
        size_t n = std::min(*bytes, total - s->pos);
        for (size_t i = 0; i < n;) {
            size_t at = s->pos + i;
            if (at < sizeof(header)) {
                size_t k = std::min(n - i, sizeof(header) - at);
                std::memcpy(buffer + i, s->header + at, k);
                i += k;
            } else {
                std::memcpy(buffer + i, s->src + (at - sizeof(header)), n - i);
                i = n;
            }
        }
        s->pos += n;
        *bytes = n;
        return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
                 : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    // libFLAC needs this callback to answer the decode position query that decode() makes for
    // consumed.
    static FLAC__StreamDecoderTellStatus tell(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                              void* client) {
        *offset = static_cast<State*>(client)->pos;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder*,
                                                const FLAC__Frame* frame,
                                                const FLAC__int32* const channels[], void* client) {
        auto* s = static_cast<State*>(client);
        uint32_t n = frame->header.blocksize;
        // done never exceeds wanted, so the subtraction cannot wrap, and a block larger than the
        // remaining room aborts before anything is written past dest.
        if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
            n > s->wanted - s->done) {
            s->failed = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        uint8_t* out = s->dest + size_t(s->done) * 4;
        for (uint32_t i = 0; i < n; ++i) {
            for (int c = 0; c < 2; ++c) {
                uint16_t v = uint16_t(channels[c][i]);
                // The left sample comes first in each pair; 0x1234 is stored as 12 34 in
                // big-endian order and 34 12 otherwise.
                out[0] = uint8_t(s->big_endian ? v >> 8 : v);
                out[1] = uint8_t(s->big_endian ? v : v >> 8);
                out += 2;
            }
        }
        s->done += n;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
        // libFLAC can resynchronise after an error and carry on, so the flag is what makes the
        // whole decode fail.
        static_cast<State*>(client)->failed = true;
    }
};

FlacDecoder::FlacDecoder() : state_(std::make_unique<State>()) {
    state_->decoder = FLAC__stream_decoder_new();
}

FlacDecoder::~FlacDecoder() {
    if (state_->decoder) FLAC__stream_decoder_delete(state_->decoder);
}

bool FlacDecoder::decode(const uint8_t* src, size_t src_len, uint32_t block_size, uint8_t* dest,
                         uint32_t sample_pairs, bool big_endian, size_t* consumed) {
    State& s = *state_;
    // STREAMINFO stores block sizes in 16 bits.
    if (!s.decoder || block_size == 0 || block_size > 65535) return false;
    std::memcpy(s.header, flac_header_template, sizeof(s.header));
    for (int i = 0; i < 2; ++i) {
        // Minimum and maximum block size get the same big-endian value: 2352 becomes 09 30 in
        // bytes 8-9 and again in 10-11.
        s.header[8 + 2 * i] = uint8_t(block_size >> 8);
        s.header[9 + 2 * i] = uint8_t(block_size);
    }
    s.src = src;
    s.src_len = src_len;
    s.pos = 0;
    s.dest = dest;
    s.wanted = sample_pairs;
    s.done = 0;
    s.big_endian = big_endian;
    s.failed = false;
    if (FLAC__stream_decoder_init_stream(s.decoder, State::read, nullptr, State::tell, nullptr,
                                         nullptr, State::write, nullptr, State::error,
                                         &s) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        return false;
    }
    bool ok = FLAC__stream_decoder_process_until_end_of_metadata(s.decoder);
    // Stops as soon as the wanted pairs are done, because the bytes after the last frame may
    // belong to another stream.
    while (ok && !s.failed && s.done < s.wanted) {
        if (!FLAC__stream_decoder_process_single(s.decoder)) ok = false;
        FLAC__StreamDecoderState st = FLAC__stream_decoder_get_state(s.decoder);
        if (st == FLAC__STREAM_DECODER_END_OF_STREAM || st == FLAC__STREAM_DECODER_ABORTED) break;
    }
    ok = ok && !s.failed && s.done == s.wanted;
    FLAC__uint64 position = 0;
    if (ok && consumed) {
        // s.pos cannot be used here, since libFLAC reads ahead into its own buffer. The decode
        // position counts the 42 header bytes too, so 1042 means 1000 source bytes consumed.
        ok = FLAC__stream_decoder_get_decode_position(s.decoder, &position) &&
             position >= sizeof(s.header) && position - sizeof(s.header) <= src_len;
        *consumed = size_t(position - sizeof(s.header));
    }
    // Returns the decoder to its uninitialised state, which the next init call requires; the
    // position has to be queried before this.
    FLAC__stream_decoder_finish(s.decoder);
    return ok;
}

}  // namespace korvid::gdrom::chd
