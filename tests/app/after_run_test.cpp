// Runs of the test program that check what it writes after the run: the dumps, the capture and
// trace files, the report against its baseline in tests/app/golden/ (KORVID_REBASELINE=1
// rewrites it) and the configuration suggestions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/subprocess.h"
#include "tests/report/text_diff.h"
#include "tests/support/files/scratch.h"

namespace {

namespace fs = std::filesystem;

// Also part of the expected text: the suggestion file names the program by the path it was started
// with.
const std::string kTestProgram = std::string(KORVID_BINARY_DIR) + "/bin/tovask-test";

fs::path guest(const char* name) {
    return fs::path(KORVID_GUEST_DIR) / name;
}

// A file that cannot be opened gives an empty vector, so a missing output shows up as a wrong
// size.
std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// As with read_file, a missing file reads as empty text; the baseline test relies on that to
// notice an absent baseline.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The newline that ends the text adds no empty entry, but blank lines inside are kept: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The newline put in front lets the first line match like any other. The line must be whole and
// end in a newline, so a longer line that merely contains it does not count.
bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Reads four bytes, lowest first, and needs all four to exist from `at` on. Each byte is widened
// before its shift, since a plain byte would be promoted to a signed int and a high byte shifted
// by 24 could overflow it.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

// Whole-text match of a shape: "%u" stands for one or more decimal digits, "%x" for one
// lower-case hexadecimal digit, " +" for one or more spaces; everything else is literal.
bool shaped(const std::string& text, const std::string& shape) {
    // `t` walks the text and `p` the shape, one element at a time. There is no backtracking, so a
    // repeated element takes all it can get.
    size_t t = 0;
    for (size_t p = 0; p < shape.size();) {
        if (shape.compare(p, 2, "%u") == 0) {
            // Takes the whole run of digits, so a shape with a literal digit right after "%u"
            // could not match. The cast to unsigned char is needed because isdigit is undefined
            // for negative values.
            const size_t from = t;
            while (t < text.size() && std::isdigit(static_cast<unsigned char>(text[t]))) ++t;
            if (t == from) return false;
            p += 2;
        } else if (shape.compare(p, 2, "%x") == 0) {
            // isxdigit accepts both cases, so upper-case letters are turned away by a second test.
            if (t >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[t])) ||
                std::isupper(static_cast<unsigned char>(text[t]))) {
                return false;
            }
            ++t;
            p += 2;
        } else if (shape.compare(p, 2, " +") == 0) {
            const size_t from = t;
            while (t < text.size() && text[t] == ' ') ++t;
            if (t == from) return false;
            p += 2;
        } else {
            // A '%' followed by neither 'u' nor 'x' lands here and matches itself, as does a space
            // without a '+'. The profile shape "%u.%u% +" uses this for its percent sign.
            if (t >= text.size() || text[t] != shape[p]) return false;
            ++t;
            ++p;
        }
    }
    // Text left over after the shape is used up is a mismatch.
    return t == text.size();
}

// One 32-bit word as the program prints it; written twice in a row, it matches a 64-bit hash.
const std::string kWord = "%x%x%x%x%x%x%x%x";

// The words of the --dump rows in the output, in order.
std::vector<uint32_t> dumped_words(const std::string& out) {
    std::vector<uint32_t> words;
    for (const std::string& l : lines_of(out)) {
        // A row is an address and a colon, 9 characters, then 9 more for each word with its
        // leading space: 18 characters for one word, 45 for four. The minimum of 18 is tested
        // first, so the subtraction cannot wrap around and both parts exist.
        if (l.size() < 18 || (l.size() - 9) % 9 != 0 || !shaped(l.substr(0, 9), kWord + ":")) {
            continue;
        }
        // All the words are checked before one is taken, so a line that merely begins like a row
        // contributes nothing.
        bool row = true;
        for (size_t at = 9; at < l.size(); at += 9)
            row = row && shaped(l.substr(at, 9), " " + kWord);
        if (!row) continue;
        // Starts at 10 rather than 9 to step over the space before each word's eight digits.
        for (size_t at = 10; at < l.size(); at += 9) {
            words.push_back(static_cast<uint32_t>(std::stoul(l.substr(at, 8), nullptr, 16)));
        }
    }
    return words;
}

// The space-separated fields of a line.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; in >> f;) fields.push_back(f);
    return fields;
}

// Runs of the test program from the boot-run test disc, each test in its own folder with a
// configuration that boots the named guest program.
class AppAfterRun : public testing::Test {
protected:
    // The process id and the test name keep runs going on side by side out of each other's folder.
    // Whatever an earlier process with the same id left behind is removed first, so a test cannot
    // mistake an old output for its own.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("app_after_run_" + std::to_string(current_process_id()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes the same file at each call, so a test that runs several programs replaces the
    // configuration each time. `extra` follows the keys of [binary] and therefore has to open a
    // table of its own, or its keys would fall into that one. The stream is a temporary, closed at
    // the end of its statement, so the file is complete when the path is returned.
    std::string config(const char* program, const std::string& extra = "") const {
        const fs::path p = dir / "tovask.toml";
        std::ofstream(p) << "[game]\nid = \"tovask\"\ntitle = \"Tovask\"\n[binary]\npath = \""
                         << guest(program).string()
                         << "\"\nload_address = 0x8C010000\nentry = 0x8C010000\n"
                         << extra;
        return p.string();
    }

