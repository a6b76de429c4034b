// The configuration suggestions: call targets the translator missed and image code copied to
// low RAM, and the text the run harness prints and writes from them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/report/suggestions.h"
#include "console/core/system.h"

namespace {

// Fragments are compared as whole strings, so a change of wording or line breaks in them has to be
// repeated here.
const std::string call_header =
    "# Call targets this run reached that the translator had not found. Paste into the game's\n"
    "# TOML, rebuild, and run again: each one seeds discovery, which usually finds more than\n"
    "# the one function. Addresses are in link space, which is what [functions] expects.\n"
    "[functions]\n";

// Steps a linear congruential generator once per byte, modulo 2^32 by unsigned wrap, and keeps the
// top byte because the low bits of such a generator repeat after short periods. The same seed
// gives the same bytes on every run. For seed 7 the first state is 7 * 1664525 + 1013904223 =
// 1025555898, whose top byte is 61.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

struct CallCase {
    const char* name;
    // Also decides how results are spelled: with 0x0C010000 here, a call to 0x8C010200 is expected
    // as 0x0C010200.
    std::uint32_t link_address;
    std::uint64_t image_size;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> targets;  // address, calls
    // Addresses already configured. They suppress a target whichever alias either one is written
    // in: 0xAC010200 hides 0x8C010200.
    std::vector<std::uint32_t> extra;
    std::string expected;  // after the header; empty: no fragment at all
};

void PrintTo(const CallCase& row, std::ostream* os) {
    *os << row.name;
}

// A static local, so the table is built at the first call, whenever gtest asks for the parameters.
// The row outside the image probes both edges of 0x8C010000 to 0x8C010FFF: 0x8C00FFFE is two bytes
// below and 0x8C011000 the first address past it. 0x8D010200 differs from an image address in bit
// 24, which is not part of the alias, so it stays out too.
const std::vector<CallCase>& call_cases() {
    static const std::vector<CallCase> cases = {
        {"one target called once",
         0x8C010000,
         0x1000,
         {{0x8C010200, 1}},
         {},
         "extra = [0x8C010200]  # called 1 time\n"},
        {"one target called three times",
         0x8C010000,
         0x1000,
         {{0x8C010200, 3}},
         {},
         "extra = [0x8C010200]  # called 3 times\n"},
        {"in ascending address order",
         0x8C010000,
         0x1000,
         {{0x8C010400, 1}, {0x8C010200, 7}},
         {},
         "extra = [0x8C010200,  # called 7 times\n"
         "         0x8C010400]  # called 1 time\n"},
        {"two aliases of one target stay two lines, smaller count first",
         0x8C010000,
         0x1000,
         {{0x8C010300, 5}, {0xAC010300, 2}},
         {},
         "extra = [0x8C010300,  # called 2 times\n"
         "         0x8C010300]  # called 5 times\n"},
        {"written in the link address's alias",
         0x0C010000,
         0x1000,
         {{0x8C010200, 1}, {0xAC010FFC, 2}},
         {},
         "extra = [0x0C010200,  # called 1 time\n"
         "         0x0C010FFC]  # called 2 times\n"},
        {"uncached link address",
         0xAC010000,
         0x1000,
         {{0x8C010200, 1}},
         {},
         "extra = [0xAC010200]  # called 1 time\n"},
        {"outside the image",
         0x8C010000,
         0x1000,
         {{0x8C00FFFE, 1}, {0x8C011000, 1}, {0x8C004000, 1}, {0xA0000000, 1}, {0x8D010200, 1}},
         {},
         ""},
        {"last and first byte of the image",
         0x8C010000,
         0x1000,
         {{0x8C010FFF, 1}, {0x0C010000, 1}},
         {},
         "extra = [0x8C010000,  # called 1 time\n"
         "         0x8C010FFF]  # called 1 time\n"},
        {"configured extra entries in any alias",
         0x8C010000,
         0x1000,
         {{0x8C010200, 1}, {0x0C010204, 1}, {0xAC010208, 4}},
         {0xAC010200, 0x8C010204},
         "extra = [0x8C010208]  # called 4 times\n"},
        {"everything configured", 0x8C010000, 0x1000, {{0x8C010200, 1}}, {0x0C010200}, ""},
        {"no targets", 0x8C010000, 0x1000, {}, {}, ""},
        {"empty image", 0x8C010000, 0, {{0x8C010000, 1}}, {}, ""},
    };
    return cases;
}

class SuggestCallTargets : public ::testing::TestWithParam<CallCase> {};

TEST_P(SuggestCallTargets, Fragment) {
    const CallCase& c = GetParam();
    auto system = std::make_unique<korvid::System>();
    for (const auto& [address, calls] : c.targets) {
        for (std::uint64_t i = 0; i < calls; ++i) {
            // The count comes from repeated calls for the same address. Two aliases are recorded
            // as two addresses, which is why they keep separate counts in the fragment.
            system->untranslated_targets.record(address, 4, false);
        }
    }
    const std::string fragment =
        suggest_call_targets(*system, c.link_address, c.image_size, c.extra);
    // With nothing to suggest the result has to be empty; the header alone would fail.
    EXPECT_EQ(fragment, c.expected.empty() ? std::string() : call_header + c.expected);
}

// gtest takes only letters, digits and underscores in a parameter name, so each other character
// becomes '_'. Two rows whose names differ just in punctuation would end up with the same name,
// which gtest refuses.
std::string case_name(const char* text) {
    std::string name;
    for (const char* p = text; *p != '\0'; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SuggestCallTargets, ::testing::ValuesIn(call_cases()),
                         [](const ::testing::TestParamInfo<CallCase>& info) {
                             return case_name(info.param.name);
                         });

// Low RAM, the boot image and the snapshot the relocation scan compares.
struct Scan {
    // 16 MB of zeroed RAM and a zeroed boot snapshot against a patterned image, so that a match
    // comes from what the test copies in.
    Scan() : ram(0x1000000), image(pattern(0x2000, 7)), ip_bin(0x8000) {}

    // Copies n image bytes from image offset `from` to RAM offset `to`, with a byte after them
    // that differs from the image's next one.
    void copy(std::uint32_t from, std::uint32_t to, std::size_t n) {
        // Needs from + n inside the image and to + n inside RAM, since one byte past the copy is
        // read and written as well.
        std::memcpy(ram.data() + to, image.data() + from, n);
        // The complement cannot equal the image byte, so the match from `from` ends after exactly
        // n bytes. The zero already in RAM would lengthen it wherever the image byte is 0.
        ram[to + n] = static_cast<std::uint8_t>(~image[from + n]);
    }

    std::string run() const {
        return suggest_relocations(ram.data(), image, link_address, load_address, ip_bin,
                                   relocations);
    }

    std::vector<std::uint8_t> ram;
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> ip_bin;
    std::vector<Relocation> relocations;
    std::uint32_t link_address = 0x8C010000;
    std::uint32_t load_address = 0x8C010000;
};

// Expected text of one suggestion. Its comment line carries the matched length and its size field
// the rounded one, so callers pass both: 50 bytes go with 0x34.
std::string block(std::uint32_t ram_address, std::uint32_t image_address, std::size_t length,
                  std::size_t size) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "  [[relocations]]  # RAM 0x%08x reproduces image 0x%08x for %zu bytes\n"
                  "  source = 0x%08X\n  size = 0x%zX\n  dest = 0x%08X\n",
                  ram_address, image_address, length, image_address, size, ram_address);
    return text;
}

