// Channels heard through a WAV capture of the mixer's output. The expected figures come from
// the chip's formulas worked out here, not from the code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "app/sound_capture.h"
#include "tests/sound/aica/voice.h"
#include "tests/support/files/scratch.h"

namespace {

using korvid::test::configure;
using korvid::test::key;
using korvid::test::play_constant;
using korvid::test::SoundRig;
using korvid::test::Voice;
using Frame = SoundRig::Frame;

constexpr double kRate = 44100.0;
constexpr int kLevelAttenuation[16] = {255, 112, 104, 96, 88, 80, 72, 64,
                                       56,  48,  40,  32, 24, 16, 8,  0};

// The gain of an attenuation in 1/16 halvings.
int32_t gain(int a) {
    return a > 255 ? 0 : static_cast<int32_t>(std::floor(32768.0 * std::exp2(-a / 16.0)));
}

// A full-scale 16-bit sample through the channel at attenuation a (x = sample x 16, >> 19).
int32_t level(int32_t sample, int a) {
    return static_cast<int32_t>((static_cast<int64_t>(gain(std::min(a, 255))) * sample * 16) >> 19);
}

// One sound processor whose every mixed sample goes into a WAV file, read back by heard().
class Capture {
public:
    Capture(const korvid::test::ScratchDir& dir, std::string name) {
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        path_ = dir.file(name + ".wav");
        wav_.open(path_);
        rig.aica.sample_sink = [this](int16_t l, int16_t r) { wav_.append(l, r); };
        rig.w16(0x2800, 15);  // MVOL: full
    }

    // Finishes the capture and reads its frames back from the file.
    std::vector<Frame> heard() {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        wav_.finish(out, err);
        std::fclose(out);
        std::fclose(err);
        const std::vector<uint8_t> bytes = korvid::test::read_bytes(path_);
        EXPECT_GE(bytes.size(), 44u);
        std::vector<Frame> frames;
        for (size_t at = 44; at + 3 < bytes.size(); at += 4) {
            frames.push_back({static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8),
                              static_cast<int16_t>(bytes[at + 2] | bytes[at + 3] << 8)});
        }
        return frames;
    }

    SoundRig rig;

private:
    std::string path_;
    WavCapture wav_;
};

class Channels : public testing::Test {
protected:
    korvid::test::ScratchDir dir;
};

// The channel's pitch register as a frequency of a one-cycle wave of `length` samples.
double wave_hz(uint32_t oct, uint32_t fns, uint32_t length) {
    const uint32_t base = 0x400 | fns;
    const double pitch = (oct & 8) ? base / std::exp2(16 - oct) : base * std::exp2(oct);
    return kRate * pitch / 1024.0 / length;
}

TEST_F(Channels, PitchSetsTheFrequency) {
    struct Case {
        const char* name;
        uint32_t oct;
        uint32_t fns;
        uint32_t pitch;  // the chip's position step, 1024 = one sample
    };
    const Case cases[] = {
        {"pitch 1024", 0, 0, 1024}, {"octave -1", 15, 0, 512}, {"FNS 0x200", 0, 0x200, 1536}};
    for (const Case& c : cases) {
        Capture cap(dir, c.name);
        SoundRig& r = cap.rig;
        for (uint32_t i = 0; i < 100; ++i) {
            r.put16(0x10000 + 2 * i, static_cast<int16_t>(std::lround(
                                         16000 * std::sin(2 * std::numbers::pi * i / 100))));
        }
        configure(r, Voice{.oct = c.oct, .fns = c.fns});
        key(r, 0, true);
        r.ticks(4000);
        const std::vector<Frame> out = cap.heard();
        // The output repeats after `span` samples holding `cycles` whole waves.
        const uint32_t g = std::gcd(100u * 1024u, c.pitch);
        const uint32_t span = 100u * 1024u / g;
        const uint32_t cycles = c.pitch / g;
        for (size_t i = 100; i + span < out.size(); ++i) {
            ASSERT_EQ(out[i].left, out[i + span].left) << c.name << " at " << i;
        }
        uint32_t rising = 0;
        for (size_t i = 1000; i < 1000 + span; ++i)
            rising += out[i].left <= 0 && out[i + 1].left > 0;
        EXPECT_EQ(rising, cycles) << c.name;
        EXPECT_DOUBLE_EQ(kRate * cycles / span, wave_hz(c.oct, c.fns, 100)) << c.name;
    }
    EXPECT_DOUBLE_EQ(wave_hz(0, 0, 100), 441.0);
    EXPECT_DOUBLE_EQ(wave_hz(15, 0, 100), 220.5);
    EXPECT_DOUBLE_EQ(wave_hz(0, 0x200, 100), 661.5);
}

