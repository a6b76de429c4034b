// The sample sink (histogram, volume, capture) and the --wav file it streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/sound_capture.h"
#include "tests/support/files/scratch.h"

namespace {

namespace fs = std::filesystem;
using korvid::test::read_bytes;
using korvid::test::ScratchDir;

// Builds the value from the lowest byte up: 2C 01 00 00 gives 300. Each byte is widened before its
// shift, since a top byte of 0x80 or more would otherwise reach the sign bit of int. Four bytes
// must exist at `at`.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

// Reads left and right alike, in file order, from the end of the header. The low byte comes first:
// FD FF becomes 0xFFFD, which the cast turns into -3. A lone last byte is left out.
std::vector<int16_t> samples_of(const std::vector<uint8_t>& wav) {
    std::vector<int16_t> s;
    for (size_t at = WavCapture::header_bytes; at + 1 < wav.size(); at += 2) {
        s.push_back(static_cast<int16_t>(wav[at] | wav[at + 1] << 8));
    }
    return s;
}

// What a stream printed, read back.
std::string text_of(std::FILE* f) {
    // A stream opened for both writing and reading needs a repositioning call between the two.
    std::rewind(f);
    std::string text;
    for (int ch; (ch = std::fgetc(f)) != EOF;) text += static_cast<char>(ch);
    return text;
}

struct Streams {
    Streams() : out(std::tmpfile()), err(std::tmpfile()) {}
    ~Streams() {
        std::fclose(out);
        std::fclose(err);
    }
    std::FILE* out;
    std::FILE* err;
};

TEST(AppSoundCapture, VolumeScalesTheOutputNotTheCapture) {
    ScratchDir dir;
    int volume = 50;
    SoundCapture c;
    // The sink gets a pointer to `volume`, so each assignment below takes effect at the next
    // sample without another prepare.
    prepare_sound_capture(c, dir.file("a.wav"), &volume);
    ASSERT_EQ(c.histogram.size(), 524288u);
    std::vector<int16_t> pushed;
    c.push = [&](int16_t l, int16_t r) {
        pushed.push_back(l);
        pushed.push_back(r);
    };
    // At 50 percent, -3 and 7 become -1.5 and 3.5 and are cut towards zero to -1 and 3. The
    // histogram has 524288 words of 4 bytes, so 0x00800104 wraps at 0x200000 to 0x104 and shares
    // its entry with the third sample.
    audio_sample_sink(c, 0x00800104, -3, 7);
    volume = 0;
    // The low two bits of the pc are dropped: 0x1FFFFF counts in word 0x7FFFF, the last one.
    audio_sample_sink(c, 0x001FFFFF, 1000, -1000);
    volume = 100;
    audio_sample_sink(c, 0x104, -32768, 32767);
    EXPECT_EQ(pushed, (std::vector<int16_t>{-1, 3, 0, 0, -32768, 32767}));
    EXPECT_EQ(c.histogram[0x104 / 4], 2u);
    EXPECT_EQ(c.histogram[0x1FFFFC / 4], 1u);
    Streams s;
    c.wav.finish(s.out, s.err);
    EXPECT_EQ(samples_of(read_bytes(dir.file("a.wav"))),
              (std::vector<int16_t>{-3, 7, 1000, -1000, -32768, 32767}));
}

TEST(AppSoundCapture, HeaderDescribesTheCapturedSamples) {
    struct Case {
        uint32_t frames;
        const char* line;
    };
    const Case cases[] = {{0, ": 0 frames (0.0 s)\n"}, {66150, ": 66150 frames (1.5 s)\n"}};
    for (const Case& k : cases) {
        ScratchDir dir;
        SoundCapture c;
        prepare_sound_capture(c, dir.file("a.wav"), nullptr);
        for (uint32_t i = 0; i < k.frames; ++i) {
            // The counter outgrows 16 bits: the last left sample, 66149, is stored as 613.
            audio_sample_sink(c, 0, static_cast<int16_t>(i == 0 ? -2 : i), 5);
        }
        Streams s;
        c.wav.finish(s.out, s.err);
        EXPECT_EQ(text_of(s.out), "wrote " + dir.file("a.wav") + k.line);
        EXPECT_EQ(text_of(s.err), "");
        const std::vector<uint8_t> wav = read_bytes(dir.file("a.wav"));
        ASSERT_EQ(wav.size(), 44u + 4u * k.frames);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_EQ(le32(wav, 4), 4u * k.frames + 36);
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(le32(wav, 16), 16u);
        EXPECT_EQ(le32(wav, 20), 0x00020001u);  // PCM, two channels
        EXPECT_EQ(le32(wav, 24), 44100u);
        EXPECT_EQ(le32(wav, 28), 176400u);
        EXPECT_EQ(le32(wav, 32), 0x00100004u);  // 4 bytes a frame, 16 bits
        EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
        EXPECT_EQ(le32(wav, 40), 4u * k.frames);
        if (k.frames != 0) {
            EXPECT_EQ(le32(wav, 44), 0x0005FFFEu);
            // 66149 is 0x10265, and its bit 16 is already set in 0x00050000, so the OR yields
            // 0x00050265: right 5 in the high half, left 613 in the low half.
            EXPECT_EQ(le32(wav, 44 + 4 * (k.frames - 1)), 0x00050000u | (k.frames - 1));
        }
        // Nothing is left beside the file.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

TEST(AppSoundCapture, CaptureStopsAt600Seconds) {
    ScratchDir dir;
    SoundCapture c;
    prepare_sound_capture(c, dir.file("long.wav"), nullptr);
    // 600 s of 44100 frames are 26460000, so the last sample of this loop is one too many and must
    // be dropped. At 4 bytes a frame that leaves 105840000 bytes.
    for (uint32_t i = 0; i < 26460001; ++i) audio_sample_sink(c, 0, 1, 2);
    EXPECT_EQ(c.wav.data_bytes(), 105840000u);
    Streams s;
    c.wav.finish(s.out, s.err);
    EXPECT_EQ(fs::file_size(dir.file("long.wav")), 44u + 105840000u);
    EXPECT_EQ(text_of(s.out), "wrote " + dir.file("long.wav") + ": 26460000 frames (600.0 s)\n");

    SoundCapture off;
    prepare_sound_capture(off, "", nullptr);
    audio_sample_sink(off, 0, 1, 2);
    EXPECT_EQ(off.wav.data_bytes(), 0u);
    off.wav.finish(s.out, s.err);
    // Both finishes wrote to these streams, so this covers the long capture too.
    EXPECT_EQ(text_of(s.err), "");
}

// A capture that cannot be written names the file and the reason and never claims it was.
TEST(AppSoundCapture, UnwritableCaptureIsReportedNotWritten) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string path;
        uint64_t disk_bytes;  // 0: no limit
    };
    const Case cases[] = {
        {"missing folder", dir.file("missing/a.wav"), 0},
        {"full disk", dir.file("full.wav"), 60000},
    };
    for (const Case& k : cases) {
        SoundCapture c;
        prepare_sound_capture(c, k.path, nullptr);
        Streams s;
        {
            // The limit lasts for the samples and `finish` and ends before the checks. One second
            // of sound is 176400 bytes, well past the 60000 allowed.
            std::unique_ptr<korvid::test::DiskFullAfter> full;
            if (k.disk_bytes) full = std::make_unique<korvid::test::DiskFullAfter>(k.disk_bytes);
            for (uint32_t i = 0; i < 44100; ++i) audio_sample_sink(c, 0, 1, 2);
            c.wav.finish(s.out, s.err);
        }
        EXPECT_EQ(text_of(s.out), "") << k.name;
        const std::string err = text_of(s.err);
        EXPECT_EQ(err.rfind("cannot ", 0), 0u) << k.name << ": " << err;
        EXPECT_NE(err.find(fs::path(k.path).filename().string()), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(k.path)) << k.name;
    }
    // Neither case may leave a partial file or create the missing folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);
}

TEST(AppSoundCapture, HistogramListsTheTwelveBusiestWords) {
    std::vector<uint32_t> h(524288, 0);
    FILE* out = std::tmpfile();
    print_arm7_histogram(h, out);
    // Words 1 and 2 hold 5, and words 3 to 14 hold their own index. The twelve largest are 14 down
    // to 6 and the three fives; 4 and 3 fall out. Equal counts go from the higher address down:
    // 0x14, 0x08, 0x04.
    for (uint32_t i = 0; i < 14; ++i) h[i + 1] = i < 2 ? 5 : i + 1;
    print_arm7_histogram(h, out);
    std::rewind(out);
    char line[512];
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    EXPECT_STREQ(line, "ARM7 pc histogram (per sample tick):\n");
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    EXPECT_STREQ(line,
                 "ARM7 pc histogram (per sample tick): 00000038:14 00000034:13 00000030:12 "
                 "0000002c:11 00000028:10 00000024:9 00000020:8 0000001c:7 00000018:6 "
                 "00000014:5 00000008:5 00000004:5\n");
    std::fclose(out);
}

}  // namespace
