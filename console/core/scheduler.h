#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvid::sched {

// The console clock: named events with one callback and at most one deadline each, in guest
// SH-4 cycles (200,000,000 per guest second).
class Scheduler {
public:
    // Arguments: the time the event fires at, and how late the caller let it be.
    using Callback = std::function<void(std::uint64_t now, std::uint64_t lateness)>;

    struct Event {
        std::string name;
        Callback callback;
        std::uint64_t host_ns = 0;  // host time spent in the callback (profiling only)
        std::uint64_t calls = 0;    // timed calls (profiling only)
    };

    static constexpr std::uint64_t never = ~std::uint64_t{0};

    // Returns the event's index, its identity for schedule().
    std::int32_t add(std::string name, Callback callback);

    // Deadline = now + delay; a delay of `never` cancels.
    void schedule(std::int32_t index, std::uint64_t delay);

    // Smallest deadline of all events, `never` when none is scheduled.
    std::uint64_t next_deadline() const { return earliest_; }

    // Fires every event due at or before t in deadline order (ties: lowest index) and
    // advances now to at least t. With nothing due it only moves the clock.
    void run_until(std::uint64_t t) {
        if (earliest_ > t) {
            if (now < t) now = t;
            return;
        }
        fire_until(t);
    }

    bool profile = false;
    std::int32_t depth = 0;  // callbacks currently running
    std::vector<Event> events;
    std::vector<std::uint64_t> deadlines;  // parallel to events; `never` = not scheduled
    std::uint64_t now = 0;

private:
    void fire_until(std::uint64_t t);
    // Finds the earliest deadline again after the one held here moved later or was cancelled.
    void rescan();

    // The smallest of `deadlines` and the lowest index that holds it, kept by every change.
    std::uint64_t earliest_ = never;
    std::size_t earliest_index_ = 0;
};

}  // namespace korvid::sched
