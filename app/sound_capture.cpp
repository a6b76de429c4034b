#include "app/sound_capture.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kBytesPerFrame = 4;  // two 16-bit channels
constexpr uint32_t kArm7PcMask = 0x1FFFFC;
constexpr size_t kHistogramLines = 12;

void put16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void put_text(std::vector<unsigned char>& out, const char* text) {
    while (*text) out.push_back(static_cast<unsigned char>(*text++));
}

}  // namespace

void prepare_sound_capture(SoundCapture& c, bool capture_wav, const int* volume) {
    c.histogram.assign(SoundCapture::histogram_counters, 0);
    c.wav.clear();
    c.capture_wav = capture_wav;
    c.volume = volume;
}

int16_t scale_sample(int16_t sample, int volume) {
    return static_cast<int16_t>(int32_t{sample} * volume / 100);
}

void audio_sample_sink(SoundCapture& c, uint32_t arm7_pc, int16_t left, int16_t right) {
    ++c.histogram[(arm7_pc & kArm7PcMask) / 4];
    const int v = c.volume ? *c.volume : 100;
    if (c.push) {
        if (v == 100) {
            c.push(left, right);
        } else {
            c.push(scale_sample(left, v), scale_sample(right, v));
        }
    }
    if (c.capture_wav && c.wav.size() * 2 < SoundCapture::wav_limit_bytes) {
        c.wav.push_back(left);
        c.wav.push_back(right);
    }
}

void print_arm7_histogram(const std::vector<uint32_t>& histogram, std::FILE* out) {
    std::vector<std::pair<uint64_t, uint32_t>> busy;
    for (size_t i = 0; i < histogram.size(); ++i) {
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

void write_wav_file(const std::string& path, const std::vector<int16_t>& samples, std::FILE* out) {
    const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<unsigned char> header;
    put_text(header, "RIFF");
    put32(header, data_bytes + 36);
    put_text(header, "WAVEfmt ");
    put32(header, 16);
    put16(header, 1);
    put16(header, 2);
    put32(header, kSampleRate);
    put32(header, kSampleRate * kBytesPerFrame);
    put16(header, kBytesPerFrame);
    put16(header, 16);
    put_text(header, "data");
    put32(header, data_bytes);

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(header.data(), 1, header.size(), f);
    // Guest samples are little-endian, as the host stores them.
    if (!samples.empty()) std::fwrite(samples.data(), 2, samples.size(), f);
    std::fclose(f);
    const size_t frames = data_bytes / kBytesPerFrame;
    std::fprintf(out, "wrote %s: %zu frames (%.1f s)\n", path.c_str(), frames,
                 static_cast<double>(frames) / kSampleRate);
}
