#pragma once

// How many presents may wait in a flip-model swap chain's queue. In vsync mode a frame is dropped
// when the queue is already deeper than the limit; the limit rises by one after two drops within
// 30 seconds (at most 3) and falls by one again once a back-off has passed, each rise doubling
// the next back-off (10 s up to 240 s). Times are steady-clock nanoseconds given by the caller.

#include <array>
#include <cstdint>
#include <deque>

namespace korvid::render::vk {

class QueueDepth {
public:
    static constexpr std::int32_t deepest = 3;

    // `min_depth` is both the starting limit and the lowest one (1 to 3).
    explicit QueueDepth(std::int32_t min_depth = 1);

    // One present at `now` with `pending` presents still queued (negative when the swap chain
    // could not say), in presenter mode 0 vsync, 1 latest or 2 immediate. True: drop the frame.
    bool on_present(std::int64_t now, std::int32_t pending, std::uint32_t mode);

    std::int32_t depth = 1;
    std::int32_t min_depth = 1;
    std::int32_t max_depth = 1;
    std::deque<std::int64_t> skip_times;  // recent drops
    std::int64_t next_shrink = 0;         // 0: none
    std::int64_t last_shrink = 0;         // 0: never
    std::int64_t backoff_s = 10;
    std::uint64_t deepened = 0;
    double seconds_deeper = 0;  // time spent with a limit of 2 or more
    std::int64_t last_present = 0;
    // Presents by the number still queued: 0, 1, 2, 3 or more, and not known.
    std::array<std::uint64_t, 5> pending_histogram{};
};

// KORVID_DXGI_MIN_DEPTH's value clamped to 1..3; 1 when it is absent or no number.
std::int32_t min_queue_depth(const char* value);

}  // namespace korvid::render::vk
