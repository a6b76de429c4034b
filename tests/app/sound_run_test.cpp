// Runs of the test program with sound: a boot file that keys on a tone and runs an ARM7 driver,
// heard through --wav; the console clock's seed; and the audio output on SDL2's disk driver and
// on a driver that does not exist.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/subprocess.h"
#include "tests/support/files/scratch.h"

namespace {

namespace fs = std::filesystem;
using korvid::test::read_bytes;

const std::string kTestProgram = std::string(KORVID_BINARY_DIR) + "/bin/tovask-test";

class SoundRun : public testing::Test {
protected:
    // Writes the config for one guest program and returns its path. The stream is a temporary,
    // closed at the end of its statement, so the text is on disk before the child process reads
    // it.
    std::string config(const char* program) const {
        const std::string p = dir.file("tovask.toml");
        std::ofstream(p) << "[game]\nid = \"tovask\"\ntitle = \"Tovask\"\n[binary]\npath = \""
                         << (fs::path(KORVID_GUEST_DIR) / program).string()
                         << "\"\nload_address = 0x8C010000\nentry = 0x8C010000\n";
        return p;
    }

    // Puts the program, its config and the test disc ahead of the caller's arguments. Each call
    // rewrites the same config file, so runs within one test must follow each other.
    ProgramResult run(const char* program, std::vector<std::string> args,
                      const std::vector<std::pair<std::string, std::string>>& env = {}) const {
        const std::vector<std::string> head = {kTestProgram, "--config", config(program), "--disc",
                                               std::string(APP_DISC_DIR) + "/disc/disc.gdi"};
        args.insert(args.begin(), head.begin(), head.end());
        return run_command(args, env);
    }

