// The audio output's blocks, rate control, drops and underruns against a queue whose length the
// test sets, and the resampler that applies the playback ratio.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "sound/output/audio_output.h"
#include "sound/output/resampler.h"
#include "tests/support/fpu/guest_modes.h"

namespace {

using korvid::audio::AudioOutput;
using korvid::audio::PlaybackQueue;
using korvid::audio::Resampler;

// Keeps the frames it is given, but its length stays at what the test sets: put() leaves `queued`
// alone, so a block is measured against an exact figure.
struct FakeQueue : PlaybackQueue {
    explicit FakeQueue(bool* destroyed_ = nullptr) : destroyed(destroyed_) {}
    ~FakeQueue() override {
        // Tells a test that the output has let go of the queue. The flag is borrowed and must
        // outlive it.
        if (destroyed) *destroyed = true;
    }
    void put(const int16_t* frames, uint32_t count) override {
        received.insert(received.end(), frames, frames + 2 * count);
        ++puts;
        // Counts a put unless both rounding and denormal handling are the host's, so a
        // half-restored state counts too.
        if (!korvid::test::host_modes()) ++puts_in_guest_modes;
    }
    uint32_t queued_frames() const override { return queued; }

    int puts_in_guest_modes = 0;

    uint32_t queued = 0;
    std::vector<int16_t> received;
    int puts = 0;
    bool* destroyed;
};

// An output set up as the run harness sets it, over a fake queue it keeps a pointer to.
struct Output {
    Output() {
        auto q = std::make_unique<FakeQueue>();
        // Taken before the move empties `q`. The output then owns the queue, so this pointer lasts
        // only until the output is closed or opened again.
        queue = q.get();
        EXPECT_TRUE(out.open(std::move(q), 44100));
    }
    void push_frames(uint32_t n, int16_t value = 100) {
        for (uint32_t i = 0; i < n; ++i) out.push(value, static_cast<int16_t>(-value));
    }
    AudioOutput out;
    FakeQueue* queue = nullptr;
};

// The rows fix a target of 3072 frames, a ratio held within 0.995 to 1.005 and a drop limit of
// 8192. At 3172 the ratio would be 1 + 0.005 x 100 / 3072 = 1.00016, too close to 1 to be taken
// over.
TEST(AudioOutput, EachBlockMeasuresTheQueue) {
    struct Case {
        const char* name;
        bool block_before;  // a block was queued earlier
        uint32_t queued;
        float ratio;
        uint64_t underruns;
        bool dropped;
    };
    const Case cases[] = {
        {"on target", true, 3072, 1.0f, 0, false},
        {"twice the target", true, 6144, 1.005f, 0, false},
        {"far above is limited", false, 8000, 1.005f, 0, false},
        {"empty after playback began", true, 0, 0.995f, 1, false},
        {"empty before anything was queued", false, 0, 0.995f, 0, false},
        {"inside the dead band", true, 3172, 1.0f, 0, false},
        {"just past the limit is dropped", true, 8193, 1.005f, 0, true},
        {"at the limit is queued", true, 8192, 1.005f, 0, false},
    };
    for (const Case& c : cases) {
        Output o;
        if (c.block_before) {
            // The earlier block finds the queue on target, so it leaves the ratio at 1 and counts
            // no underrun; what is checked below comes from the second block.
            o.queue->queued = 3072;
            o.push_frames(512);
        }
        const uint64_t blocks = o.out.blocks_queued;
        o.queue->queued = c.queued;
        o.push_frames(511);
        EXPECT_EQ(o.out.blocks_queued, blocks) << c.name << ": only the 512th push measures";
        o.push_frames(1);
        EXPECT_FLOAT_EQ(o.out.ratio, c.ratio) << c.name;
        EXPECT_EQ(o.out.underruns, c.underruns) << c.name;
        // A drop costs the whole block, yet the ratio still moves and the frames still count as
        // pushed.
        EXPECT_EQ(o.out.frames_dropped, c.dropped ? 512u : 0u) << c.name;
        EXPECT_EQ(o.out.blocks_queued, blocks + (c.dropped ? 0 : 1)) << c.name;
        EXPECT_EQ(o.out.frames_pushed, c.block_before ? 1024u : 512u) << c.name;
        EXPECT_TRUE(o.out.pending.empty()) << c.name;
    }
}

TEST(AudioOutput, TheRatioMovesOnlyPastTheDeadBand) {
    Output o;
    o.queue->queued = 6144;
    o.push_frames(512);
    ASSERT_FLOAT_EQ(o.out.ratio, 1.005f);
    o.queue->queued = 6100;  // 1.00493: within 0.0002 of the ratio in force
    o.push_frames(512);
    EXPECT_FLOAT_EQ(o.out.ratio, 1.005f);
    o.queue->queued = 3072;
    o.push_frames(512);
    EXPECT_FLOAT_EQ(o.out.ratio, 1.0f);
    // An empty queue would pull the ratio to 0.995; with control off it stays at 1. Blocks were
    // queued earlier, so the empty queue is an underrun.
    o.out.rate_control = false;
    o.queue->queued = 0;
    o.push_frames(512);
    EXPECT_FLOAT_EQ(o.out.ratio, 1.0f);
    EXPECT_EQ(o.out.underruns, 1u) << "underruns are counted without rate control too";
}

// Without a queue a push is not even counted, the length reads 0 and a flush queues nothing.
TEST(AudioOutput, PushesBeforeOpenAreIgnored) {
    AudioOutput out;
    out.push(1, 2);
    EXPECT_EQ(out.frames_pushed, 0u);
    EXPECT_EQ(out.queued_frames(), 0u);
    out.flush();
    EXPECT_EQ(out.blocks_queued, 0u);
}

TEST(AudioOutput, FlushQueuesTheShortBlock) {
    Output o;
    // On target, so the ratio is 1 and the 100 frames come out as exactly 200 unaltered values.
    o.queue->queued = 3072;
    o.out.flush();
    EXPECT_EQ(o.queue->puts, 0) << "nothing pending";
    o.push_frames(100, 7);
    o.out.flush();
    EXPECT_EQ(o.queue->puts, 1);
    EXPECT_EQ(o.out.blocks_queued, 1u);
    ASSERT_EQ(o.queue->received.size(), 200u);
    for (size_t i = 0; i < 200; i += 2) {
        EXPECT_EQ(o.queue->received[i], 7);
        EXPECT_EQ(o.queue->received[i + 1], -7);
    }
    EXPECT_EQ(o.out.queued_frames(), 3072u);
}

// Samples come from the game thread under the guest's modes; a finished block is measured,
// resampled and queued under the host's, at the ratio those give, and the guest's modes return.
TEST(AudioOutput, BlocksAreQueuedUnderTheHostsModes) {
    Output guest_run;
    Output host_run;
    // 4072 frames give 1 + 0.005 x 1000 / 3072, about 1.00163. That value needs rounding, so the
    // mode in force can show in its last bit, which is why the two ratios are compared exactly.
    for (Output* o : {&guest_run, &host_run}) o->queue->queued = 3072 + 1000;
    {
        const korvid::test::GuestModes guest;
        guest_run.push_frames(AudioOutput::block_frames);
        EXPECT_TRUE(korvid::test::guest_modes());
        // These frames leave through flush(), which has to switch the modes just as a full block
        // does.
        guest_run.push_frames(100);
        guest_run.out.flush();
        EXPECT_TRUE(korvid::test::guest_modes());
    }
    host_run.push_frames(AudioOutput::block_frames);
    EXPECT_EQ(guest_run.queue->puts, 2);
    EXPECT_EQ(guest_run.queue->puts_in_guest_modes, 0);
    EXPECT_EQ(guest_run.out.ratio, host_run.out.ratio);
}

TEST(AudioOutput, ASecondOpenReplacesTheFirstQueue) {
    AudioOutput out;
    bool first_gone = false;
    ASSERT_TRUE(out.open(std::make_unique<FakeQueue>(&first_gone), 44100));
    for (int i = 0; i < 10; ++i) out.push(1, 1);
    bool second_gone = false;
    ASSERT_TRUE(out.open(std::make_unique<FakeQueue>(&second_gone), 48000));
    EXPECT_TRUE(first_gone);
    // The 10 frames pushed for the first queue are discarded, not handed to the second.
    EXPECT_TRUE(out.pending.empty());
    EXPECT_EQ(out.rate, 48000);
    out.close();
    EXPECT_TRUE(second_gone);
    EXPECT_EQ(out.pending.capacity(), 0u);
}

// Interleaved frames of a sine at 44100 Hz, the right side negated. The amplitude must stay within
// 32767 for the cast to keep the value.
std::vector<int16_t> sine(uint32_t frames, double hz, double amplitude) {
    std::vector<int16_t> v;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / 44100.0)));
        v.push_back(s);
        v.push_back(static_cast<int16_t>(-s));
    }
    return v;
}