TEST(SuggestRelocations, FortySevenBytesAreNotACopy) {
    Scan s;
    // The differing byte lands at 0x102F as the 48th, which leaves the match one short of the
    // length that counts.
    s.copy(0x100, 0x1000, 47);
    EXPECT_EQ(s.run(), "");
}

TEST(SuggestRelocations, FortyEightBytesAre) {
    Scan s;
    s.copy(0x100, 0x1000, 48);
    EXPECT_EQ(s.run(), block(0x8C001000, 0x8C010100, 48, 0x30));
}

TEST(SuggestRelocations, SizeIsRoundedUpToWords) {
    Scan s;
    s.copy(0x100, 0x1000, 50);
    EXPECT_EQ(s.run(), block(0x8C001000, 0x8C010100, 50, 0x34));
}

// The scan moves past a reported copy, so its tail is not reported again.
TEST(SuggestRelocations, LongCopyIsOneBlockAndTheScanGoesOn) {
    Scan s;
    s.copy(0x200, 0x2000, 0x400);
    s.copy(0x1000, 0x3000, 64);
    EXPECT_EQ(s.run(), block(0x8C002000, 0x8C010200, 0x400, 0x400) +
                           block(0x8C003000, 0x8C011000, 64, 0x40));
}

// A 50-byte copy advances the scan by 48 bytes, so a copy starting right there is found whole.
TEST(SuggestRelocations, ScanResumesAfterTheWholeWordsOfACopy) {
    Scan s;
    // Makes the first match run two bytes into the second copy: RAM 0x1030 and 0x1031 hold image
    // bytes 0x500 and 0x501, which now equal 0x130 and 0x131. The complement in 0x132 ends it at
    // 48 + 2 = 50 bytes. Resuming at the rounded-up size, 0x1034, would find just 60 bytes of the
    // second copy.
    s.image[0x130] = s.image[0x500];
    s.image[0x131] = s.image[0x501];
    s.image[0x132] = static_cast<std::uint8_t>(~s.image[0x502]);
    std::memcpy(s.ram.data() + 0x1000, s.image.data() + 0x100, 0x30);
    s.copy(0x500, 0x1030, 64);
    EXPECT_EQ(s.run(),
              block(0x8C001000, 0x8C010100, 50, 0x34) + block(0x8C001030, 0x8C010500, 64, 0x40));
}

