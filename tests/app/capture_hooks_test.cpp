// The capture and trace hooks and the after-run writers, on a console built in the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/dumps.h"
#include "app/ta_capture.h"
#include "app/trace_hooks.h"
#include "console/core/system.h"
#include "console/pvr/core.h"
#include "tests/app/subprocess.h"
#include "tests/support/files/scratch.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, so a missing capture shows up as a size of 0
// instead of an exception.
std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

// The seed fills the upper half of a word and the index the lower half, so one word read back
// tells which render it came from and where it stood: seed 2 at index 512 is 0x20200.
std::vector<uint32_t> words_of(size_t count, uint32_t seed) {
    std::vector<uint32_t> w(count);
    for (size_t i = 0; i < count; ++i) w[i] = seed * 0x10000u + static_cast<uint32_t>(i);
    return w;
}

// A console with its PowerVR core, and a folder of its own for the capture files.
class CaptureTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("app_capture_" + std::to_string(current_process_id()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, because the tests check that certain files
        // do not exist.
        fs::remove_all(dir);
        fs::create_directories(dir);
        state.system = &system;
        state.pvr = &pvr;
        state.path = (dir / "ta").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Hands one render to the hook and returns what it printed.
    std::string render(const std::vector<uint32_t>& words) {
        testing::internal::CaptureStdout();
        capture_ta_list(state, words);
        return testing::internal::GetCapturedStdout();
    }

    std::string file(const char* suffix) const { return state.path + suffix; }

    // Must stay above pvr, whose initializer takes references to parts of system; members are
    // built in the order they are declared.
    korvid::System system;
    korvid::pvr::Core pvr{system.scheduler, system.holly_intc, system.spg, system.memory};
    TaCapture state;
    fs::path dir;
};

// The default mode's counter is process-wide, so its whole life is one test.
TEST_F(CaptureTest, DefaultModeWritesTheFirst64LargeRenders) {
    // Asks for the snapshot. In this mode it lands beside the capture as .000.vram, not under the
    // name "given".
    state.vram_path = "given";
    system.memory.vram[0x123] = 0x5A;
    pvr.regs[5] = 0xCAFEF00D;
    // 512 words are one too few to be written and 513 are enough. The small render still counts,
    // which is why the next message says render 2.
    EXPECT_EQ(render(words_of(512, 1)), "");
    EXPECT_FALSE(fs::exists(file(".000")));

    // 513 words are 2052 bytes, and 2052 / 32 rounds down to the 64 chunks in the message.
    const std::string first = render(words_of(513, 2));
    EXPECT_EQ(first, "wrote " + file(".000") +
                         ": render 2 at frame 0, 513 parameter words (64 chunks)\nwrote " +
                         file(".000.vram") + ": video memory as it was for that render\n");
    const std::vector<uint8_t> words = read_file(file(".000"));
    ASSERT_EQ(words.size(), 513u * 4);
    EXPECT_EQ(le32(words, 0), 0x20000u);
    EXPECT_EQ(le32(words, 512 * 4), 0x20200u);
    const std::vector<uint8_t> vram = read_file(file(".000.vram"));
    ASSERT_EQ(vram.size(), 8388608u);
    EXPECT_EQ(vram[0x123], 0x5A);
    const std::vector<uint8_t> regs = read_file(file(".000.vram.regs"));
    ASSERT_EQ(regs.size(), 8192u);
    EXPECT_EQ(le32(regs, 5 * 4), 0xCAFEF00Du);

    system.spg.frame_count = 7;
    // These 63 renders take the numbers .001 to .063 and, with .000, use up the 64 files.
    for (uint32_t n = 1; n < 64; ++n) render(words_of(600, n));
    char last[16];
    std::snprintf(last, sizeof last, ".%03u", 63u);
    EXPECT_EQ(read_file(file(last)).size(), 600u * 4);
    EXPECT_FALSE(fs::exists(file(".001.vram")));
    EXPECT_EQ(render(words_of(600, 99)), "");
    EXPECT_FALSE(fs::exists(file(".064")));
    // One small render, the 513-word one, 63 in the loop and one past the limit make 66, so
    // renders that write nothing are counted too.
    EXPECT_EQ(state.render, 66u);
}

TEST_F(CaptureTest, FrameModeWritesThatRenderOfAnySizeAndStops) {
    // Counts renders, not video frames: the third call is the one written although the frame
    // counter then stands at 9.
    state.frame = 3;
    EXPECT_EQ(render(words_of(4, 1)), "");
    EXPECT_EQ(render(words_of(4, 2)), "");
    system.spg.frame_count = 9;
    // The chosen render goes to the path itself, without a number. Four words are 16 bytes, less
    // than one 32-byte chunk, hence 0 chunks.
    EXPECT_EQ(render(words_of(4, 3)),
              "wrote " + state.path + ": render 3 at frame 9, 4 parameter words (0 chunks)\n");
    EXPECT_EQ(le32(read_file(state.path), 12), 0x30003u);
    EXPECT_TRUE(state.done);
    fs::remove(state.path);
    EXPECT_EQ(render(words_of(1000, 4)), "");
    // Once done is set a call no longer raises the count, unlike the default mode past its limit.
    EXPECT_EQ(state.render, 3u);
    EXPECT_FALSE(fs::exists(state.path));
}

// The at-frame counter is process-wide too: the runs below follow each other in one test.
TEST_F(CaptureTest, AtFrameModeNumbersItsFilesByCount) {
    state.at_frame = 100;
    state.count = 3;
    system.spg.frame_count = 99;
    EXPECT_EQ(render(words_of(600, 1)), "");
    system.spg.frame_count = 100;
    // These renders share frame 100 and have eight words, so neither a new frame nor a large list
    // is needed. Three files of 32 bytes come out and the fourth render is dropped.
    for (uint32_t n = 0; n < 4; ++n) render(words_of(8, n));
    for (const char* s : {".000", ".001", ".002"}) EXPECT_EQ(read_file(file(s)).size(), 32u) << s;
    EXPECT_FALSE(fs::exists(file(".003")));
    EXPECT_TRUE(state.done);

    // With the default count the file is the path itself; the frame option only ends capturing.
    TaCapture both;
    both.system = &system;
    both.pvr = &pvr;
    both.path = (dir / "both").string();
    both.at_frame = 100;
    both.frame = 5;
    capture_ta_list(both, words_of(2, 1));
    capture_ta_list(both, words_of(2, 2));
    EXPECT_EQ(read_file(both.path).size(), 8u);
    // Word 0 carries the seed: 0x10000 shows that the first render is still there, while an
    // overwrite by the second would leave 0x20000.
    EXPECT_EQ(le32(read_file(both.path), 0), 0x10000u);
    EXPECT_TRUE(both.done);
}

TEST_F(CaptureTest, SnapshotIsTakenEvenWhenTheCaptureCannotBeOpened) {
    state.frame = 1;
    // The folder "missing" does not exist, so opening the capture fails; both flags must be set
    // all the same.
    state.path = (dir / "missing" / "ta").string();
    state.vram_path = "given";
    EXPECT_EQ(render(words_of(4, 1)), "");
    EXPECT_TRUE(state.vram_written);
    EXPECT_TRUE(state.done);
}


// Runs one dump request into temporary files and returns what went to the output stream. The error
// text is handed over if err is given; otherwise that stream is just closed.
std::string dump_text(korvid::mem::DcMemory& memory, const std::string& request,
                      std::string* err = nullptr) {
    FILE* out = std::tmpfile();
    FILE* e = std::tmpfile();
    print_memory_dump(request, memory, out, e);
    // Rewinds because printing left the position at the end, and closes f, so a stream can be
    // passed here once. ch is an int so that a byte of 0xFF is not taken for EOF.
    auto text = [](FILE* f) {
        std::string s;
        std::rewind(f);
        for (int ch; (ch = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(ch));
        std::fclose(f);
        return s;
    };
    if (err)
        *err = text(e);
    else
        std::fclose(e);
    return text(out);
}

TEST(AppMemoryDump, RowsOfFourWords) {
    korvid::System system;
    korvid::mem::DcMemory& memory = system.memory;
    // Word i repeats the digit i and sits 4 * i bytes after 0x8C010000, so the word at 0x8C010020
    // is 0x88888888.
    for (uint32_t i = 0; i < 12; ++i) {
        const uint32_t v = 0x11111111u * i;
        std::memcpy(memory.main_ram + 0x10000 + 4 * i, &v, 4);
    }
    memory.select_fast_paths();
    struct Case {
        const char* request;
        const char* text;
    };
    // Lengths are in bytes, decimal or hexadecimal, and round up to whole words: 6 prints two.
    // Zero prints no row. Addresses appear as they were asked for, so 0xAC010020 keeps its top
    // digits though it reads the same RAM.
    const Case cases[] = {
        {"0x8C010000:32",
         "8c010000: 00000000 11111111 22222222 33333333\n"
         "8c010010: 44444444 55555555 66666666 77777777\n"},
        {"0x8C010000:6", "8c010000: 00000000 11111111\n"},
        {"0x8C010000:0", ""},
        {"0xAC010020:0x10", "ac010020: 88888888 99999999 aaaaaaaa bbbbbbbb\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(dump_text(memory, c.request), c.text) << c.request;

    // Without the direct path, RAM is read like any other address.
    memory.ram = nullptr;
    EXPECT_EQ(dump_text(memory, "0x0C010004:4"), "0c010004: 11111111\n");
    std::string err;
    EXPECT_EQ(dump_text(memory, "0x8C010000", &err), "");
    EXPECT_EQ(err, "--dump 0x8C010000: expected ADDR:LEN\n");
}

TEST(AppMemoryDump, LastRamWordAndUnmappedAddresses) {
    korvid::System system;
    korvid::mem::DcMemory& memory = system.memory;
    const uint32_t v = 0xDEADBEEF;
    std::memcpy(memory.main_ram + 0xFFFFFC, &v, 4);
    memory.select_fast_paths();
    EXPECT_EQ(dump_text(memory, "0x8CFFFFFC:4"), "8cfffffc: deadbeef\n");
    EXPECT_EQ(dump_text(memory, "0x14000000:8"), "14000000: 00000000 00000000\n");
    // Unmapped words read as zero and count one fault apiece: 8 bytes are two faults, so the RAM
    // read above added none.
    EXPECT_EQ(memory.faults.total, 2u);
}

TEST(AppTraceHooks, WatchRangeSyntax) {
    struct Case {
        const char* text;
        uint32_t lo, hi;
    };
    // The top three address bits are dropped, so 0x8C010000 and 0xAC010000 both become 0x0C010000.
    // hi is lo plus the length, which is 4 when none is given. Numbers follow the C prefixes: 020
    // is 16. Text that is no number counts as 0.
    const Case cases[] = {
        {"0x8C010000", 0x0C010000, 0x0C010004},
        {"0xAC010000:0x10", 0x0C010000, 0x0C010010},
        {"201326592:020", 0x0C000000, 0x0C000010},
        {"nothing", 0, 4},
    };
    for (const Case& c : cases) {
        // Starts with values that no case expects, so a call that left them alone would fail.
        uint32_t lo = 1, hi = 0;
        parse_watch_range(c.text, lo, hi);
        EXPECT_EQ(lo, c.lo) << c.text;
        EXPECT_EQ(hi, c.hi) << c.text;
    }
}

TEST(AppTraceHooks, WriteLogAndWatchLines) {
    korvid::System system;
    system.ctx.pc = 0x8C010008;
    system.ctx.pr = 0xAC00043C;
    system.ctx.r[15] = 0x8C00F400;
    system.spg.frame_count = 12;
    korvid::test::ScratchDir dir;
    OutputFile log;
    ASSERT_TRUE(log.open(dir.file("log.txt")));
    log_write(log, system, 5, 0x8C100000, 0x1234, 4);
    ASSERT_TRUE(log.commit()) << log.error();
    EXPECT_EQ(korvid::test::read_text(dir.file("log.txt")),
              "5 8c100000 4 0000000000001234 pc 8c010008 pr ac00043c\n");

    testing::internal::CaptureStderr();
    // The size of 1 byte is printed as 8 bits. Unlike the log line, this one also gives r15 and
    // the frame.
    report_watched_write(system, 0xAC100002, 0xAB, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "watch: write8 0xac100002 = 0x000000ab at pc 0x8c010008 pr 0xac00043c r15 "
              "0x8c00f400 frame 12\n");
}

TEST(AppTraceHooks, SamplerRecordsAndComesBack) {
    korvid::System system;
    std::vector<CpuSample> samples;
    CpuSampler sampler{&samples, -1, 1000};
    // The event number is known only after add returns, so it is stored afterwards; the callback
    // holds the sampler by reference and sees it.
    sampler.event = system.scheduler.add(
        "sampler", [&](uint64_t now, uint64_t) { sample_cpu(sampler, system, now); });
    // Scheduled once here, so the sample at 2000 comes from sample_cpu setting the next one 1000
    // cycles on. One due at 3000 lies past the end of the run.
    system.scheduler.schedule(sampler.event, 1000);
    system.ctx.pc = 0x8C010004;
    system.ctx.r[10] = 0xA;
    system.ctx.r[15] = 0xF;
    system.ctx.sr = 0x400000F0;
    system.ctx.t = 1;
    system.ctx.pr = 0x8C000010;
    system.scheduler.run_until(2500);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].cycles, 1000u);
    EXPECT_EQ(samples[1].cycles, 2000u);
    // The context keeps t apart from sr, and the sample joins them: 0x400000F0 with t = 1 gives
    // 0x400000F1.
    EXPECT_EQ(samples[0].sr, 0x400000F1u);
    EXPECT_EQ(samples[0].pc, 0x8C010004u);

    korvid::test::ScratchDir dir;
    OutputFile file;
    ASSERT_TRUE(file.open(dir.file("samples.txt")));
    write_sample_file(file, samples);
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(korvid::test::read_text(dir.file("samples.txt")),
              "1000 8c010004 0000000f 0000000a 400000f1 8c000010\n"
              "2000 8c010004 0000000f 0000000a 400000f1 8c000010\n");
}

TEST(AppTraceHooks, PrintsTheFirst40AndTheLast24Samples) {
    auto lines = [](size_t n) {
        std::vector<CpuSample> samples(n);
        for (size_t i = 0; i < n; ++i) samples[i].cycles = i;
        FILE* f = std::tmpfile();
        print_samples(f, samples);
        std::rewind(f);
        std::vector<std::string> out;
        char line[256];
        while (std::fgets(line, sizeof line, f)) out.emplace_back(line);
        std::fclose(f);
        return out;
    };
    EXPECT_TRUE(lines(0).empty());
    const std::vector<std::string> three = lines(3);
    // A short list appears in both parts: two headings and twice three samples make 8 lines.
    ASSERT_EQ(three.size(), 8u);
    EXPECT_EQ(three[0], "samples (first 40):\n");
    EXPECT_EQ(three[4], "samples (last 3):\n");
    EXPECT_EQ(three[1],
              "             0 pc 00000000 r15 00000000 r10 00000000 sr 00000000 pr "
              "00000000\n");
    const std::vector<std::string> many = lines(100);
    // One heading, 40 samples, another heading and 24 samples make 66 lines. The last part starts
    // at sample 100 - 24 = 76.
    ASSERT_EQ(many.size(), 66u);
    EXPECT_EQ(many[41], "samples (last 24):\n");
    EXPECT_EQ(many[42].substr(0, 14), "            76");
    EXPECT_EQ(many[65].substr(0, 14), "            99");
}

}  // namespace