    korvid::test::ScratchDir dir;
};

// The number a report line gives before `words`.
uint64_t figure(const std::string& text, const std::string& words) {
    // `words` becomes part of a regular expression, and the first match in the text counts. A
    // missing phrase gives the largest 64-bit value, so a comparison with a small expected number
    // then fails.
    const std::regex r("(\\d+) " + words);
    std::smatch m;
    if (!std::regex_search(text, m, r)) return ~uint64_t{0};
    return std::stoull(m[1].str());
}

// The left samples of interleaved 16-bit stereo after `skip` bytes.
std::vector<int16_t> left_of(const std::vector<uint8_t>& wav, size_t skip) {
    // A frame is 4 bytes, left before right, and an incomplete last frame is dropped. `skip` is 44
    // for a WAV header and 0 for raw output.
    std::vector<int16_t> left;
    for (size_t at = skip; at + 3 < wav.size(); at += 4) {
        left.push_back(static_cast<int16_t>(wav[at] | wav[at + 1] << 8));
    }
    return left;
}

TEST_F(SoundRun, AGuestToneIsCapturedAndItsDriverRuns) {
    const std::string wav = dir.file("tone.wav");
    const ProgramResult r = run("app_boot_sound.bin", {"--max-frames", "30", "--wav", wav});
    ASSERT_EQ(r.code, 0) << r.err;
    const uint64_t samples = figure(r.out, "samples, ");
    ASSERT_GT(samples, 20000u) << r.out;
    EXPECT_NE(r.out.find("wrote " + wav + ": " + std::to_string(samples) + " frames ("),
              std::string::npos)
        << r.out;

    // The wave: a square of 16000 repeating every 100 samples, 441 Hz.
    const std::vector<int16_t> left = left_of(read_bytes(wav), 44);
    ASSERT_EQ(left.size(), samples);
    size_t first = 0;
    while (first < left.size() && left[first] != 16000) ++first;
    ASSERT_LT(first, 100u) << "the tone starts at once";
    uint32_t rising = 0;
    // Checks the 22049 samples after the first high one. With a period of 100 the wave rises again
    // 100, 200 and so on up to 22000 samples later: 220 times, the same as 441 / 2 in whole
    // numbers.
    for (size_t i = first + 1; i + 1 < first + 1 + 44100 / 2; ++i) {
        ASSERT_TRUE(left[i] == 16000 || left[i] == -16000) << i << ": " << left[i];
        rising += left[i - 1] < 0 && left[i] > 0;
    }
    EXPECT_EQ(rising, 441u / 2);

    // The driver took one FIQ per timer A period of 512 samples; nothing else interrupted.
    const uint64_t fiqs = figure(r.out, "FIQs");
    // For 22050 samples, 22050 / 512 is 43, so 42 or 43 FIQs pass; one period may be missing.
    EXPECT_GE(fiqs, samples / 512 - 1) << r.out;
    EXPECT_LE(fiqs, samples / 512) << r.out;
    EXPECT_EQ(figure(r.out, "timer irqs"), fiqs) << r.out;
    EXPECT_NE(r.out.find("AICA: arm7 running at pc 0x000000"), std::string::npos) << r.out;
    EXPECT_EQ(figure(r.out, "key-ons"), 1u);
    EXPECT_EQ(figure(r.out, "channels active"), 1u);
    EXPECT_NE(r.out.find(" samples non-zero, dsp stopped;"), std::string::npos) << r.out;
    // Histogram addresses have eight digits, so six leading zeros put the busiest word below
    // 0x100.
    EXPECT_NE(r.out.find("ARM7 pc histogram (per sample tick): 000000"), std::string::npos);
}

TEST_F(SoundRun, TheClockStartsAtTheSeedAndTicksEachGuestSecond) {
    struct Case {
        const char* limit;
        const char* value;
        const char* dump;
    };
    // 1 + 631,152,000 = 0x259E9D81 seconds since 1950.
    const Case cases[] = {{"--max-frames", "1", "a0710000: 0000259e 00009d81 00000000 00000000"},
                          {"--max-seconds", "1", "a0710000: 0000259e 00009d82 00000000 00000000"}};
    // The clock reads as two 16-bit halves in separate words, high half first. A run of one frame
    // ends before the first second is over; a run of one guest second moves the low half from 9d81
    // to 9d82.
    for (const Case& c : cases) {
        const ProgramResult r = run(
            "app_boot_loop.bin", {c.limit, c.value, "--rtc-seed", "1", "--dump", "0xA0710000:16"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("\n" + std::string(c.dump) + "\n"), std::string::npos)
            << c.limit << "\n"
            << r.out;
    }
    // A seed of 0 is the host's clock at the start, which lies between the times before and
    // after the run, however long it takes.
    const auto before = static_cast<uint32_t>(std::time(nullptr)) + 631152000u;
    const ProgramResult r = run("app_boot_loop.bin",
                                {"--max-frames", "1", "--rtc-seed", "0", "--dump", "0xA0710000:8"});
    // Host time counts from 1970; the added 631152000 is 7305 days of 86400 seconds, the span from
    // 1950.
    const auto after = static_cast<uint32_t>(std::time(nullptr)) + 631152000u;
    const size_t at = r.out.find("\na0710000: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // The matched text is 11 characters long: a newline, eight digits, a colon and a blank. The
    // second word starts 9 characters after the first, past its eight digits and a blank.
    const uint32_t high = static_cast<uint32_t>(std::stoul(r.out.substr(at + 11, 8), nullptr, 16));
    const uint32_t low = static_cast<uint32_t>(std::stoul(r.out.substr(at + 20, 8), nullptr, 16));
    const uint32_t seconds = high << 16 | low;
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

TEST_F(SoundRun, AFailedAudioOutputLeavesTheRunSilent) {
    // The failure is reported at the start of the error stream, yet the run goes on to its frame
    // limit and exits with 0, and its normal output has no audio line.
    const ProgramResult r =
        run("app_boot_sound.bin", {"--max-frames", "2", "--audio"}, {{"SDL_AUDIODRIVER", "bogus"}});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.rfind("audio: SDL_InitSubSystem(audio): ", 0), 0u) << r.err;
    EXPECT_EQ(r.out.find("audio: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("stop: frame limit"), std::string::npos);
}

TEST_F(SoundRun, TheAudioOutputPlaysAtTheVolume) {
    for (const char* volume : {"100", "0"}) {
        // Each volume has its own file, so the silent run is not judged by sound the loud one
        // left.
        const std::string played = dir.file(std::string("played-") + volume + ".raw");
        const ProgramResult r =
            run("app_boot_sound.bin", {"--max-frames", "10", "--audio", "--volume", volume},
                {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", played}});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("audio: playing through the default device\n"), std::string::npos)
            << r.out;
        const uint64_t samples = figure(r.out, "samples, ");
        EXPECT_EQ(figure(r.out, "samples played in"), samples) << r.out;
        EXPECT_NE(figure(r.out, "blocks, "), ~uint64_t{0}) << r.out;
        // Drop, underrun and queue counts are checked for their form, not their values; the ratio
        // needs one digit before the point and four after.
        EXPECT_TRUE(std::regex_search(r.out, std::regex("\\d+ dropped, \\d+ underruns, \\d+ still "
                                                        "queued, playback ratio \\d\\.\\d{4}\n")))
            << r.out;
        bool loud = false;
        // At volume 0 the samples are still played, as the equal counts above show, but each left
        // one is zero.
        for (const int16_t v : left_of(read_bytes(played), 0)) loud = loud || v != 0;
        EXPECT_EQ(loud, std::string(volume) != "0") << "volume " << volume;
    }
}

}  // namespace
