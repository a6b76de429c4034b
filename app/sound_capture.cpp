/*
 * Takes in the sound processor's stereo samples: each one counts the ARM7 pc, goes to the audio
 * output at the current volume and is appended unscaled to the WAV capture. prepare_sound_capture
 * must run before the first sample, because it sizes the histogram that audio_sample_sink indexes
 * unchecked. Captured samples collect in a buffer that drain passes to the file. finish drains the
 * rest, replaces the blank header and commits the file.
 */
#include "app/sound_capture.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kBytesPerFrame = 4;  // two 16-bit channels
// Keeps a word-aligned address below 2 MB. The highest, 0x1FFFFC, divided by 4 is 524287, the last
// histogram counter.
constexpr uint32_t kArm7PcMask = 0x1FFFFC;
constexpr size_t kHistogramLines = 12;

// The samples go to the file as the host stores them, which must be the file's little-endian.
static_assert(std::endian::native == std::endian::little);

// Stores the low 16 bits, low byte first, and advances out past them; the caller provides the
// room.
void put16(unsigned char*& out, uint32_t v) {
    *out++ = static_cast<unsigned char>(v);
    *out++ = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char*& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void put_text(unsigned char*& out, const char* text) {
    while (*text) *out++ = static_cast<unsigned char>(*text++);
}

}  // namespace

void WavCapture::open(const std::string& path) {
    path_ = path;
    started_ = true;
    // append drains as soon as the buffer holds this many values, so it never has to grow during
    // the run.
    buffer_.reserve(buffer_values);
    // The header is written again with the sizes when the capture is finished.
    const unsigned char blank[header_bytes] = {};
    open_ = file_.open(path) && file_.write(blank, header_bytes);
    if (!open_) error_ = file_.error();
}

void WavCapture::drain() {
    if (!buffer_.empty()) file_.write(buffer_.data(), buffer_.size() * sizeof(int16_t));
    buffer_.clear();
}

void WavCapture::finish(std::FILE* out, std::FILE* err) {
    // Without a capture path open was never called and there is nothing to report. After a failed
    // open, open_ is false and control drops to the message at the end.
    if (!started_) return;
    if (open_) {
        drain();
        // The cast loses nothing, as append stops at limit_bytes, 105,840,000.
        const auto data = static_cast<uint32_t>(data_bytes_);
        unsigned char header[header_bytes];
        unsigned char* p = header;
        put_text(p, "RIFF");
        // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8, plus the data.
        put32(p, data + 36);
        put_text(p, "WAVEfmt ");
        put32(p, 16);
        put16(p, 1);  // PCM
        put16(p, 2);  // channels
        put32(p, kSampleRate);
        put32(p, kSampleRate * kBytesPerFrame);
        put16(p, kBytesPerFrame);
        put16(p, 16);  // bits per sample
        put_text(p, "data");
        put32(p, data);
        if (file_.write_at(0, header, header_bytes) && file_.commit()) {
            const size_t frames = data_bytes_ / kBytesPerFrame;
            std::fprintf(out, "wrote %s: %zu frames (%.1f s)\n", path_.c_str(), frames,
                         static_cast<double>(frames) / kSampleRate);
            open_ = false;
            return;
        }
        // Copied before discard, so the message does not depend on what discard leaves behind.
        error_ = file_.error();
        file_.discard();
        open_ = false;
    }
    std::fprintf(err, "%s\n", error_.c_str());
}

void prepare_sound_capture(SoundCapture& c, const std::string& wav_path, const int* volume) {
    c.histogram.assign(SoundCapture::histogram_counters, 0);
    if (!wav_path.empty()) c.wav.open(wav_path);
    c.volume = volume;
}

int16_t scale_sample(int16_t sample, int volume) {
    // The product is formed in 32 bits. For volumes from 0 to 100 the result fits 16 bits again:
    // -32768 at 50 gives -16384.
    return static_cast<int16_t>(int32_t{sample} * volume / 100);
}

void audio_sample_sink(SoundCapture& c, uint32_t arm7_pc, int16_t left, int16_t right) {
    ++c.histogram[(arm7_pc & kArm7PcMask) / 4];
    // Read for each sample, so a volume change takes effect at the next one; null means full
    // volume.
    const int v = c.volume ? *c.volume : 100;
    if (c.push) {
        if (v == 100) {
            c.push(left, right);
        } else {
            c.push(scale_sample(left, v), scale_sample(right, v));
        }
    }
    c.wav.append(left, right);
}

void print_arm7_histogram(const std::vector<uint32_t>& histogram, std::FILE* out) {
    std::vector<std::pair<uint64_t, uint32_t>> busy;
    for (size_t i = 0; i < histogram.size(); ++i) {
        // Multiplying the index by 4 gives back the address. The count comes first in the pair so
        // that the sort goes by it, and equal counts list the higher address first.
        if (histogram[i] != 0) busy.emplace_back(histogram[i], static_cast<uint32_t>(i * 4));
    }
    std::sort(busy.begin(), busy.end(), [](const auto& a, const auto& b) { return a > b; });
    std::fputs("ARM7 pc histogram (per sample tick):", out);
    for (size_t i = 0; i < busy.size() && i < kHistogramLines; ++i) {
        std::fprintf(out, " %08x:%llu", busy[i].second,
                     static_cast<unsigned long long>(busy[i].first));
    }
    std::fputc('\n', out);
}