    // The configuration is written while the command line is being built, before the program
    // starts.
    ProgramResult run(const char* program, std::vector<std::string> args,
                      const std::vector<std::pair<std::string, std::string>>& env = {},
                      const std::string& extra = "") const {
        return run_command(command(program, std::move(args), extra), env);
    }

    // The command line of a run, with its configuration file written.
    std::vector<std::string> command(const char* program, std::vector<std::string> args,
                                     const std::string& extra = "") const {
        // The options shared by all runs, including one fixed clock seed; a test's own options are
        // placed after them.
        const std::vector<std::string> head = {kTestProgram,
                                               "--config",
                                               config(program, extra),
                                               "--disc",
                                               std::string(APP_DISC_DIR) + "/disc/disc.gdi",
                                               "--rtc-seed",
                                               "1"};
        args.insert(args.begin(), head.begin(), head.end());
        return args;
    }

    // Names a file in the test's folder without creating it.
    std::string path(const char* name) const { return (dir / name).string(); }

    fs::path dir;
};

// Checks each dump file in two ways: by its exact size, and by comparing its bytes with the words
// that --dump prints for the matching guest addresses in the same run.
TEST_F(AppAfterRun, MemoryDumpsHoldTheWholeMemory) {
    struct Dump {
        const char* option;
        const char* file;
        size_t size;
        const char* words;  // the --dump of the file's first bytes
    };
    // The sizes are 8 KB of registers, 8 MB of video memory, 2 MB of sound memory and 128 KB of
    // flash. Each request names the guest address of the bytes to compare, for the flash 0x1A000
    // bytes past its start.
    const Dump dumps[] = {
        {"--dump-vram", "vram.bin.regs", 8192, "0xA05F8000:8"},
        {"--dump-vram", "vram.bin", 8388608, "0xA4000000:16"},
        {"--dump-aram", "aram.bin", 2097152, "0xA0800000:16"},
        {"--dump-flash", "flash.bin", 131072, "0xA021A000:16"},
    };
    for (const Dump& d : dumps) {
        // The registers have no option of their own: they are written beside the video memory
        // under its name with ".regs" added. Cutting after ".bin" turns "vram.bin.regs" into
        // "vram.bin", the name to pass, while the full name is the one read back.
        const std::string base =
            std::string(d.file).substr(0, std::string(d.file).find(".bin") + 4);
        const ProgramResult r = run("app_boot_loop.bin", {"--max-frames", "1", d.option,
                                                          path(base.c_str()), "--dump", d.words});
        EXPECT_EQ(r.code, 0) << r.err;
        const std::vector<uint8_t> bytes = read_file(path(d.file));
        // Has to stop the test on a mismatch, because the loop below indexes the bytes without a
        // check.
        ASSERT_EQ(bytes.size(), d.size) << d.file;
        const std::vector<uint32_t> words = dumped_words(r.out);
        // Without a parsed row the comparison loop would run zero times and pass.
        ASSERT_FALSE(words.empty()) << r.out;
        for (size_t i = 0; i < words.size(); ++i) {
            // The flash row starts at 0x1A000, so that it holds the system text.
            const size_t at = std::string(d.file) == "flash.bin" ? 0x1A000 + 4 * i : 4 * i;
            EXPECT_EQ(le32(bytes, at), words[i]) << d.file << " word " << i;
        }
    }
    const ProgramResult r =
        run("app_boot_loop.bin", {"--max-frames", "1", "--dump-vram", path("v.bin")});
    // The announced size covers the video memory alone, although the register file is written too.
    EXPECT_TRUE(has_line(r.out, "wrote " + path("v.bin") + ": 8388608 bytes of video memory"));
    EXPECT_EQ(le32(read_file(path("v.bin.regs")), 0), 0x17FD11DBu);
}

// The length is in bytes and is rounded up to whole words, four to a row: 32 bytes give 8 words in
// 2 rows, 6 bytes give 2 words in 1 row, and 0 bytes print no row. The words must equal the image
// file, which is loaded at the dumped address.
TEST_F(AppAfterRun, DumpRowsFollowTheLength) {
    const std::vector<uint8_t> image = read_file(guest("app_boot_loop.bin"));
    struct Case {
        const char* request;
        size_t rows;
        size_t words;
    };
    const Case cases[] = {{"0x8C010000:32", 2, 8}, {"0x8C010000:6", 1, 2}, {"0x8C010000:0", 0, 0}};
    for (const Case& c : cases) {
        const ProgramResult r =
            run("app_boot_loop.bin", {"--max-frames", "1", "--dump", c.request});
        EXPECT_EQ(r.code, 0) << r.err;
        const std::vector<uint32_t> words = dumped_words(r.out);
        ASSERT_EQ(words.size(), c.words) << c.request;
        // The second condition ends the comparison where the image does: word i needs bytes 4*i to
        // 4*i+3 of the file.
        for (size_t i = 0; i < words.size() && 4 * i + 4 <= image.size(); ++i) {
            EXPECT_EQ(words[i], le32(image, 4 * i)) << c.request;
        }
        // A row starts with the address of its first word, so the second one is 16 bytes on, at
        // 8c010010. Each comparison demands the row when it is expected and its absence when it is
        // not.
        EXPECT_EQ(c.rows > 0, r.out.find("\n8c010000: ") != std::string::npos) << c.request;
        EXPECT_EQ(c.rows > 1, r.out.find("\n8c010010: ") != std::string::npos) << c.request;
    }
}

