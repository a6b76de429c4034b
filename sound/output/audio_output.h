#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/output/resampler.h"

namespace korvid::audio {

// Where finished blocks go: the host's playback queue, which plays on its own thread.
class PlaybackQueue {
public:
    virtual ~PlaybackQueue() = default;
    // Appends interleaved stereo frames; a failure is not reported.
    virtual void put(const std::int16_t* frames, std::uint32_t count) = 0;
    virtual std::uint32_t queued_frames() const = 0;
};

// Plays the sound processor's output on the default playback device. Samples are gathered into
// blocks of 512 frames; each finished block measures the queue, nudges the playback ratio by up
// to `rate_limit` towards `target_queued`, and is resampled at that ratio and queued, or dropped
// when more than `max_queued` frames are waiting. Guest and host clocks drift apart; this keeps
// the queue short without gaps.
class AudioOutput {
public:
    static constexpr std::uint32_t block_frames = 512;
    static constexpr std::uint16_t device_buffer_frames = 512;

    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default playback device for 16-bit stereo at `rate` Hz; false with
    // `last_error` set (naming the failed call) when it cannot.
    bool open(int rate);
    // The same over a given queue.
    bool open(std::unique_ptr<PlaybackQueue> queue, int rate);
    // One stereo frame; does nothing while closed.
    void push(std::int16_t left, std::int16_t right);
    // Queues the partial block, if any, without rate control or drop test.
    void flush();
    // Frames waiting in the playback queue, 0 while closed.
    std::uint32_t queued_frames() const;
    void close();

    std::uint32_t max_queued = 8192;
    std::uint32_t target_queued = 3072;
    float rate_limit = 0.005f;
    bool rate_control = true;
    std::uint64_t frames_pushed = 0;
    std::uint64_t frames_dropped = 0;  // 512 per dropped block
    std::uint64_t blocks_queued = 0;
    std::uint64_t underruns = 0;  // blocks that found the queue empty after playback began
    float ratio = 1.0f;           // the playback ratio in force
    std::unique_ptr<PlaybackQueue> stream;
    std::vector<std::int16_t> pending;  // interleaved values of the block being filled
    std::int32_t rate = 44100;
    std::string last_error;

private:
    void queue_pending();

    Resampler resampler_;
    std::vector<std::int16_t> resampled_;
};

}  // namespace korvid::audio
