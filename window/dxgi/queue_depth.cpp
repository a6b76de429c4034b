/*
 * Decides for each present whether to drop the frame, and adapts the queue limit to how often that
 * happens. A present first updates the statistics, then lowers the limit if its time has come, and
 * only then tests the queue against the resulting limit.
 */
#include "window/dxgi/queue_depth.h"

#include <algorithm>
#include <cstdlib>

namespace korvid::render::vk {

namespace {

constexpr std::int64_t ns_per_s = 1'000'000'000;
constexpr std::int64_t drop_window_ns = 30 * ns_per_s;
constexpr std::int64_t backoff_reset_ns = 120 * ns_per_s;
constexpr std::int64_t longest_backoff_s = 240;

}  // namespace

QueueDepth::QueueDepth(std::int32_t min) {
    min_depth = std::clamp(min, 1, deepest);
    depth = min_depth;
    max_depth = depth;
}

bool QueueDepth::on_present(std::int64_t now, std::int32_t pending, std::uint32_t mode) {
    pending_histogram[pending < 0 ? 4 : std::min(pending, 3)] += 1;

    if (last_present != 0 && depth >= 2) seconds_deeper += double(now - last_present) / 1e9;
    last_present = now;

    if (depth > min_depth && now >= next_shrink) {
        depth -= 1;
        skip_times.clear();
        last_shrink = now;
        next_shrink = now + backoff_s * ns_per_s;
    }

    // With a limit of 1, one pending present passes and two drop the frame.
    if (mode != 0 || pending < 0 || pending < depth + 1) return false;
    skip_times.push_back(now);
    while (!skip_times.empty() && now - skip_times.front() > drop_window_ns) skip_times.pop_front();
    if (skip_times.size() >= 2 && depth < deepest) {
        // More than 120 s since the last fall starts the back-off afresh.
        if (last_shrink != 0 && now - last_shrink > backoff_reset_ns) backoff_s = 10;
        depth += 1;
        max_depth = std::max(max_depth, depth);
        skip_times.clear();
        deepened += 1;
        // Used before it is doubled: without a reset, successive rises wait 10, 20, 40, 80, 160
        // and then 240 s.
        next_shrink = now + backoff_s * ns_per_s;
        backoff_s = std::min(2 * backoff_s, longest_backoff_s);
    }
    return true;
}

std::int32_t min_queue_depth(const char* value) {
    if (!value || !*value) return 1;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    if (end == value) return 1;
    return std::int32_t(std::clamp(n, 1L, long(QueueDepth::deepest)));
}

}  // namespace korvid::render::vk