// A dump that reaches an unmapped address after the run must not end the program through the
// stop hook, and the outputs after it are still written.
TEST_F(AppAfterRun, UnmappedDumpAfterTheRunEndsNothing) {
    const ProgramResult r =
        run("app_boot_loop.bin",
            {"--max-frames", "1", "--dump", "0x14000000:8", "--report", path("report.txt")},
            {{"KORVID_STOP_ON_UNMAPPED", "1"}});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, "stop: frame limit")) << r.out;
    // Unmapped words are printed as zeros, and the check of standard error below makes sure that
    // reading them is not reported either.
    EXPECT_TRUE(has_line(r.out, "14000000: 00000000 00000000")) << r.out;
    EXPECT_EQ(r.err.find("unmapped read32"), std::string::npos) << r.err;
    const std::string report = read_text(path("report.txt"));
    // rfind with position 0 can match only at the beginning, so this means "starts with"; the same
    // form is used throughout these tests.
    EXPECT_EQ(report.rfind("stop: frame limit\n", 0), 0u) << report;
    // The report file must appear word for word in the standard output.
    EXPECT_NE(r.out.find(report), std::string::npos);
}

// The guest leaves its FPSCR's rounding toward zero on the thread; the printed times still
// round to nearest (3342996 cycles are 0.01671498 s).
TEST_F(AppAfterRun, PrintedTimesRoundToNearest) {
    const ProgramResult r = run("app_boot_loop.bin", {"--max-frames", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Rounded toward zero the time would be printed as 0.016, so the 0.017 shows that the guest's
    // rounding mode did not reach the formatting.
    EXPECT_NE(r.out.find("\nguest: 0.017 s (3342996 cycles), 1 frames, pc "), std::string::npos)
        << r.out;
}

// The program faults instead of reaching a frame limit. The exit code becomes 1, yet the memory
// dumps, report, suggestions, sound file and --dump row must all still come out.
TEST_F(AppAfterRun, FaultStillWritesEveryOutput) {
    const ProgramResult r =
        run("app_boot_fault.bin",
            {"--interpret", "--dump-flash", path("flash.bin"), "--dump-aram", path("aram.bin"),
             "--report", path("report.txt"), "--suggest-config", path("suggest.toml"), "--wav",
             path("out.wav"), "--dump", "0x8C010000:4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has_line(r.out, "stop: fault")) << r.out;
    EXPECT_EQ(read_file(path("flash.bin")).size(), 131072u);
    EXPECT_EQ(read_file(path("aram.bin")).size(), 2097152u);
    // 44 bytes are a plain WAV header with no samples after it, which agrees with the 0 frames
    // announced below.
    EXPECT_EQ(read_file(path("out.wav")).size(), 44u);
    EXPECT_TRUE(has_line(r.out, "wrote " + path("out.wav") + ": 0 frames (0.0 s)")) << r.out;
    EXPECT_EQ(read_text(path("report.txt")).rfind("stop: fault\n", 0), 0u);
    // The phrase must follow directly on "# Suggested by ", the program's path and one space; the
    // 1 counts that space.
    EXPECT_EQ(read_text(path("suggest.toml")).find("from a run that stopped: fault.\n"),
              std::string("# Suggested by ").size() + kTestProgram.size() + 1);
    EXPECT_TRUE(has_line(r.out, "8c010000: fffd0009")) << r.out;
}

TEST_F(AppAfterRun, HostProfileIsWrittenWhenTheRunFaults) {
    const ProgramResult r =
        run("app_boot_fault.bin", {"--interpret", "--profile", path("profile.txt")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has_line(
        r.out, "profile: sampling the game thread every 1000 us into " + path("profile.txt")))
        << r.out;
    // The profile is announced when sampling starts, so its line comes before the one that gives
    // the stop reason.
    EXPECT_LT(r.out.find("\nprofile: "), r.out.find("\nstop: fault\n")) << r.out;
    EXPECT_EQ(read_text(path("profile.txt")).rfind("# ", 0), 0u);
}

// Walks the end of the output in order: the profile heading, one line per event, the line for the
// rest, then two replay summaries. Event names and their order are left open, except that a
// watchdog line must be among them.
TEST_F(AppAfterRun, HostProfileAndReplaySummaries) {
    const ProgramResult r =
        run("app_boot_loop.bin", {"--max-frames", "1", "--replay"}, {{"KORVID_PROFILE", "1"}});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> out = lines_of(r.out);
    const auto head = std::find_if(out.begin(), out.end(), [](const std::string& l) {
        return l.rfind("host profile (", 0) == 0;
    });
    ASSERT_NE(head, out.end()) << r.out;
    EXPECT_TRUE(shaped(*head, "host profile (%u.%u s):")) << *head;
    // One line per event that ran, in an order that depends on host time, then the rest.
    auto line = head + 1;
    bool watchdog = false;
    for (; line != out.end() && line->find("(the rest)") == std::string::npos; ++line) {
        // Only the columns up to and including " calls  " have a fixed shape, so the name after
        // them is cut off; 8 is the length of that separator. On a line without it the sum wraps
        // around to 7, and a prefix that short cannot match the shape.
        EXPECT_TRUE(
            shaped(line->substr(0, line->find(" calls  ") + 8), " +%u.%u% +%u.%u s +%u calls  "))
            << *line;
        watchdog = watchdog || line->find(" calls  watchdog") != std::string::npos;
    }
    EXPECT_TRUE(watchdog) << r.out;
    // If no line for the rest was found, the loop has run to the end, and reading `line` would be
    // invalid.
    ASSERT_NE(line, out.end()) << r.out;
    EXPECT_TRUE(shaped(*line, " +%u.%u% +%u.%u s +guest code, interrupts, HLE (the rest)"))
        << *line;
    // The line for the rest and the two after it must exist before they are indexed.
    ASSERT_GE(out.end() - line, 3);
    EXPECT_EQ(line[1],
              "replay: 0 calls compared, 0 skipped (device writes 0, interrupts 0, non-local "
              "returns 0, too long 0), 0 disagreements");
    EXPECT_EQ(line[2],
              "replay: 0 calls entered in a floating-point mode the emitter did not compile for, "
              "in 0 functions");
}

// The heading counts bytes: "hi" and its newline are 3. The program adds another newline of its
// own, hence the blank line after the text.
TEST_F(AppAfterRun, SerialOutputFollowsTheDump) {
    const ProgramResult r =
        run("app_boot_serial.bin", {"--max-frames", "1", "--dump", "0x8C010000:4"});
    EXPECT_EQ(r.code, 0) << r.err;
    const size_t serial = r.out.find("\nserial output (3 bytes):\nhi\n\n");
    ASSERT_NE(serial, std::string::npos) << r.out;
    // A missing dump row gives npos, which is not below `serial`, so that fails here too.
    EXPECT_LT(r.out.find("\n8c010000: "), serial);
    // The loop program's run must print no serial heading at all.
    const ProgramResult quiet = run("app_boot_loop.bin", {"--max-frames", "1"});
    EXPECT_EQ(quiet.out.find("serial output"), std::string::npos);
}

// Every file the program writes for a run, with the options that ask for it ("@" stands for the
// file's path) and the failure line the program gives for it ("@" again; empty for the checked
// writer's own "cannot write FILE: REASON").
struct Output {
    const char* file;
    std::vector<std::string> options;  // none: the file comes with the output before it
    std::string failure;
    bool opened_before_the_run;  // a file that cannot be opened then ends the run before it
    // Set for the display list capture and the files beside it, which are expected only from a
    // guest program that renders.
    bool needs_a_render = false;
};

// Shared by both failure tests, which build their options from it and look for one failure line
// per entry. A new output file belongs here for them to cover it. The full-disk test also compares
// the number of files in its folder with the length of this list, 14.
const std::vector<Output>& outputs() {
    static const std::vector<Output> list = {
        {"vram.bin", {"--dump-vram", "@"}, "", false},
        {"vram.bin.regs", {}, "", false},
        {"aram.bin", {"--dump-aram", "@"}, "", false},
        {"flash.bin", {"--dump-flash", "@"}, "", false},
        {"report.txt", {"--report", "@"}, "", false},
        {"samples.txt", {"--sample", "100000", "--sample-file", "@"}, "", false},
        {"suggest.toml", {"--suggest-config", "@"}, "cannot write @", false},
        {"profile.txt", {"--profile", "@"}, "profile: cannot write @ (", false},
        {"sound.wav", {"--wav", "@"}, "", false},
        {"hash.txt", {"--write-hash", "@"}, "", true},
        {"log.txt", {"--write-log", "@", "--write-log-range", "1:3"}, "", true},
        {"ta.bin", {"--dump-ta", "@", "--dump-ta-frame", "2"}, "", false, true},
        {"ta.bin.vram", {}, "", false, true},
        {"ta.bin.vram.regs", {}, "", false, true},
    };
    return list;
}

// Replaces the first '@' and returns a text without one as it is, so option names and numbers such
// as "--sample" and "100000" pass through.
std::string with_path(const std::string& text, const std::string& path) {
    const size_t at = text.find('@');
    return at == std::string::npos ? text : text.substr(0, at) + path + text.substr(at + 1);
}

// Which outputs a run asks for.
struct Asked {
    // Both flags widen the choice: true admits the outputs marked that way along with the others,
    // false leaves them out. {true, true} selects all 14 entries, {false, true} drops hash.txt and
    // log.txt for 12, and {false, false} also drops the three capture files for 9.
    bool opened_before_the_run;
    bool rendered;
    bool operator()(const Output& o) const {
        return (opened_before_the_run || !o.opened_before_the_run) &&
               (rendered || !o.needs_a_render);
    }
};

// The options asking for the outputs, each in the folder.
std::vector<std::string> output_options(const std::string& folder, Asked asked) {
    // Options come in the order of the list; an entry without options adds nothing, as its file is
    // produced by an earlier one.
    std::vector<std::string> options;
    for (const Output& o : outputs()) {
        if (!asked(o)) continue;
        for (const std::string& a : o.options)
            options.push_back(with_path(a, folder + "/" + o.file));
    }
    return options;
}

// The output never claims a file it could not write, and names each one with its reason.
void expect_named_failures(const ProgramResult& r, const std::string& folder,
                           const std::string& reason, Asked asked) {
    // Failure lines are looked for in the standard error, success messages in the standard output.
    // `reason` is the system's text for the error that the caller provoked.
    const std::vector<std::string> err = lines_of(r.err);
    for (const Output& o : outputs()) {
        if (!asked(o)) continue;
        const std::string path = folder + "/" + o.file;
        SCOPED_TRACE(path);
        // Success is announced in three forms, depending on the output: "wrote FILE: details", a
        // bare "wrote FILE", and a sentence ending in "written to FILE". The bare form needs a
        // whole-line match, so that vram.bin is not confused with vram.bin.regs.
        EXPECT_EQ(r.out.find("wrote " + path + ":"), std::string::npos) << r.out;
        EXPECT_FALSE(has_line(r.out, "wrote " + path)) << r.out;
        EXPECT_EQ(r.out.find("written to " + path), std::string::npos) << r.out;
        // The colon after the path serves the same end: "vram.bin:" does not occur in a message
        // about "vram.bin.regs:". An output with its own failure text is also found by the
        // beginning of that text, since its line may have no colon after the path.
        const auto line = std::find_if(err.begin(), err.end(), [&](const std::string& l) {
            return l.find(path + ":") != std::string::npos ||
                   l.find(path + ".tmp:") != std::string::npos ||
                   (!o.failure.empty() && l.rfind(with_path(o.failure, path), 0) == 0);
        });
        // A failed assertion leaves this function, not the calling test: the remaining outputs go
        // unchecked while the caller carries on.
        ASSERT_NE(line, err.end()) << r.err;
        if (o.failure.empty()) {
            // A file may be written under a ".tmp" name first, so the failure can concern either
            // name. The line is compared whole, reason included.
            const bool named = *line == "cannot write " + path + ": " + reason ||
                               *line == "cannot create " + path + ".tmp: " + reason;
            EXPECT_TRUE(named) << *line;
        } else {
            // Only the beginning is compared here, so the reason is not checked for outputs with
            // their own wording.
            EXPECT_EQ(line->rfind(with_path(o.failure, path), 0), 0u) << *line;
        }
    }
}

// A full disk: nothing is announced as written, every file that was there stays as it was, no
// fragment is left behind, and the run ends with its own exit code.
TEST_F(AppAfterRun, FullDiskKeepsEveryOldFileAndNamesEachFailure) {
    const std::string folder = path("out");
    fs::create_directories(folder);
    // The known old content is what later tells an untouched file from one that was emptied,
    // replaced or partly written.
    for (const Output& o : outputs()) std::ofstream(folder + "/" + o.file) << "old\n";
    const Asked all{true, true};
    std::vector<std::string> args = {"--interpret", "--max-frames", "1"};
    for (const std::string& a : output_options(folder, all)) args.push_back(a);
    // Building the command writes the configuration file, which has to happen before the disk is
    // made to look full.
    const std::vector<std::string> line = command("app_boot_render.bin", args);
    ProgramResult r;
    {
        // The inner block limits the full disk to the run itself; the checks after it are outside
        // its scope.
        korvid::test::DiskFullAfter full(16);
        r = run_command(line);
    }
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, "stop: frame limit")) << r.out;
    // "File too large" is the system's message for a write past the file size limit, which is how
    // the full disk shows itself to the program.
    expect_named_failures(r, folder, "File too large", all);
    size_t files = 0;
    // A leftover temporary file would be caught twice: by its content, unless that happened to be
    // the old text, and by the count below.
    for (const auto& e : fs::directory_iterator(folder)) {
        ++files;
        EXPECT_EQ(read_text(e.path()), "old\n") << e.path();
    }
    EXPECT_EQ(files, outputs().size());
}

// A folder that does not exist: each output is named with the reason, the rest of the output
// follows, and the run's exit code stays, 0 for a frame limit and 1 for a fault.
TEST_F(AppAfterRun, UnwritableOutputsAreNamedAndChangeNothingElse) {
    // One run that ends normally and one that faults, each with the exit code and stop line it
    // must keep despite the failed outputs. The fault program is not expected to render, so the
    // capture files are left out of its options.
    const struct {
        const char* program;
        std::vector<std::string> args;
        int code;
        const char* stop;
        bool rendered;
    } runs[] = {
        {"app_boot_render.bin", {"--max-frames", "1"}, 0, "stop: frame limit", true},
        {"app_boot_fault.bin", {"--interpret"}, 1, "stop: fault", false},
    };
    const std::string folder = "/nonexistent";
    for (const auto& c : runs) {
        SCOPED_TRACE(c.program);
        // Files opened before the run are left out in both cases, because failing to open one
        // would end the program before there was a run to check.
        const Asked asked{false, c.rendered};
        std::vector<std::string> args = c.args;
        // Asks for a memory row as well, to show that ordinary output still follows when files
        // cannot be written.
        args.insert(args.end(), {"--dump", "0x8C010000:4"});
        for (const std::string& a : output_options(folder, asked)) args.push_back(a);
        const ProgramResult r = run(c.program, args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_TRUE(has_line(r.out, c.stop)) << r.out;
        EXPECT_NE(r.out.find("\n8c010000: "), std::string::npos) << r.out;
        expect_named_failures(r, folder, "No such file or directory", asked);
    }
}

// Two passes: the first finds the kinds of message in sequence, the second ties the "wrote" lines
// to their files.
TEST_F(AppAfterRun, OutputsComeInTheirOrder) {
    const ProgramResult r =
        run("app_boot_loop.bin",
            {"--max-frames", "1", "--write-hash", path("hash.txt"), "--write-log", path("log.txt"),
             "--dump-vram", path("v.bin"), "--wav", path("a.wav"), "--suggest-config",
             path("s.toml"), "--dump", "0x8C010000:4", "--sample", "1000000"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Five of the marks are the same "wrote ", so the sequence alone does not tell which file each
    // one stands for. The seventh mark is the suggestion file, written after the stop line.
    const char* marks[] = {"wrote " /* hash */,
                           "wrote " /* log */,
                           "wrote " /* vram */,
                           "ARM7 pc histogram (per sample tick):",
                           "wrote " /* wav */,
                           "stop: frame limit\n",
                           "wrote ",
                           "8c010000: ",
                           "samples (first 40):\n"};
    size_t at = 0;
    for (const char* m : marks) {
        const size_t next = r.out.find(m, at);
        ASSERT_NE(next, std::string::npos) << m << " after " << at << " in\n" << r.out;
        // Continues one character past the last match, so the next equal mark has to be found
        // further on.
        at = next + 1;
    }
    EXPECT_NE(r.out.find("wrote " + path("hash.txt")), std::string::npos);
    EXPECT_LT(r.out.find("wrote " + path("hash.txt")), r.out.find("wrote " + path("log.txt")));
    EXPECT_LT(r.out.find("wrote " + path("log.txt")), r.out.find("wrote " + path("v.bin")));
    EXPECT_LT(r.out.find("wrote " + path("a.wav")), r.out.find("stop: "));
    EXPECT_LT(r.out.find("stop: "), r.out.find("wrote " + path("s.toml")));
}

// The two files must agree with the messages about them: the write count in the last hash row is
// the number the program announces.
TEST_F(AppAfterRun, WriteHashAndWriteLogFiles) {
    const ProgramResult r = run(
        "app_boot_loop.bin", {"--interpret", "--max-frames", "2", "--write-hash", path("hash.txt"),
                              "--write-log", path("log.txt"), "--write-log-range", "1:3"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> hash = lines_of(read_text(path("hash.txt")));
    // A heading and four rows, the first belonging to frame 0 and the last to frame 2. The loop
    // below checks the shape of each row: frame, cycles, 16 hash digits, writes.
    ASSERT_EQ(hash.size(), 5u);
    EXPECT_EQ(hash[0], "# frame cycles hash writes");
    const std::string hash_line = "%u %u " + kWord + kWord + " %u";
    for (size_t i = 1; i < hash.size(); ++i) EXPECT_TRUE(shaped(hash[i], hash_line)) << hash[i];
    const std::vector<std::string> first = fields_of(hash[1]);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], "0");
    EXPECT_EQ(first[1], "12711");  // the first scan-line tick
    const std::vector<std::string> last = fields_of(hash[4]);
    ASSERT_EQ(last.size(), 4u);
    EXPECT_EQ(last[0], "2");
    EXPECT_TRUE(has_line(r.out, "wrote " + path("hash.txt") + ": " + last[3] + " writes hashed"))
        << r.out;
    EXPECT_TRUE(has_line(r.out, "wrote " + path("log.txt"))) << r.out;

    const std::vector<std::string> log = lines_of(read_text(path("log.txt")));
    // The range includes both ends, so 1:3 gives three lines. Writes are numbered from 0 and the
    // guest stores a rising count, so write 1 stores 2 and write 3 stores 4.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "1 8c100000 4 0000000000000002 pc 8c010008 pr ac00043c");
    EXPECT_EQ(log[2], "3 8c100000 4 0000000000000004 pc 8c010008 pr ac00043c");
}

// The watch is set on 0xAC100000 but reported at 0x8c100000: both addresses lead to the same
// memory, the first uncached and the second cached, so a write through either must be caught.
TEST_F(AppAfterRun, WatchedWritesGoToStandardError) {
    const ProgramResult r = run("app_boot_loop.bin", {"--interpret", "--max-frames", "1"},
                                {{"KORVID_WATCH_WRITE", "0xAC100000"}});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.err);
    ASSERT_GT(lines.size(), 100u) << r.err;
    EXPECT_EQ(lines[0],
              "watch: write32 0x8c100000 = 0x00000001 at pc 0x8c010008 pr 0xac00043c r15 "
              "0x8c00f400 frame 0");
    // The first 41 characters end at "at", leaving out the registers; the point is that the second
    // line holds the next count, 2.
    EXPECT_EQ(lines[1].substr(0, 41), "watch: write32 0x8c100000 = 0x00000002 at");
}

// Samples are printed in short form, a beginning and an end, but go to a file in full.
TEST_F(AppAfterRun, CpuSamplesPrintedOrWritten) {
    const ProgramResult printed =
        run("app_boot_loop.bin", {"--max-frames", "2", "--sample", "20000"});
    EXPECT_EQ(printed.code, 0) << printed.err;
    const std::string sample =
        " +%u pc " + kWord + " r15 " + kWord + " r10 " + kWord + " sr " + kWord + " pr " + kWord;
    size_t samples = 0;
    // `shaped` gives a bool, so the sum counts the matching lines.
    for (const std::string& l : lines_of(printed.out)) samples += shaped(l, sample);
    // 64 is the first 40 samples plus the last 24. With a sample every 20000 cycles, a frame of
    // 3342996 cycles alone yields 167, so the middle has to be left out.
    EXPECT_EQ(samples, 64u);
    EXPECT_TRUE(has_line(printed.out, "samples (last 24):")) << printed.out;
    EXPECT_NE(printed.out.find("\n         20000 pc 0c01"), std::string::npos) << printed.out;

    const ProgramResult written =
        run("app_boot_loop.bin",
            {"--max-frames", "2", "--sample", "20000", "--sample-file", path("samples.txt")});
    // With a sample file, nothing of the listing may be left in the standard output.
    EXPECT_EQ(written.out.find("samples ("), std::string::npos);
    const std::vector<std::string> lines = lines_of(read_text(path("samples.txt")));
    ASSERT_GT(lines.size(), 64u);
    // Rows in the file carry the values without the labels of the printed form. The first sample
    // is due at 20000 cycles, with the program counter inside the loaded image.
    EXPECT_TRUE(
        shaped(lines[0], "20000 0c01%x%x%x%x 8c00f400 " + kWord + " " + kWord + " " + kWord))
        << lines[0];
}

// Captures the second render and checks the announcement, the parameter words themselves and the
// two memory files that go with them.
TEST_F(AppAfterRun, DisplayListCaptureFiles) {
    const std::string ta = path("ta.bin");
    const ProgramResult r =
        run("app_boot_render.bin", {"--max-frames", "1", "--dump-ta", ta, "--dump-ta-frame", "2",
                                    "--dump-vram", path("vram.bin")});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> out = lines_of(r.out);
    const auto written = std::find_if(out.begin(), out.end(), [&](const std::string& l) {
        return shaped(l, "wrote " + ta + ": render 2 at frame %u, 520 parameter words (65 chunks)");
    });
    ASSERT_NE(written, out.end()) << r.out;
    // The next line has to exist before it is compared.
    ASSERT_NE(written + 1, out.end());
    EXPECT_EQ(written[1], "wrote " + ta + ".vram: video memory as it was for that render");
    const std::vector<uint8_t> words = read_file(ta);
    // 65 chunks of 8 words make 520 words of 4 bytes each, 2080 bytes.
    ASSERT_EQ(words.size(), 520u * 4);
    for (uint32_t b = 0; b < 65; ++b) {
        for (uint32_t i = 0; i < 8; ++i) {
            // The guest program numbers its words, chunk in the upper bits and position in the low
            // byte, so a lost or swapped word is noticed. Word 3 of chunk 2 is 0x203 and lies at
            // byte 4 * (8 * 2 + 3) = 76.
            ASSERT_EQ(le32(words, 4 * (8 * b + i)), (b << 8) | i) << b << " " << i;
        }
    }
    EXPECT_EQ(read_file(ta + ".vram").size(), 8388608u);
    EXPECT_EQ(read_file(ta + ".vram.regs").size(), 8192u);
    // The ordinary video memory dump of the same run must be written in full beside the captured
    // one.
    EXPECT_EQ(read_file(path("vram.bin")).size(), 8388608u);
    // A capture of one chosen render goes to the given name itself, without a numbered file next
    // to it.
    EXPECT_FALSE(fs::exists(ta + ".000"));
}

// Unset, empty and values starting with '0' mean comparing; anything else, such as "1" or "yes",
// rewrites the baseline.
bool rebaselining() {
    const char* value = std::getenv("KORVID_REBASELINE");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
}

// The report with its host-time lines masked.
std::string masked_report(const std::string& report) {
    // The "host: " line keeps its place with its content masked, so losing it would still show as
    // a difference. Lines starting "game thread: " are dropped altogether, so neither their number
    // nor their presence matters.
    std::string out;
    for (const std::string& l : lines_of(report)) {
        if (l.rfind("host: ", 0) == 0) {
            out += "host: (masked)\n";
        } else if (l.rfind("game thread: ", 0) != 0) {
            out += l + "\n";
        }
    }
    return out;
}

TEST_F(AppAfterRun, InterpretedRunReportMatchesItsBaseline) {
    const ProgramResult r = run(
        "app_boot_loop.bin", {"--interpret", "--max-frames", "3", "--report", path("report.txt")},
        {{"KORVID_NO_G1_STUB", "1"}});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string report = read_text(path("report.txt"));
    EXPECT_NE(r.out.find(report), std::string::npos) << "the report file differs from the output";
    const std::string actual = masked_report(report);
    const std::string golden =
        std::string(KORVID_SOURCE_DIR) + "/tests/app/golden/interpreted_run_report.txt";
    // Writes the masked text, the same form that is compared later, and then skips, so a run that
    // replaced the baseline is not reported as a passed comparison.
    if (rebaselining()) {
        std::ofstream(golden, std::ios::binary | std::ios::trunc) << actual;
        GTEST_SKIP() << "re-baselined " << golden;
    }
    const std::string expected = read_text(golden);
    // A baseline that does not exist reads as empty text and would otherwise be reported as one
    // long difference.
    ASSERT_FALSE(expected.empty())
        << "missing baseline " << golden << " (KORVID_REBASELINE=1 writes it)";
    if (expected != actual) {
        ADD_FAILURE() << "the report differs from " << golden
                      << " (- baseline, + now; KORVID_REBASELINE=1 re-baselines):\n"
                      << diff_lines(expected, actual);
    }
}

TEST_F(AppAfterRun, SuggestionsForCalledAndCopiedCode) {
    // The entry is left out through the configuration, so only what the guest did is suggested.
    const std::string extra = "[functions]\nextra = [0x8C010000]\n";
    const ProgramResult r = run(
        "app_boot_calls.bin", {"--max-frames", "2", "--suggest-config", path("s.toml")}, {}, extra);
    EXPECT_EQ(r.code, 0) << r.err;
    // The copied code starts 0x100 bytes into the image, at 0x8C010100, and was run from
    // 0x8C00C000, below the load address 0x8C010000; 64 bytes are 0x40. The same block is expected
    // in the standard output and in the file.
    const std::string relocation =
        "  [[relocations]]  # RAM 0x8c00c000 reproduces image 0x8c010100 for 64 bytes\n"
        "  source = 0x8C010100\n  size = 0x40\n  dest = 0x8C00C000\n";
    // Searched for as one piece, so the heading, the block and the closing message must follow
    // each other with nothing in between.
    EXPECT_NE(r.out.find("run-time copies of image code below the load address (candidate "
                         "relocations):\n" +
                         relocation + "wrote " + path("s.toml") +
                         ": config to paste into the game's TOML, then rebuild\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(has_line(r.out,
                         "  0x8c010100: in the image, 260 bytes of it, but discovery "
                         "never reached it (add to [functions] extra)"))
        << r.out;
    EXPECT_TRUE(has_line(r.out,
                         "  0x8c00c000: bytes match the image at 0x8c010100 for 64 bytes "
                         "(relocation source = 0x8c010100, dest = 0x8c00c000)"))
        << r.out;
    // Compared as a whole: an extra suggestion would fail, among them the entry 0x8C010000, which
    // the configuration already lists. The number of calls is part of the text.
    EXPECT_EQ(read_text(path("s.toml")),
              "# Suggested by " + kTestProgram +
                  " from a run that stopped: frame limit.\n"
                  "# Call targets this run reached that the translator had not found. Paste "
                  "into the game's\n"
                  "# TOML, rebuild, and run again: each one seeds discovery, which usually "
                  "finds more than\n"
                  "# the one function. Addresses are in link space, which is what [functions] "
                  "expects.\n"
                  "[functions]\nextra = [0x8C010100]  # called 1 time\n\n"
                  "# Regions the program copied out of the image and ran from somewhere "
                  "else.\n" +
                  relocation);

    // Without the file the call targets are printed instead; an unwritable file says so.
    const ProgramResult plain = run("app_boot_calls.bin", {"--max-frames", "2"}, {}, extra);
    EXPECT_NE(plain.out.find("call targets discovery never reached (--suggest-config FILE writes "
                             "this as TOML):\n# Call targets"),
              std::string::npos)
        << plain.out;
    const ProgramResult bad =
        run("app_boot_calls.bin", {"--max-frames", "2", "--suggest-config", "/nonexistent/s"}, {},
            extra);
    EXPECT_EQ(bad.code, 0);
    // This line is the entire standard error and gives no reason, which is why the suggestion file
    // has its own wording in outputs(). The exit code stays 0.
    EXPECT_EQ(bad.err, "cannot write /nonexistent/s\n");
}

// The file is still written when there is nothing to suggest, and says so in a comment line.
TEST_F(AppAfterRun, NothingToSuggest) {
    const ProgramResult r = run("app_boot_loop.bin", {"--interpret", "--max-frames", "1",
                                                      "--suggest-config", path("s.toml")});
    EXPECT_TRUE(has_line(r.out, "wrote " + path("s.toml") + ": nothing to add")) << r.out;
    EXPECT_NE(read_text(path("s.toml")).find("\n# Nothing to add: "), std::string::npos);
    // Without the option, neither the heading for call targets nor a [functions] table may be
    // printed.
    const ProgramResult plain = run("app_boot_loop.bin", {"--interpret", "--max-frames", "1"});
    EXPECT_EQ(plain.out.find("call targets discovery"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("[functions]"), std::string::npos) << plain.out;
}

}  // namespace
