#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/host/checked_file.h"

// The --wav capture: a RIFF WAVE file (PCM, 16-bit stereo, 44,100 Hz) streamed through a checked
// file as the samples come, its header patched when the run is over. It keeps the first 600 s
// and drops the rest.
class WavCapture {
public:
    static constexpr uint64_t limit_bytes = 105840000;  // 600 s of 44.1 kHz stereo
    static constexpr uint32_t header_bytes = 44;

    // Starts the file; a failure is kept and reported by finish().
    void open(const std::string& path);
    bool is_open() const { return open_; }

    // Appends one frame, the samples as the sound processor produced them.
    void append(int16_t left, int16_t right) {
        if (!open_ || data_bytes_ >= limit_bytes) return;
        buffer_.push_back(left);
        buffer_.push_back(right);
        data_bytes_ += 4;
        if (buffer_.size() >= buffer_values) drain();
    }

    // Completes the header and moves the file into place, then prints "wrote PATH: N frames
    // (S s)" on `out`, or, when any of it failed, what could not be written on `err`.
    void finish(std::FILE* out, std::FILE* err);

    uint64_t data_bytes() const { return data_bytes_; }

private:
    static constexpr size_t buffer_values = 32768;

    void drain();

    korvid::host::CheckedFile file_;
    std::string path_;
    std::string error_;
    std::vector<int16_t> buffer_;
    uint64_t data_bytes_ = 0;
    bool open_ = false;
    bool started_ = false;  // open() was called
};

// What the sound processor's sample sink feeds: the ARM7 pc histogram, the audio output at the
// current volume and the --wav capture, all owned by main and read after the run.
struct SoundCapture {
    static constexpr size_t histogram_counters = 524288;  // one per sound-RAM word

    std::vector<uint32_t> histogram;
    WavCapture wav;
    const int* volume = nullptr;
    // The audio output's push; empty while no output stream exists.
    std::function<void(int16_t left, int16_t right)> push;
};

// Allocates the zeroed histogram and, with a --wav path, starts the capture file.
void prepare_sound_capture(SoundCapture& capture, const std::string& wav_path, const int* volume);

// The sound processor's SampleSink, called once per output sample with the ARM7 pc of that
// moment.
void audio_sample_sink(SoundCapture& capture, uint32_t arm7_pc, int16_t left, int16_t right);

// A sample scaled by a volume percentage, truncated toward zero.
int16_t scale_sample(int16_t sample, int volume);

// "ARM7 pc histogram (per sample tick):" and the twelve busiest words, then a newline.
void print_arm7_histogram(const std::vector<uint32_t>& histogram, std::FILE* out);
