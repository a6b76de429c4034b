/*
 * Events live in a table with a parallel array of deadlines, and the earliest deadline is cached
 * so that checking for due work is one comparison. Scheduling updates the cache, and scans the
 * array only when the cached event itself moves. Firing takes the cached event, clears its
 * deadline, advances the clock and runs the callback, which may schedule again, until nothing is
 * due by the requested time.
 */
#include "console/core/scheduler.h"

#include <chrono>
#include <utility>

namespace korvid::sched {

namespace {

std::uint64_t host_ns() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

std::int32_t Scheduler::add(std::string name, Callback callback) {
    events.push_back(Event{std::move(name), std::move(callback), 0, 0});
    deadlines.push_back(never);
    return static_cast<std::int32_t>(events.size() - 1);
}

void Scheduler::schedule(std::int32_t index, std::uint64_t delay) {
    const auto i = static_cast<std::size_t>(index);
    // A delay that would wrap past the end of time stays the latest possible deadline.
    const std::uint64_t d = delay == never ? never : delay >= never - now ? never - 1 : now + delay;
    deadlines[i] = d;
    if (d < earliest_ || (d == earliest_ && i < earliest_index_)) {
        earliest_ = d;
        earliest_index_ = i;
    } else if (i == earliest_index_) {
        // The cached event moved later or was cancelled, so another one may now be first.
        rescan();
    }
}

void Scheduler::rescan() {
    earliest_ = never;
    earliest_index_ = 0;
    for (std::size_t i = 0; i < deadlines.size(); ++i) {
        if (deadlines[i] < earliest_) {
            earliest_ = deadlines[i];
            earliest_index_ = i;
        }
    }
}

void Scheduler::fire_until(std::uint64_t t) {
    while (earliest_ != never && earliest_ <= t) {
        const std::size_t index = earliest_index_;
        const std::uint64_t d = earliest_;
        std::uint64_t lateness = 0;
        if (now < d) {
            now = d;
        } else {
            // The clock doesn't go back for an overdue event: with now at 1000 and a deadline of
            // 900, the callback gets 1000 and a lateness of 100.
            lateness = now - d;
        }
        // Cleared before the callback runs, so that a deadline the callback sets for itself
        // survives and a nested run does not fire this one again.
        deadlines[index] = never;
        rescan();

        Event& event = events[index];
        // Only outermost callbacks are timed; a nested one already counts in the time of the
        // callback around it.
        bool timed = depth == 0 && profile;
        ++depth;
        std::uint64_t start = timed ? host_ns() : 0;
        try {
            // Copies guard against a callback that registers events and moves the table.
            Callback callback = event.callback;
            callback(now, lateness);
        } catch (...) {
            if (timed) {
                events[index].host_ns += host_ns() - start;
                ++events[index].calls;
            }
            --depth;
            throw;
        }
        if (timed) {
            // Indexed afresh, because the callback may have added events and left the earlier
            // reference dangling.
            events[index].host_ns += host_ns() - start;
            ++events[index].calls;
        }
        --depth;
    }
    if (now < t) now = t;
}

}  // namespace korvid::sched