// Four blocks of 500 frames must come out value for value, so at ratio 1 nothing is held back at
// the end or added at a join.
TEST(Resampler, RatioOnePassesFramesThrough) {
    Resampler r;
    const std::vector<int16_t> in = sine(2000, 441, 20000);
    std::vector<int16_t> out;
    for (size_t at = 0; at < in.size(); at += 2 * 500) r.process(in.data() + at, 500, 1.0, out);
    EXPECT_EQ(out, in);
}

// Blocks resampled one by one join without a step: the largest difference between neighbouring
// frames stays at what the wave itself has.
TEST(Resampler, BlocksJoinWithoutAClick) {
    for (const double ratio : {0.995, 1.0021, 1.005}) {
        Resampler r;
        const std::vector<int16_t> in = sine(512 * 40, 1000, 30000);
        std::vector<int16_t> out;
        for (size_t at = 0; at < in.size(); at += 2 * 512)
            r.process(in.data() + at, 512, ratio, out);
        const double frames = static_cast<double>(out.size() / 2);
        // The ratio is input frames per output frame: 20480 / 1.005 is about 20378, and 20480 /
        // 0.995 about 20583.
        EXPECT_NEAR(frames, 512 * 40 / ratio, 2) << ratio;
        // 30000 x 2 pi x 1000 / 44100 per frame, a little more at the slower ratio.
        const double slope = 30000 * 2 * std::numbers::pi * 1000 / 44100 * ratio + 2;
        for (size_t i = 2; i < out.size(); i += 2) {
            ASSERT_LE(std::abs(out[i] - out[i - 2]), slope) << ratio << " frame " << i / 2;
            ASSERT_EQ(out[i + 1], -out[i]) << "both sides from the same positions";
        }
    }
}

TEST(AudioOutput, ResamplesAtTheRatioInForce) {
    Output o;
    o.queue->queued = 6144;  // ratio 1.005 from the first block on
    for (int block = 0; block < 20; ++block) o.push_frames(512, static_cast<int16_t>(block));
    EXPECT_FLOAT_EQ(o.out.ratio, 1.005f);
    // A length of 6144 is under the drop limit, so all 20 blocks arrive: 10240 / 1.005 is about
    // 10189 frames.
    EXPECT_NEAR(static_cast<double>(o.queue->received.size() / 2), 20 * 512 / 1.005, 2);
}

}  // namespace