TEST_F(Channels, LevelsAndPanSetThePeaks) {
    struct Case {
        const char* name;
        uint32_t tl;
        uint32_t disdl;
        uint32_t dipan;
    };
    const Case cases[] = {{"full scale", 0, 15, 0x00},
                          {"TL 16", 16, 15, 0x00},
                          {"DISDL 13", 0, 13, 0x00},
                          {"DIPAN 0x0F: right only", 0, 15, 0x0F},
                          {"DIPAN 0x1F: left only", 0, 15, 0x1F},
                          {"DIPAN 0x04", 0, 15, 0x04},
                          {"DIPAN 0x14", 0, 15, 0x14}};
    for (const Case& c : cases) {
        Capture cap(dir, c.name);
        SoundRig& r = cap.rig;
        play_constant(r, Voice{.disdl = c.disdl, .dipan = c.dipan, .tl = c.tl}, 32767);
        r.ticks(50);
        const std::vector<Frame> out = cap.heard();
        const int base = static_cast<int>(c.tl) + kLevelAttenuation[c.disdl];
        const int pan = kLevelAttenuation[~c.dipan & 15];
        const int left = base + ((c.dipan & 0x10) ? 0 : pan);
        const int right = base + ((c.dipan & 0x10) ? pan : 0);
        EXPECT_EQ(out[10].left, level(32767, left)) << c.name;
        EXPECT_EQ(out[10].right, level(32767, right)) << c.name;
    }
    EXPECT_EQ(level(32767, 0), 32767);
    EXPECT_EQ(level(32767, 16), 16383);
}

TEST_F(Channels, WholeMixGoesThroughTheCapture) {
    Capture cap(dir, "WholeMixGoesThroughTheCapture");
    SoundRig& rig = cap.rig;
    play_constant(rig, Voice{.dipan = 0x0F}, 32767);
    rig.ticks(200);
    const std::vector<Frame> out = cap.heard();
    ASSERT_EQ(out.size(), 200u);
    for (size_t i = 1; i < out.size(); ++i) {
        ASSERT_EQ(out[i].left, 0) << i;
        ASSERT_EQ(out[i].right, 32767) << i;
    }
}

// Key on starts at attenuation 640 (160 in the gain's units); AR 31 reaches full level after
// one sample, AR 0 never moves without key rate scaling.
TEST_F(Channels, AttackRates) {
    struct Case {
        uint32_t ar;
        int first;
        int second;
        int later;
    };
    const Case cases[] = {{31, level(32767, 160), 32767, 32767},
                          {0, level(32767, 160), level(32767, 160), level(32767, 160)}};
    for (const Case& c : cases) {
        Capture cap(dir, "AR" + std::to_string(c.ar));
        SoundRig& r = cap.rig;
        play_constant(r, Voice{.ar = c.ar}, 32767);
        r.ticks(1000);
        const std::vector<Frame> out = cap.heard();
        EXPECT_EQ(out[0].left, c.first) << "AR " << c.ar;
        EXPECT_EQ(out[1].left, c.second) << "AR " << c.ar;
        EXPECT_EQ(out[999].left, c.later) << "AR " << c.ar;
    }
}

// RR 16 without key rate scaling adds 2205 / 65536 attenuation units (of 1/1024) per sample:
// 16 units of the gain halve the amplitude. The time between the first sample at half level and
// the first at one eighth is three halvings.
TEST_F(Channels, ReleaseFallsAtTheRateTableSpeed) {
    Capture cap(dir, "ReleaseFallsAtTheRateTableSpeed");
    SoundRig& rig = cap.rig;
    play_constant(rig, Voice{.rr = 16}, 32767);
    rig.ticks(100);
    key(rig, 0, false);
    rig.ticks(44100);
    const std::vector<Frame> out = cap.heard();
    const auto first_at_most = [&out](int value) {
        for (size_t i = 100; i < out.size(); ++i) {
            if (out[i].left <= value) return i;
        }
        return out.size();
    };
    const size_t half = first_at_most(level(32767, 16));
    const size_t eighth = first_at_most(level(32767, 64));
    ASSERT_LT(eighth, out.size());
    const double seconds = static_cast<double>(eighth - half) / kRate;
    const double measured = 20 * std::log10(8.0) / seconds;
    const double expected = 2205.0 * kRate / (1 << 18) * (20 * std::log10(2.0) / 16);
    EXPECT_NEAR(expected, 139.6, 0.05);
    EXPECT_NEAR(measured, expected, 0.1);
    EXPECT_EQ(rig.aica.generator.active_voices(), 0u);
}

