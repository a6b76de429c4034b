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
    std::uint64_t& d = deadlines[static_cast<std::size_t>(index)];
    if (delay == never) {
        d = never;
        return;
    }
    // A delay that would wrap past the end of time stays the latest possible deadline.
    d = delay >= never - now ? never - 1 : now + delay;
}

std::uint64_t Scheduler::next_deadline() const {
    std::uint64_t best = never;
    for (std::uint64_t d : deadlines) best = d < best ? d : best;
    return best;
}

void Scheduler::run_until(std::uint64_t t) {
    for (;;) {
        std::size_t index = 0;
        std::uint64_t d = never;
        for (std::size_t i = 0; i < deadlines.size(); ++i) {
            if (deadlines[i] < d) {
                d = deadlines[i];
                index = i;
            }
        }
        if (d == never || d > t) break;

        std::uint64_t lateness = 0;
        if (now < d) {
            now = d;
        } else {
            lateness = now - d;
        }
        deadlines[index] = never;

        Event& event = events[index];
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
            events[index].host_ns += host_ns() - start;
            ++events[index].calls;
        }
        --depth;
    }
    if (now < t) now = t;
}

}  // namespace korvid::sched
