#pragma once

// The test disc's sound as its driver asks for it, checked in a WAV capture of a run: the tone's
// pitch and level, the looped sample's period, the delay's echo and the timer's pacing. Shared
// by the headless and the windowed tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>

#include "tests/support/files/scratch.h"
#include "tests/testdisc/guest/sound_layout.h"

namespace testdisc {

struct Stereo {
    std::vector<int16_t> left;
    std::vector<int16_t> right;
};

// The capture: a 44-byte header, then interleaved 16-bit stereo.
inline Stereo read_wav(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = korvid::test::read_bytes(path);
    Stereo s;
    for (size_t at = 44; at + 3 < bytes.size(); at += 4) {
        s.left.push_back(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8));
        s.right.push_back(static_cast<int16_t>(bytes[at + 2] | bytes[at + 3] << 8));
    }
    return s;
}

inline size_t first_sound(const std::vector<int16_t>& s, size_t from = 0) {
    while (from < s.size() && s[from] == 0) ++from;
    return from;
}

// The channel gain for an attenuation in units of 3/8 dB, as the mixer applies it.
inline double gain(uint32_t attenuation) {
    return std::floor(32768.0 * std::pow(2.0, -double(attenuation) / 16.0)) / 32768.0;
}

// The tone on the left, from well after its envelope's attack and decay to its key-off: its
// frequency by the interpolated times of its rising zero crossings and its level by its RMS.
inline void expect_tone_as_asked(const Stereo& s) {
    const std::vector<int16_t>& left = s.left;
    const size_t onset = first_sound(left);
    const size_t from = onset + 4000, to = onset + SOUND_TONE_OFF * SOUND_TICK_SAMPLES - 100;
    ASSERT_LT(to, left.size());
    std::vector<double> rising;
    double square = 0;
    for (size_t i = from; i < to; ++i) {
        square += double(left[i]) * left[i];
        if (left[i - 1] < 0 && left[i] >= 0)
            rising.push_back(double(i - 1) + -left[i - 1] / double(left[i] - left[i - 1]));
    }
    ASSERT_GT(rising.size(), 10u);
    const double period = (rising.back() - rising.front()) / double(rising.size() - 1);
    const double asked = SOUND_TONE_PITCH / 1024.0 / SOUND_TONE_LENGTH;  // cycles a sample
    EXPECT_NEAR(1 / period, asked, asked * 0.01);
    EXPECT_NEAR(1 / period * 44100, 440.0, 4.4);
    const double level = std::sqrt(2 * square / double(to - from));
    const double asked_level = SOUND_TONE_AMPLITUDE * gain(SOUND_TONE_ATTENUATION);
    EXPECT_NEAR(level, asked_level, asked_level * 0.01);
}

// The sample on the right repeats at its loop's length once past the intro and a first pass,
// and at no shorter lag; the intro does not come back.
inline void expect_loop_as_asked(const Stereo& s) {
    const std::vector<int16_t>& right = s.right;
    const size_t onset = first_sound(right);
    const size_t from = onset + SOUND_SAMPLE_LOOP_END;
    ASSERT_LT(from + 4000, right.size());
    size_t period = 0;
    for (size_t lag = 1; lag < 1000 && period == 0; ++lag) {
        bool same = true;
        for (size_t i = from; i < from + 2000 && same; ++i) same = right[i] == right[i + lag];
        if (same) period = lag;
    }
    EXPECT_EQ(period, SOUND_SAMPLE_LOOP_END - SOUND_SAMPLE_LOOP_START);
    EXPECT_NE(right[onset + 1], right[onset + 1 + period]);
}

// The tone has ended by the sample's key-on, so the left side is silent until the echo, which
// comes back at the sample's level (both halved, EFSDL and DISDL 13) within the effect memory's
// 16-bit floating-point precision.
inline void expect_echo_as_asked(const Stereo& s) {
    const size_t onset = first_sound(s.right);
    ASSERT_LT(onset + SOUND_ECHO_DELAY + 2000, s.left.size());
    EXPECT_EQ(first_sound(s.left, onset), onset + SOUND_ECHO_DELAY);
    int worst = 0;
    for (size_t i = 1; i < 2000; ++i)
        worst =
            std::max(worst, std::abs(s.left[onset + SOUND_ECHO_DELAY + i] - s.right[onset + i]));
    EXPECT_LE(worst, 64);
}

// Timer A's interrupt keys the tone on at tick 0 and the sample at SOUND_SAMPLE_ON (the tone's
// sine starts at 0, so it is heard a sample after its key-on), and the sample again a cycle
// later, after a silence.
inline void expect_timer_pacing(const Stereo& s) {
    const size_t tone = first_sound(s.left);
    const size_t sample = first_sound(s.right);
    EXPECT_NEAR(double(sample - tone), double(SOUND_SAMPLE_ON * SOUND_TICK_SAMPLES), 2.0);
    const size_t cycle = SOUND_CYCLE_TICKS * SOUND_TICK_SAMPLES;
    ASSERT_LT(sample + 2 * cycle, s.right.size());
    EXPECT_EQ(s.right[sample + cycle - 1], 0);
    EXPECT_EQ(first_sound(s.right, sample + cycle - 100), sample + cycle);
}

// Every check above, by name.
struct SoundCheck {
    const char* name;
    void (*check)(const Stereo&);
};

inline void PrintTo(const SoundCheck& c, std::ostream* os) {
    *os << c.name;
}

inline const SoundCheck sound_checks[] = {
    {"tone_pitch_and_level", expect_tone_as_asked},
    {"sample_loop_period", expect_loop_as_asked},
    {"echo_at_its_delay", expect_echo_as_asked},
    {"timer_paced_sequence", expect_timer_pacing},
};

}  // namespace testdisc