// The amplitude LFO (sawtooth, depth 7) repeats every 256 of its steps.
TEST_F(Channels, AnLfoCycleLasts256Periods) {
    for (const uint32_t f : {31u, 28u, 20u}) {
        Capture cap(dir, "LFOF" + std::to_string(f));
        SoundRig& r = cap.rig;
        play_constant(r, Voice{.lfo = f << 10 | 7}, 32767);
        const uint32_t period = ((4 - (f & 3)) << (7 - (f >> 2))) + 4 * (128 >> (f >> 2)) - 4;
        const uint32_t cycle = 256 * period;
        r.ticks(3 * cycle + 10);
        const std::vector<Frame> out = cap.heard();
        std::set<int16_t> levels;
        for (size_t i = 10; i < 10 + cycle; ++i) {
            ASSERT_EQ(out[i].left, out[i + cycle].left) << "LFOF " << f << " at " << i;
            levels.insert(out[i].left);
        }
        EXPECT_GE(levels.size(), 100u) << "LFOF " << f;
        bool half_repeats = true;
        for (size_t i = 10; i < 10 + cycle / 2; ++i) {
            half_repeats = half_repeats && out[i].left == out[i + cycle / 2].left;
        }
        EXPECT_FALSE(half_repeats) << "LFOF " << f;
    }
}

// A model of the chip's 4-bit ADPCM: magnitude multipliers 2k + 1 and step scales per nibble.
struct AdpcmModel {
    int32_t sample = 0;
    int32_t step = 127;
    void decode(uint32_t v) {
        static const int32_t scale[8] = {230, 230, 230, 230, 307, 409, 512, 614};
        const int32_t delta = std::min((step * (2 * static_cast<int32_t>(v & 7) + 1)) >> 3, 32767);
        sample = std::clamp(sample + ((v & 8) ? -delta : delta), -32768, 32767);
        step = std::min(std::max((step * scale[v & 7]) >> 8, 127), 24576);
    }
};

