/*
 * Collects stereo samples into blocks, resamples each block and hands it to a playback queue. Each
 * full block first measures the queue's fill, which steers the resampling ratio and decides
 * whether the block is queued or dropped. Pushing and flushing do nothing until an open has
 * installed a queue.
 */
#include "sound/output/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "guest/runtime/env.h"
#include "guest/runtime/host_fpu.h"
#include "window/sdl/audio.h"
#include "window/sdl/sdl.h"

namespace korvid::audio {

namespace {

constexpr float ratio_dead_band = 0.0002f;

class DeviceQueue : public PlaybackQueue {
public:
    void put(const std::int16_t* frames, std::uint32_t count) override {
        // A frame is two 16-bit samples, so 4 bytes.
        device.queue(frames, count * 4);
    }
    std::uint32_t queued_frames() const override { return device.queued_bytes() / 4; }

    sdl::AudioDevice device;
};

bool trace_drops() {
    static const bool on = korvid::env_present("KORVID_AUDIO_TRACE");
    return on;
}

}  // namespace

AudioOutput::~AudioOutput() {
    close();
}

bool AudioOutput::open(int rate_) {
    auto queue = std::make_unique<DeviceQueue>();
    // The old queue goes before the device is opened, so after a failure there is no stream and
    // push ignores its samples.
    stream.reset();
    pending.clear();
    rate = rate_;
    if (!queue->device.open(rate, 2, device_buffer_frames, last_error)) return false;
    return open(std::move(queue), rate_);
}

bool AudioOutput::open(std::unique_ptr<PlaybackQueue> queue, int rate_) {
    stream = std::move(queue);
    pending.clear();
    rate = rate_;
    resampler_.reset();
    pending.reserve(2 * block_frames);
    resampled_.reserve(4 * block_frames);
    return true;
}

void AudioOutput::queue_pending() {
    resampled_.clear();
    resampler_.process(pending.data(), pending.size() / 2, ratio, resampled_);
    stream->put(resampled_.data(), static_cast<std::uint32_t>(resampled_.size() / 2));
    ++blocks_queued;
}

void AudioOutput::push(std::int16_t left, std::int16_t right) {
    if (!stream) return;
    pending.push_back(left);
    pending.push_back(right);
    ++frames_pushed;
    if (pending.size() < 2 * block_frames) return;

    // Samples arrive from the game thread under the guest's modes; the guard is taken once a
    // block, where the rate control, the resampler and the playback queue run.
    const host_fpu::NearestRounding rounding;

    const std::uint32_t queued = stream->queued_frames();
    // The queue is naturally empty before the first block, so that case is not counted.
    if (queued == 0 && blocks_queued != 0) ++underruns;
    if (rate_control && target_queued != 0) {
        const float target = static_cast<float>(target_queued);
        // The error is relative to the target: with a target of 2000 frames, 3000 queued gives
        // half of rate_limit and an empty queue gives -rate_limit. The clamp acts above twice the
        // target.
        const float e = std::clamp((static_cast<float>(queued) - target) / target * rate_limit,
                                   -rate_limit, rate_limit);
        const float r = 1.0f + e;
        // Compared with the ratio in use, not the last computed one, so slow drift still adds up
        // to a change.
        if (std::fabs(r - ratio) > ratio_dead_band) ratio = r;
    }
    if (queued > max_queued) {
        if (trace_drops()) {
            std::fprintf(stderr, "audio: drop at %llu ms, %u queued\n",
                         static_cast<unsigned long long>(sdl::ticks_ms()), queued);
        }
        // The whole block is skipped before the resampler sees it.
        frames_dropped += block_frames;
    } else {
        queue_pending();
    }
    pending.clear();
}

// Sends a partial block at the last ratio, without rate control or the drop limit.
void AudioOutput::flush() {
    if (!stream || pending.empty()) return;
    const host_fpu::NearestRounding rounding;
    queue_pending();
    pending.clear();
}

std::uint32_t AudioOutput::queued_frames() const {
    return stream ? stream->queued_frames() : 0;
}

// Frames still pending are discarded; call flush first to queue them.
void AudioOutput::close() {
    stream.reset();
    pending.clear();
    pending.shrink_to_fit();
    resampled_.clear();
    resampled_.shrink_to_fit();
    last_error.clear();
    last_error.shrink_to_fit();
}

}  // namespace korvid::audio
