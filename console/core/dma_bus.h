#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "console/core/scheduler.h"

namespace korvid::mem {

// The bus the DMA engines share (the SH-4 DMA controller, channel-2 DMA, G2 DMA, Maple DMA and
// the GD-ROM's transfers). One copy loop runs at a time: a start that arrives while a copy runs,
// because that copy's destination is a start register, waits in a queue and runs after the copy
// has returned. Every copy keeps the bus busy for its bus time, and while more than
// `backlog_limit` cycles of earlier copies are still due the paced engines' starts wait too, so
// a guest never makes more copy work than its own clock pays for and a run's limits stop it.
class DmaBus {
public:
    // Runs the channel's copy, or the next slice of it, when its turn comes.
    using Start = std::function<void()>;

    static constexpr std::uint64_t backlog_limit = 2'000'000;  // 10 ms of guest time
    static constexpr std::uint64_t slice_bytes = 1u << 20;     // a longer copy continues later
    static constexpr std::uint64_t start_cycles = 200;         // every copy, however short
    static constexpr std::uint64_t cycles_per_byte = 1;        // the SH-4 side, 200 MB/s

    explicit DmaBus(sched::Scheduler& scheduler);
    DmaBus(const DmaBus&) = delete;
    DmaBus& operator=(const DmaBus&) = delete;

    // A paced channel also waits while the bus is behind; Maple, whose own timing spaces its
    // transfers, is not paced.
    std::uint32_t add_channel(Start start, bool paced);

    // Runs the channel's start now when no copy runs and the bus admits it; otherwise queues it,
    // once: a request for a channel already queued is dropped. True when it ran now.
    bool request(std::uint32_t channel);
    // Queues the channel's next slice, which runs when the bus has caught up.
    void resume_later(std::uint32_t channel);

    bool copying() const { return copying_; }
    bool queued(std::uint32_t channel) const { return channels_[channel].queued; }
    // Cycles of earlier copies the bus has still to finish at the clock's current time.
    std::uint64_t backlog() const;

    // The bus time of a copy of `bytes` at `per_byte` cycles a byte.
    static constexpr std::uint64_t cost(std::uint64_t bytes, std::uint64_t per_byte) {
        return start_cycles + bytes * per_byte;
    }

    // Held around every copy loop: starts requested inside it are queued, and the bus is busy
    // for `bus_cycles` more.
    class Copy {
    public:
        Copy(DmaBus& bus, std::uint64_t bus_cycles);
        ~Copy();
        Copy(const Copy&) = delete;
        Copy& operator=(const Copy&) = delete;

    private:
        DmaBus& bus_;
        bool outer_;
    };

    std::uint64_t queued_starts = 0;  // starts and slices that waited in the queue

private:
    struct Channel {
        Start start;
        bool paced = false;
        bool queued = false;
    };

    bool admits(const Channel& channel) const;
    void enqueue(std::uint32_t channel);
    void schedule_drain();
    void drain();

    sched::Scheduler& scheduler_;
    std::vector<Channel> channels_;
    std::deque<std::uint32_t> queue_;
    std::uint64_t busy_until_ = 0;
    std::int32_t event_ = -1;
    bool copying_ = false;
    bool draining_ = false;
};

}  // namespace korvid::mem