// Of image places that match equally far the first is the source; a longer later one wins.
TEST(SuggestRelocations, LowestOfTheLongestImageMatches) {
    Scan s;
    // 0x41 bytes take in image byte 0x140 as well, the one that RAM 0x1040 contradicts. Both
    // places therefore match for 64 bytes and fail at the same one.
    std::memcpy(s.image.data() + 0x900, s.image.data() + 0x100, 0x41);
    s.copy(0x100, 0x1000, 64);
    EXPECT_EQ(s.run(), block(0x8C001000, 0x8C010100, 64, 0x40));
    // Now the later place also agrees with RAM 0x1040, and the next line stops it there: 65 bytes
    // against 64, with the size rounded up to 68, or 0x44.
    s.image[0x940] = s.ram[0x1040];
    s.image[0x941] = static_cast<std::uint8_t>(~s.ram[0x1041]);
    EXPECT_EQ(s.run(), block(0x8C001000, 0x8C010900, 65, 0x44));
}

TEST(SuggestRelocations, ConfiguredDestinationIsLeftOut) {
    Scan s;
    s.copy(0x100, 0x1000, 64);
    s.relocations.push_back({});
    // The range excludes its end: 0x8C000F00 + 0x100 is 0x8C001000, the first byte of the copy, so
    // nothing overlaps.
    s.relocations[0].dest = 0x8C000F00;
    s.relocations[0].size = 0x100;  // ends right before the copy
    EXPECT_EQ(s.run(), block(0x8C001000, 0x8C010100, 64, 0x40));
    s.relocations[0].size = 0x140;  // covers the copy
    EXPECT_EQ(s.run(), "");
}

TEST(SuggestRelocations, BytesTheBiosBootLeftAreNotACopy) {
    Scan s;
    s.copy(0x100, 0x9000, 64);
    // Offset 0 of ip_bin corresponds to RAM 0x8000, so the bytes at 0x9000 are compared with
    // offset 0x1000.
    std::memcpy(s.ip_bin.data() + 0x1000, s.ram.data() + 0x9000, 64);
    EXPECT_EQ(s.run(), "");
    s.ip_bin[0x1000 + 10] ^= 1;  // the game wrote them after the boot
    EXPECT_EQ(s.run(), block(0x8C009000, 0x8C010100, 64, 0x40));
}

