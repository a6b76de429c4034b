/*
 * Decides when each DMA channel's start function may run, so that copies do not nest and paced
 * channels do not outrun the clock. A start goes through request(), which calls it at once if
 * admits() agrees and otherwise puts the channel in queue_. Each Copy pushes busy_until_ forward,
 * and its distance from the scheduler's time is the backlog that holds paced channels back. Queued
 * channels run from the scheduler event, whose handler is drain().
 */
#include "console/core/dma_bus.h"

#include <algorithm>
#include <utility>

namespace korvid::mem {

namespace {

// Clears a flag also when a start throws (a hook's StopRun).
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    ~FlagScope() { flag_ = false; }

private:
    bool& flag_;
};

}  // namespace

DmaBus::DmaBus(sched::Scheduler& scheduler) : scheduler_(scheduler) {
    event_ = scheduler_.add("dma-queue", [this](std::uint64_t, std::uint64_t) { drain(); });
}

std::uint32_t DmaBus::add_channel(Start start, bool paced) {
    channels_.push_back(Channel{std::move(start), paced, false});
    return static_cast<std::uint32_t>(channels_.size() - 1);
}

std::uint64_t DmaBus::backlog() const {
    return busy_until_ > scheduler_.now ? busy_until_ - scheduler_.now : 0;
}

bool DmaBus::admits(const Channel& channel) const {
    return !copying_ && (!channel.paced || backlog() <= backlog_limit);
}

bool DmaBus::request(std::uint32_t channel) {
    Channel& c = channels_[channel];
    if (c.queued) return false;
    if (admits(c)) {
        c.start();
        return true;
    }
    enqueue(channel);
    return false;
}

void DmaBus::resume_later(std::uint32_t channel) {
    if (!channels_[channel].queued) enqueue(channel);
}

void DmaBus::enqueue(std::uint32_t channel) {
    channels_[channel].queued = true;
    queue_.push_back(channel);
    ++queued_starts;
    // With a copy or a drain under way no event is set here; the outermost Copy's destructor or
    // the end of drain() sets it.
    if (!copying_ && !draining_) schedule_drain();
}

void DmaBus::schedule_drain() {
    const bool ready = std::any_of(queue_.begin(), queue_.end(), [this](std::uint32_t index) {
        return !channels_[index].paced || backlog() <= backlog_limit;
    });
    // Needs a non-empty queue_: then not ready means the backlog exceeds the limit and the
    // subtraction cannot wrap. A backlog of 2,500,000 gives a delay of 500,000, when exactly
    // 2,000,000 remain and admits() accepts.
    const std::uint64_t delay = ready ? 0 : backlog() - backlog_limit;
    scheduler_.schedule(event_, delay);
}

void DmaBus::drain() {
    // The starts queued before this turn run in order; those the bus does not admit yet keep
    // their places ahead of the ones queued during the turn, so no channel starves another.
    std::deque<std::uint32_t> turn;
    turn.swap(queue_);
    std::deque<std::uint32_t> waiting;
    {
        FlagScope scope(draining_);
        try {
            while (!turn.empty()) {
                const std::uint32_t index = turn.front();
                turn.pop_front();
                Channel& channel = channels_[index];
                if (!admits(channel)) {
                    waiting.push_back(index);
                    continue;
                }
                // Cleared before the call so that the start can queue its own next slice through
                // resume_later().
                channel.queued = false;
                channel.start();
            }
        } catch (...) {
            waiting.insert(waiting.end(), turn.begin(), turn.end());
            queue_.insert(queue_.begin(), waiting.begin(), waiting.end());
            throw;
        }
    }
    queue_.insert(queue_.begin(), waiting.begin(), waiting.end());
    if (!queue_.empty()) schedule_drain();
}

DmaBus::Copy::Copy(DmaBus& bus, std::uint64_t bus_cycles) : bus_(bus), outer_(!bus.copying_) {
    bus_.copying_ = true;
    // An idle bus counts from now, a busy one from its last due cycle: at time 1000 with
    // busy_until_ 5000, a cost of 300 gives 5300.
    bus_.busy_until_ = std::max(bus_.busy_until_, bus_.scheduler_.now) + bus_cycles;
}

DmaBus::Copy::~Copy() {
    if (!outer_) return;
    bus_.copying_ = false;
    if (!bus_.queue_.empty() && !bus_.draining_) bus_.schedule_drain();
}

}  // namespace korvid::mem
