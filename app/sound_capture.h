#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// What the sound processor's sample sink feeds: the ARM7 pc histogram, the audio output at the
// current volume and the --wav capture, all owned by main and read after the run.
struct SoundCapture {
    static constexpr size_t histogram_counters = 524288;  // one per sound-RAM word
    static constexpr size_t wav_limit_bytes = 105840000;  // 600 s of 44.1 kHz stereo

    std::vector<uint32_t> histogram;
    std::vector<int16_t> wav;  // interleaved left, right
    bool capture_wav = false;  // --wav names a file
    const int* volume = nullptr;
    // The audio output's push; empty while no output stream exists.
    std::function<void(int16_t left, int16_t right)> push;
};

// Allocates the zeroed histogram; the buffers start empty.
void prepare_sound_capture(SoundCapture& capture, bool capture_wav, const int* volume);

// The sound processor's SampleSink, called once per output sample with the ARM7 pc of that
// moment.
void audio_sample_sink(SoundCapture& capture, uint32_t arm7_pc, int16_t left, int16_t right);

// A sample scaled by a volume percentage, truncated toward zero.
int16_t scale_sample(int16_t sample, int volume);

// "ARM7 pc histogram (per sample tick):" and the twelve busiest words, then a newline.
void print_arm7_histogram(const std::vector<uint32_t>& histogram, std::FILE* out);

// Writes the captured samples as a 44.1 kHz 16-bit stereo WAV file and prints its "wrote" line;
// a file that does not open is skipped without a message.
void write_wav_file(const std::string& path, const std::vector<int16_t>& samples, std::FILE* out);
