// The audio output on a real SDL2 device: the disk driver, which plays into a file at the
// device's pace, and a driver that does not exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "sound/output/audio_output.h"
#include "tests/support/files/scratch.h"

namespace {

using korvid::audio::AudioOutput;

TEST(SdlAudio, TheDiskDriverPlaysThePushedFrames) {
    korvid::test::ScratchDir dir;
    const std::string file = dir.file("played.raw");
    // SDL picks its driver when the audio subsystem starts, so both variables must be set before
    // open().
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    AudioOutput out;
    out.rate_control = false;  // the frames must arrive unresampled
    ASSERT_TRUE(out.open(44100)) << out.last_error;
    std::vector<int16_t> pushed;
    for (int i = 0; i < 3000; ++i) {
        // Left climbs by 7 from -10000 to 10993 and right falls from 0 to -2999. Both fit 16 bits
        // and no two frames are alike, so a lost, repeated or swapped frame breaks the match.
        const auto l = static_cast<int16_t>(i * 7 - 10000);
        const auto r = static_cast<int16_t>(-i);
        out.push(l, r);
        pushed.push_back(l);
        pushed.push_back(r);
    }
    out.flush();
    EXPECT_EQ(out.frames_pushed, 3000u);
    // 3000 frames are five full blocks of 512 and one of 440, which only the flush sends.
    EXPECT_EQ(out.blocks_queued, 6u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a device that never drains into a failed check instead of a hang.
    while (out.queued_frames() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(out.queued_frames(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the last device buffer
    out.close();

    const std::vector<uint8_t> bytes = korvid::test::read_bytes(file);
    std::vector<int16_t> played(bytes.size() / 2);
    for (size_t i = 0; i < played.size(); ++i) {
        // Samples lie low byte first: F0 D8 becomes 0xD8F0, which is -10000 as a signed value.
        played[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    // Searched for as one unbroken run, since the device may write silence before and after it.
    EXPECT_NE(std::search(played.begin(), played.end(), pushed.begin(), pushed.end()), played.end())
        << played.size() << " values played";
}

TEST(SdlAudio, AMissingDriverIsReportedAndPushesAreIgnored) {
    setenv("SDL_AUDIODRIVER", "bogus", 1);
    AudioOutput out;
    EXPECT_FALSE(out.open(44100));
    // Searching backwards from position 0 can only match at the start, so this checks the prefix;
    // the next check wants a reason after it.
    EXPECT_EQ(out.last_error.rfind("SDL_InitSubSystem(audio): ", 0), 0u) << out.last_error;
    EXPECT_GT(out.last_error.size(), std::string("SDL_InitSubSystem(audio): ").size());
    out.push(1, 1);
    EXPECT_EQ(out.frames_pushed, 0u);
    EXPECT_EQ(out.queued_frames(), 0u);
}

// KORVID_AUDIO_TRACE counts when present, whatever its value, and stamps drops with SDL's clock.
TEST(SdlAudio, DropsAreTracedWhenTheSwitchIsPresent) {
    // 9000 frames is past the drop limit of 8192, so both blocks of the 1024 pushes are dropped
    // and put() has nothing to do.
    struct Full : korvid::audio::PlaybackQueue {
        void put(const int16_t*, uint32_t) override {}
        uint32_t queued_frames() const override { return 9000; }
    };
    setenv("KORVID_AUDIO_TRACE", "", 1);
    AudioOutput out;
    ASSERT_TRUE(out.open(std::make_unique<Full>(), 44100));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1024; ++i) out.push(1, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(err, std::regex("(audio: drop at \\d+ ms, 9000 queued\n){2}")))
        << err;
    EXPECT_EQ(out.frames_dropped, 1024u);
}

}  // namespace