std::vector<uint8_t> nibble_bytes(size_t count) {
    std::vector<uint8_t> b(count);
    uint32_t x = 12345;
    for (uint8_t& v : b) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

uint32_t nibble(const std::vector<uint8_t>& b, uint32_t k) {
    return (k & 1) ? b[k / 2] >> 4 : b[k / 2] & 0xF;
}

TEST_F(Channels, AdpcmFollowsItsFormula) {
    struct Case {
        const char* name;
        uint32_t pcms;
        bool loop;
        uint32_t lsa;
        uint32_t lea;
    };
    const Case cases[] = {{"one shot", 2, false, 0, 400},
                          {"loop from a saved state", 2, true, 100, 300},
                          {"long stream loops on", 3, true, 100, 298}};
    const std::vector<uint8_t> data = nibble_bytes(256);
    for (const Case& c : cases) {
        Capture cap(dir, c.name);
        SoundRig& r = cap.rig;
        std::copy(data.begin(), data.end(), r.ram() + 0x20000);
        configure(
            r, Voice{.start = 0x20000, .pcms = c.pcms, .loop = c.loop, .lsa = c.lsa, .lea = c.lea});
        key(r, 0, true);
        r.ticks(1000);
        const std::vector<Frame> out = cap.heard();

        // At pitch 1024 the k-th output sample is the state after the nibble at the k-th
        // position; plain ADPCM decodes every pass of the loop from the state before LSA.
        const uint32_t end = c.pcms == 3 ? (c.lea + 3) & ~3u : c.lea;
        AdpcmModel m;
        AdpcmModel saved;
        bool have_saved = false;
        uint32_t position = 0;
        const size_t played = c.loop ? out.size() : c.lea;
        for (size_t k = 0; k < played; ++k) {
            if (c.pcms == 2 && position == c.lsa) {
                if (have_saved) {
                    m = saved;
                } else {
                    saved = m;
                    have_saved = true;
                }
            }
            m.decode(nibble(data, position));
            if (k > 0) {
                ASSERT_EQ(out[k].left, m.sample) << c.name << " sample " << k;
            }
            if (++position >= end) position = c.lsa;
        }
        if (!c.loop) {
            EXPECT_EQ(out[c.lea].left, 0) << c.name << ": stopped at LEA";
        }
    }
}

// A second key on starts an ADPCM voice from scratch: sample 0 and step 127 again, and for plain
// ADPCM no loop-start state kept from the first pass, whether the channel had stopped or was
// still in its release.
TEST_F(Channels, AdpcmKeyedOnAgainPlaysItsStartAgain) {
    struct Case {
        const char* name;
        uint32_t pcms;
        uint32_t release_samples;  // between the key off and the second key on
    };
    const Case cases[] = {{"ADPCM after it stopped", 2, 200},
                          {"ADPCM during its release", 2, 40},
                          {"long stream after it stopped", 3, 200},
                          {"long stream during its release", 3, 40}};
    const std::vector<uint8_t> data = nibble_bytes(256);
    const uint32_t lsa = 100, lea = 300, heard = 700;
    for (const Case& c : cases) {
        SoundRig r;
        r.w16(0x2800, 15);
        std::copy(data.begin(), data.end(), r.ram() + 0x20000);
        configure(r, Voice{.start = 0x20000, .pcms = c.pcms, .lsa = lsa, .lea = lea});
        key(r, 0, true);
        r.ticks(heard);
        key(r, 0, false);
        r.ticks(c.release_samples);
        ASSERT_EQ(r.aica.generator.active_voices(), c.release_samples == 200 ? 0u : 1u) << c.name;
        const size_t second = r.out.size();
        key(r, 0, true);
        r.ticks(heard);

        const uint32_t end = c.pcms == 3 ? (lea + 3) & ~3u : lea;
        AdpcmModel m;
        AdpcmModel saved;
        bool have_saved = false;
        uint32_t position = 0;
        for (size_t k = 0; k < heard; ++k) {
            if (c.pcms == 2 && position == lsa) {
                if (have_saved) {
                    m = saved;
                } else {
                    saved = m;
                    have_saved = true;
                }
            }
            m.decode(nibble(data, position));
            // The first sample of each key on is still at attenuation 160 of the attack.
            if (k > 0) {
                ASSERT_EQ(r.out[k].left, m.sample) << c.name << ": first, sample " << k;
                ASSERT_EQ(r.out[second + k].left, m.sample) << c.name << ": again, sample " << k;
            } else {
                ASSERT_EQ(r.out[second].left, r.out[0].left) << c.name;
            }
            if (++position >= end) position = lsa;
        }
    }
}

// Noise: two steps of x = x * 1103515245 + 12345 per sample, the first one's top half heard.
TEST_F(Channels, NoiseIsTheGeneratorBitForBit) {
    Capture cap(dir, "NoiseIsTheGeneratorBitForBit");
    SoundRig& rig = cap.rig;
    configure(rig, Voice{.noise = true, .lea = 0xFFFF});
    key(rig, 0, true);
    rig.ticks(2000);
    uint32_t x = 0;
    std::vector<int16_t> model;
    for (int k = 0; k < 2000; ++k) {
        x = x * 1103515245u + 12345u;
        model.push_back(static_cast<int16_t>(static_cast<int32_t>(x) >> 16));
        x = x * 1103515245u + 12345u;
    }
    const std::vector<Frame> out = cap.heard();
    ASSERT_EQ(out.size(), 2000u);
    for (size_t k = 1; k < out.size(); ++k) ASSERT_EQ(out[k].left, model[k]) << k;
}

TEST_F(Channels, NoiseStateSurvivesKeyOnAndOff) {
    SoundRig rig;
    configure(rig, Voice{.noise = true, .lea = 0xFFFF});
    key(rig, 0, true);
    rig.ticks(10);
    const uint32_t state = rig.aica.generator.channels[0].noise;
    key(rig, 0, false);
    rig.ticks(400);  // RR 31 ends the release within 160 samples
    ASSERT_EQ(rig.aica.generator.active_voices(), 0u);
    const uint32_t stopped = rig.aica.generator.channels[0].noise;
    EXPECT_NE(stopped, 0u);
    EXPECT_NE(stopped, state) << "the release still steps it";
    key(rig, 0, true);
    uint32_t x = stopped;
    x = x * 1103515245u + 12345u;
    x = x * 1103515245u + 12345u;
    EXPECT_EQ(rig.aica.generator.channels[0].noise, x) << "the primer goes on from there";
}

}  // namespace
