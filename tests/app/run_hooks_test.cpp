/*
 * Tests the hooks that act while a guest program runs. A press text is parsed into steps, the
 * steps give a button mask for a frame, and the vertical-blank tick writes that mask inverted to
 * the controller word. The watchdog and the first-TA-write hook end a run by throwing StopRun,
 * which the tests catch to read the reason. Other tests check that host callbacks run under the
 * host's floating-point modes. Tests that register a local extension remove it before they end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/run_hooks.h"
#include "console/core/system.h"
#include "console/host/extension.h"
#include "tests/support/files/scratch.h"
#include "tests/support/fpu/guest_modes.h"

namespace {

// Of the six entries, "q@5" is dropped for its unknown name and "a5" for its missing @. "x@" stays
// with frame 0. Frames take C-style prefixes, so 0x10 is 16 and 012 is 10. Names are
// case-sensitive, so "A@1" gives nothing.
TEST(AppPress, ParsesButtonsAndFrames) {
    const std::vector<PressStep> s = parse_press("a@100,start@0x10,q@5,a5,x@,up@012");
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].buttons, 0x0004);
    EXPECT_EQ(s[0].frame, 100u);
    EXPECT_EQ(s[1].buttons, 0x0008);
    EXPECT_EQ(s[1].frame, 16u);
    EXPECT_EQ(s[2].buttons, 0x0400);
    EXPECT_EQ(s[2].frame, 0u);
    EXPECT_EQ(s[3].buttons, 0x0010);
    EXPECT_EQ(s[3].frame, 10u);
    EXPECT_TRUE(parse_press("").empty());
    EXPECT_TRUE(parse_press("A@1").empty());
}

// start covers frames 50 to 57 and again 54 to 61, and b covers 52 to 59. Overlapping presses are
// combined, so start stays down without a gap until 61.
TEST(AppPress, HoldsEachPressForEightFrames) {
    const std::vector<PressStep> s = parse_press("start@50,start@54,b@52");
    EXPECT_EQ(press_mask(s, 49), 0);
    EXPECT_EQ(press_mask(s, 50), 0x0008);
    EXPECT_EQ(press_mask(s, 52), 0x000A);
    EXPECT_EQ(press_mask(s, 59), 0x000A);
    EXPECT_EQ(press_mask(s, 60), 0x0008);
    EXPECT_EQ(press_mask(s, 61), 0x0008);
    EXPECT_EQ(press_mask(s, 62), 0);
    // This frame is 2^64 - 4, and adding 8 to it wraps to 4. A comparison with that end frame
    // would miss the press at the last frame, so the hold must be tested without the wrapped sum.
    const std::vector<PressStep> late = parse_press("a@0xFFFFFFFFFFFFFFFC");
    EXPECT_EQ(press_mask(late, 0), 0);
    EXPECT_EQ(press_mask(late, 0xFFFFFFFFFFFFFFFFull), 0x0004);
}

struct CountingExtension : korvid::host::Extension {
    const char* name() const override { return "counting"; }
    void on_frame(korvid::System&) override { ++frames; }
    int frames = 0;
};

TEST(AppVblankTick, ExtensionsThenPressesThenMaple) {
    korvid::System system;
    CountingExtension ext;
    korvid::host::extensions().push_back(&ext);
    uint16_t buttons = 0x1234;
    int maple = 0;
    VblankTargets targets;
    targets.buttons = &buttons;
    targets.maple_on_vblank = [&] {
        // The count is already 1 here, which proves that extensions run before Maple within a
        // tick.
        EXPECT_EQ(ext.frames, 1);
        ++maple;
    };
    vblank_tick(system, {}, targets);
    EXPECT_EQ(buttons, 0x1234);  // an empty schedule leaves the controller alone
    EXPECT_EQ(maple, 1);

    const std::vector<PressStep> schedule = parse_press("a@0");
    // The tick must also accept an empty Maple callback.
    targets.maple_on_vblank = nullptr;
    system.spg.frame_count = 7;
    vblank_tick(system, schedule, targets);
    // A pressed button is a 0 bit: 0xFFFF without 0x0004 is 0xFFFB. Frame 7 is the last of the
    // eight held frames, so at frame 8 the word returns to 0xFFFF.
    EXPECT_EQ(buttons, 0xFFFB);
    system.spg.frame_count = 8;
    vblank_tick(system, schedule, targets);
    EXPECT_EQ(buttons, 0xFFFF);
    korvid::host::extensions().pop_back();
}

class AppWatchdog : public testing::Test {
protected:
    void SetUp() override {
        state.unmapped_reported = &reported;
        state.period = 12711;
        // The watchdog state gets a real scheduler event whose callback does nothing, as the tests
        // call the tick themselves.
        state.event = system.scheduler.add("watchdog", [](uint64_t, uint64_t) {});
    }
    // Turns a stop into its reason and a normal tick into null. The reason is used after the
    // exception is gone, so it must point to text that outlives it, such as a literal.
    const char* tick(uint64_t now) {
        try {
            watchdog_tick(state, system, now);
        } catch (const StopRun& stop) {
            return stop.reason;
        }
        return nullptr;
    }
    korvid::System system;
    WatchdogState state;
    bool reported = false;
};

TEST_F(AppWatchdog, FrameLimitIsTestedFirst) {
    state.max_frames = 1;
    state.max_seconds = 2;
    EXPECT_EQ(tick(100), nullptr);
    system.spg.frame_count = 1;
    // Both limits are reached at this tick, as 400000000 cycles are 2 s at 200 MHz, and the frame
    // limit must win.
    EXPECT_STREQ(tick(400000000), "frame limit");
}

TEST_F(AppWatchdog, TimeLimitAtTheFirstTickFromItsCycle) {
    state.max_seconds = 2;
    EXPECT_EQ(tick(399999999), nullptr);
    EXPECT_STREQ(tick(400000000), "time limit");
    // Times 200000000, this limit would wrap to 2^64 - 200000000, which the tick below has passed.
    // A null result shows that a huge limit does not wrap into an early stop.
    state.max_seconds = ~uint64_t{0};
    EXPECT_EQ(tick(~uint64_t{0}), nullptr);
}

TEST_F(AppWatchdog, OneHashLinePerFrame) {
    korvid::test::ScratchDir dir;
    OutputFile file;
    ASSERT_TRUE(file.open(dir.file("hash.txt")));
    state.hash_file = &file;
    system.memory.write_hash = 0xABCDEF;
    system.memory.write_count = 3;
    tick(10);
    // Still frame 0, so this tick adds no line. Each line holds the frame, the cycle, the hash in
    // 16 hex digits and the write count.
    tick(20);
    system.spg.frame_count = 1;
    tick(30);
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(korvid::test::read_text(dir.file("hash.txt")),
              "0 10 0000000000abcdef 3\n"
              "1 30 0000000000abcdef 3\n");
}

TEST_F(AppWatchdog, UnmappedSummaryOnceThenStopWhenAsked) {
    system.memory.faults.record(0x0C000000, 4, false);
    state.stop_on_unmapped = true;
    EXPECT_STREQ(tick(10), "first unmapped memory access");
    EXPECT_TRUE(reported);
    // With the report flag set by the first tick, the second one does not stop the run again.
    EXPECT_EQ(tick(20), nullptr);
}

TEST(AppRunHooks, ForwardRumbleOnlyWithASink) {
    // An empty sink must be skipped, not called.
    forward_rumble(RumbleSink{}, 0, 1.0f, 100);
    uint32_t seen_port = 9;
    RumbleSink sink = [&](uint32_t port, float, uint32_t) { seen_port = port; };
    forward_rumble(sink, 2, 0.5f, 10);
    EXPECT_EQ(seen_port, 2u);
}

struct ModeRecordingExtension : korvid::host::Extension {
    const char* name() const override { return "mode recording"; }
    void on_frame(korvid::System&) override { host = korvid::test::host_modes(); }
    bool host = false;
};

// The vertical-blank hook and the rumble sink are called from guest code; the extensions and the
// window's gamepads behind them run under the host's modes, and the guest's return afterwards.
TEST(AppRunHooks, HostCallsRunUnderTheHostsModes) {
    korvid::System system;
    ModeRecordingExtension ext;
    korvid::host::extensions().push_back(&ext);
    bool sink_host = false;
    const RumbleSink sink = [&](uint32_t, float, uint32_t) {
        sink_host = korvid::test::host_modes();
    };
    VblankTargets targets;
    bool maple_host = false;
    targets.maple_on_vblank = [&] { maple_host = korvid::test::host_modes(); };
    {
        const korvid::test::GuestModes guest;
        vblank_tick(system, {}, targets);
        // The guest's modes must be back as soon as each hook returns, so they are checked inside
        // the block, while the modes seen by the callbacks are checked after it.
        EXPECT_TRUE(korvid::test::guest_modes());
        forward_rumble(sink, 1, 0.5f, 10);
        EXPECT_TRUE(korvid::test::guest_modes());
    }
    korvid::host::extensions().pop_back();
    EXPECT_TRUE(ext.host);
    EXPECT_TRUE(maple_host);
    EXPECT_TRUE(sink_host);
}

// The first unmapped access is reported with the guest time rounded to nearest: 3342996 cycles
// are 0.01671498 s, "0.016" when truncated.
TEST_F(AppWatchdog, TheUnmappedLineRoundsToNearestUnderTheGuestsModes) {
    system.memory.faults.record(0x0C000000, 4, false);
    testing::internal::CaptureStderr();
    {
        const korvid::test::GuestModes guest;
        tick(3342996);
        EXPECT_TRUE(korvid::test::guest_modes());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("(0.017 guest s)"), std::string::npos) << err;
}

TEST(AppRunHooks, FirstTaWriteStops) {
    bool seen = false;
    try {
        stop_on_first_ta_write(seen);
        // Reached only if nothing was thrown. The flag is passed by reference and must be set
        // before the throw, as the last check reads it.
        FAIL();
    } catch (const StopRun& stop) {
        EXPECT_STREQ(stop.reason, "first TA FIFO data");
    }
    EXPECT_TRUE(seen);
}

}  // namespace
