#include "sound/output/resampler.h"

#include <cmath>

namespace korvid::audio {

void Resampler::reset() {
    phase_ = one;
    last_[0] = last_[1] = 0;
}

void Resampler::process(const std::int16_t* in, std::size_t frames, double ratio,
                        std::vector<std::int16_t>& out) {
    if (frames == 0) return;
    const auto step = static_cast<std::uint64_t>(std::llround(ratio * static_cast<double>(one)));
    const std::uint64_t end = static_cast<std::uint64_t>(frames) << 32;
    // Frame k of the joined stream: the carried frame at 0, then the block.
    const auto sample = [&](std::uint64_t k, int side) -> std::int64_t {
        return k == 0 ? last_[side] : in[2 * (k - 1) + side];
    };
    // The last output may sit exactly on the block's final frame, which needs no neighbour.
    std::uint64_t p = phase_;
    for (; p <= end; p += step) {
        const std::uint64_t k = p >> 32;
        const std::int64_t f = static_cast<std::int64_t>(p & (one - 1));
        for (int side = 0; side < 2; ++side) {
            const std::int64_t a = sample(k, side);
            const std::int64_t b = f != 0 ? sample(k + 1, side) : 0;
            const std::int64_t mixed = a * (static_cast<std::int64_t>(one) - f) + b * f;
            out.push_back(static_cast<std::int16_t>((mixed + (std::int64_t{1} << 31)) >> 32));
        }
    }
    phase_ = p - end;
    last_[0] = in[2 * (frames - 1)];
    last_[1] = in[2 * (frames - 1) + 1];
}

}  // namespace korvid::audio
