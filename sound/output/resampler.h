#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvid::audio {

// Plays interleaved stereo frames at a ratio of their own rate (above 1 consumes them faster,
// so fewer frames come out) by linear interpolation. The phase and the last frame carry across
// calls, so consecutive blocks join without a click; at a ratio of exactly 1 the frames pass
// through unchanged.
class Resampler {
public:
    // Forgets the carried phase and frame: the next block starts from silence.
    void reset();

    // Appends the resampled frames of `frames` input frames to `out` (interleaved).
    void process(const std::int16_t* in, std::size_t frames, double ratio,
                 std::vector<std::int16_t>& out);

private:
    static constexpr std::uint64_t one = std::uint64_t{1} << 32;

    // Position of the next output frame in 32.32 input frames, counted from the carried frame.
    std::uint64_t phase_ = one;
    std::int16_t last_[2] = {0, 0};
};

}  // namespace korvid::audio