TEST(SuggestRelocations, ScanCoversTheFirst64KbAtMost) {
    Scan s;
    // Puts the load offset at 0x20000, above the 64 KB cap, so that the cap alone decides where
    // the scan ends.
    s.load_address = 0x8C020000;
    s.copy(0x100, 0xFFC0, 64);
    s.copy(0x400, 0x10000, 64);
    EXPECT_EQ(s.run(), block(0x8C00FFC0, 0x8C010100, 64, 0x40));
}

TEST(SuggestRelocations, ScanStopsAtTheLoadOffset) {
    Scan s;
    s.load_address = 0x8C00C000;
    s.copy(0x100, 0xBFC0, 64);
    s.copy(0x400, 0xC000, 64);
    EXPECT_EQ(s.run(), block(0x8C00BFC0, 0x8C010100, 64, 0x40));
}

TEST(SuggestRelocations, RunsOfOneWordAreNoEvidence) {
    Scan s;
    // 128 equal bytes are well over the 48 that count elsewhere, but they repeat one 4-byte word
    // and are left out for that.
    for (std::size_t i = 0; i < 128; i += 4) {
        const std::uint8_t word[4] = {0x44, 0x33, 0x22, 0x11};
        std::memcpy(s.image.data() + 0x800 + i, word, 4);
        std::memcpy(s.ram.data() + 0x2000 + i, word, 4);
    }
    EXPECT_EQ(s.run(), "");
}

TEST(SuggestRelocations, TinyLoadOffsetOrImageFindsNothing) {
    Scan s;
    // The copy stays in RAM for both checks, so it is the 12-byte load offset and then the 15-byte
    // image that keep it from being found.
    s.copy(0x0, 0x0, 64);
    s.load_address = 0x8C00000C;
    EXPECT_EQ(s.run(), "");
    s.load_address = 0x8C010000;
    s.image.resize(15);
    EXPECT_EQ(s.run(), "");
}

// Output of the run harness: captured standard output and error, and the written file.
struct Written {
    std::string out;
    std::string err;
    std::string file;
    bool file_exists = false;
};

std::string read_all(std::FILE* f) {
    std::string text;
    // The stream was last written, and C requires a repositioning before it can be read.
    std::rewind(f);
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// The directory is named after the running test, so tests do not share files. Call it only inside
// a test, as current_test_info() is null elsewhere.
std::string temp_path(const char* name) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) /
        ("report-suggest-" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    // A file left by an earlier run could pass for a new one in emit; removing a missing file is
    // no error.
    std::filesystem::remove(dir / name);
    return (dir / name).string();
}

Written emit(const std::string& path, const std::string& relocations, const std::string& calls) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    write_suggestions("./tovask", "frame limit", path, relocations, calls, out, err);
    Written w;
    w.out = read_all(out);
    w.err = read_all(err);
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        w.file_exists = in.good();
        std::ostringstream text;
        text << in.rdbuf();
        w.file = text.str();
    }
    return w;
}

TEST(SuggestWrite, NothingFoundWritesTheHeaderAndSaysSo) {
    const std::string path = temp_path("nothing.toml");
    const Written w = emit(path, "", "");
    EXPECT_EQ(w.file,
              "# Suggested by ./tovask from a run that stopped: frame limit.\n"
              "# Nothing to add: every call target this run reached was already translated.\n");
    EXPECT_EQ(w.out, "wrote " + path + ": nothing to add\n");
    EXPECT_EQ(w.err, "");
}

TEST(SuggestWrite, WithoutAFileOnlyFoundTextIsPrinted) {
    EXPECT_EQ(emit("", "", "").out, "");
    // The calls text goes to the output only when no file takes it; with a path, as in the guest
    // test, the output holds the relocations and the closing line.
    EXPECT_EQ(emit("", "", call_header).out,
              "call targets discovery never reached (--suggest-config FILE writes this as "
              "TOML):\n" +
                  call_header);
    EXPECT_EQ(emit("", "R\n", "").out,
              "run-time copies of image code below the load address (candidate relocations):\n"
              "R\n");
}

TEST(SuggestWrite, UnwritableFileIsReportedAndNothingElseChanges) {
    // The directory below missing is not created, so the open fails. The calls text does not reach
    // the output even then.
    const std::string path = temp_path("missing") + "/folder/out.toml";
    const Written w = emit(path, "R\n", "C\n");
    EXPECT_FALSE(w.file_exists);
    EXPECT_EQ(w.err, "cannot write " + path + "\n");
    EXPECT_EQ(w.out,
              "run-time copies of image code below the load address (candidate relocations):\n"
              "R\n");
}

// A file that opens but cannot take the text is reported like one that does not open.
TEST(SuggestWrite, FullDeviceIsReportedAndNotAnnouncedAsWritten) {
    const std::string path = "/dev/full";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path << " on this host";
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Not through emit, which would read the path back: /dev/full supplies zero bytes without end.
    // The device opens normally and fails writes for lack of space, an error that buffered output
    // may show only when it is flushed or closed.
    write_suggestions("./tovask", "frame limit", path, "", call_header, out, err);
    EXPECT_EQ(read_all(out), "");
    EXPECT_EQ(read_all(err), "cannot write " + path + "\n");
}

// A guest that calls a routine the translator never reached and copies another routine to
// low RAM and calls it there, with a cached link address.
TEST(SuggestWrite, GuestWithMissedTargetAndLowRamCopy) {
    auto system = std::make_unique<korvid::System>();
    const std::vector<std::uint8_t> image = pattern(0x4000, 99);
    const std::uint32_t link = 0x8C010000;
    std::uint8_t* ram = system->memory.main_ram;
    std::memcpy(ram + 0x10000, image.data(), image.size());
    std::memcpy(ram + 0x4000, image.data() + 0x3000, 0x80);  // the copied routine
    ram[0x4080] = static_cast<std::uint8_t>(~image[0x3080]);
    for (int i = 0; i < 3; ++i) system->untranslated_targets.record(0x8C012340, 4, false);
    // Maps to the same link address but keeps its own count, and is listed before the three cached
    // calls because equal addresses are ordered by count.
    system->untranslated_targets.record(0xAC012340, 4, false);  // the same code, uncached
    system->untranslated_targets.record(0x8C004000, 4, false);  // the copy: not image space
    system->untranslated_targets.record(0x8C013000, 4, false);  // configured already
    const std::vector<std::uint32_t> extra = {0x0C013000};
    // The snapshot is taken from RAM itself, so 0x8000 to 0xFFFF counts as unchanged since the
    // boot; the copy at 0x4000 lies below that range.
    const std::vector<std::uint8_t> ip_bin(ram + 0x8000, ram + 0x10000);

    const std::string relocations =
        suggest_relocations(ram, image, link, link, ip_bin, std::span<const Relocation>());
    const std::string calls = suggest_call_targets(*system, link, image.size(), extra);
    const std::string path = temp_path("suggested.toml");
    const Written w = emit(path, relocations, calls);

    const std::string block_text =
        "  [[relocations]]  # RAM 0x8c004000 reproduces image 0x8c013000 for 128 bytes\n"
        "  source = 0x8C013000\n"
        "  size = 0x80\n"
        "  dest = 0x8C004000\n";
    EXPECT_EQ(w.file, "# Suggested by ./tovask from a run that stopped: frame limit.\n" +
                          call_header +
                          "extra = [0x8C012340,  # called 1 time\n"
                          "         0x8C012340]  # called 3 times\n"
                          "\n# Regions the program copied out of the image and ran from "
                          "somewhere else.\n" +
                          block_text);
    EXPECT_EQ(w.out,
              "run-time copies of image code below the load address (candidate relocations):\n" +
                  block_text + "wrote " + path +
                  ": config to paste into the game's TOML, then rebuild\n");
    EXPECT_EQ(w.err, "");
}

}  // namespace
