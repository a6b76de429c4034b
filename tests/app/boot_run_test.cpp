/*
 * Starts the built programs as child processes and checks their exit code, standard output and
 * standard error. The suite set-up hashes the loop boot file and stores the disc paths in static
 * members; each test then writes a configuration with config(), passes its path to run() and
 * examines the ProgramResult. The expected codes are 0 for a run that ended as asked, 1 for a
 * guest fault or a --stop-on-ta run that saw no display list data, 2 for a failed set-up and 3 for
 * a boot file with the wrong digest. Set-up failures are mostly rows of one table, run by a
 * parameterised fixture that inherits the helpers and the shared state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/sha1.h"
#include "tests/app/subprocess.h"

namespace {

namespace fs = std::filesystem;

const std::string kTestProgram = std::string(KORVID_BINARY_DIR) + "/bin/tovask-test";
const std::string kProductProgram = std::string(KORVID_BINARY_DIR) + "/bin/tovask";
const fs::path kBootFile = fs::path(KORVID_GUEST_DIR) / "app_boot_loop.bin";

// A file that cannot be opened gives an empty vector, not an error, which is why the suite set-up
// asserts that the boot file is not empty before hashing it.
std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Opening the stream truncates an existing file, so a test can write images of different sizes to
// one path in turn and the file has exactly the last size.
void write_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before a program is started on it.
void write_text(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

// Runs of the test program from the test discs (built with the tests), each with its own
// configuration folder.
class AppBootRun : public testing::Test {
protected:
    // GoogleTest calls this once per suite, and AppBootFailure inherits it, so the folder is made
    // and the statics are filled again for the parameterised suite after the first suite's
    // tear-down has removed the folder.
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Clearing the folder first drops what an earlier process with the same id may
        // have left.
        root = fs::temp_directory_path() /
               ("app_boot_run_test_" + std::to_string(current_process_id()));
        fs::remove_all(root);
        fs::create_directories(root);
        boot = read_file(kBootFile);
        ASSERT_FALSE(boot.empty()) << kBootFile;
        digest = sha1_hex(boot.data(), boot.size());
        gdi = std::string(APP_DISC_DIR) + "/disc/disc.gdi";
        nofile_gdi = std::string(APP_DISC_DIR) + "/nofile/disc.gdi";
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    // A configuration in its own folder; the boot file is read off the disc unless path names
    // one that exists.
    std::string config(const std::string& sha1, const std::string& binary_path = "none.bin",
                       const std::string& extra = "") {
        // For a parameterised test the name holds a slash, as in
        // "ExitCodeAndMessage/digest_mismatch", so this can be two nested folders and needs
        // create_directories. The name is the same throughout one test: a second config() call
        // there overwrites the file and returns the same path, so the earlier configuration must
        // have been used by then.
        const fs::path dir = root / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
        const fs::path p = dir / "tovask.toml";
        // A relative binary path is looked up from the configuration's folder: the
        // no_disc_no_boot_file row expects "none.bin" to be reported as a path inside it. The
        // extra text follows the last key of [binary], so it must open its own table unless its
        // keys belong to that one.
        write_text(p, "[game]\nid = \"tovask\"\ntitle = \"Tovask\"\n[disc]\nsha1_1st_read = \"" +
                          sha1 + "\"\n[binary]\npath = \"" + binary_path +
                          "\"\nload_address = 0x8C010000\nentry = 0x8C010000\n" + extra);
        return p.string();
    }

    static ProgramResult run(const std::string& program, std::vector<std::string> args,
                             const std::vector<std::pair<std::string, std::string>>& env = {}) {
        // args is a by-value copy, so putting the program in front leaves the caller's list as it
        // was; MemoryCardIsCreatedThenLoaded passes one list twice.
        args.insert(args.begin(), program);
        return run_command(args, env);
    }

    // Static because the suite set-up fills them before any fixture object exists. Tests that put
    // files straight into root share it, so their file names have to differ: hash.txt,
    // settings.ini, card.bin, short.bin, flash.bin.
    static inline fs::path root;
    static inline std::vector<uint8_t> boot;
    static inline std::string digest;
    static inline std::string gdi;
    static inline std::string nofile_gdi;
};

// Matches a whole line, not a part of one. The newline put in front of the text lets its first
// line match too; a last line without a newline of its own does not count. "stop: frame limit" is
// thus not found in "stop: frame limit reached".
bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST_F(AppBootRun, InterpretedBootStopsAtTheFrameLimit) {
    const ProgramResult r = run(kTestProgram, {"--config", config(digest), "--disc", gdi,
                                               "--interpret", "--max-frames", "3"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, "stop: frame limit")) << r.out;
    // The pc is compared by its leading digits, so any address from 0x8c010000 to 0x8c01ffff
    // passes. The loop's exact position at the stop does not matter, but it must still be near the
    // load address.
    EXPECT_NE(r.out.find(", 3 frames, pc 0x8c01"), std::string::npos) << r.out;
}

// The same guest without --interpret, so the boot goes through the translated function at the
// entry address, which the test program has and the product lacks.
TEST_F(AppBootRun, EntryFunctionBootStopsAtTheFrameLimit) {
    const ProgramResult r =
        run(kTestProgram, {"--config", config(digest), "--disc", gdi, "--max-frames", "2"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, "stop: frame limit")) << r.out;
}

TEST_F(AppBootRun, TimeLimitCountsGuestSeconds) {
    const ProgramResult r =
        run(kTestProgram, {"--config", config(""), "--disc", gdi, "--max-seconds", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, "stop: time limit")) << r.out;
    // The limit is measured in the guest's own clock, so the reported time is exactly one second
    // however long the host took.
    EXPECT_NE(r.out.find("guest: 1.000 s"), std::string::npos) << r.out;
}

// The number before `after` on the report line that starts with `line`; -1 when there is none.
long long count_before(const std::string& out, const std::string& line, const std::string& after) {
    // Both strings get a newline in front, so only the start of a line matches. The added newline
    // shifts the text by one and the match begins one character before the line, so start is also
    // the line's index in out itself.
    const size_t start = ("\n" + out).find("\n" + line);
    if (start == std::string::npos) return -1;
    const size_t at = out.find(after, start);
    if (at == std::string::npos) return -1;
    // Steps back from the last digit to the space or bracket before the number. In "ch2 DMA: 3
    // transfers (" at is 10 and from is 8, so one character is taken from index 9: "3". Text that
    // is not a number makes stoll throw, which fails the test.
    const size_t from = out.find_last_of(" (", at - 1);
    return std::stoll(out.substr(from + 1, at - from - 1));
}

TEST_F(AppBootRun, DmaThatRestartsAnotherEngineEndsAtTheTimeLimit) {
    struct Case {
        const char* guest;
        const char* line;   // the report line of the restarted engine
        const char* after;  // what follows its transfer count
    };
    // Channel 1 writes the start register 16 million times; the engine it restarts runs after
    // each slice of that copy, never inside it, and the guest's time limit ends the run.
    const Case cases[] = {
        {"app_boot_dma_chain_0.bin", "ch2 DMA: ", " manual DMAC transfers"},
        {"app_boot_dma_chain_1.bin", "ch2 DMA: ", " transfers ("},
        {"app_boot_dma_chain_2.bin", "G2 DMA: ", " transfers ("},
    };
    for (const Case& c : cases) {
        // This local hides the fixture's boot bytes. It names an existing file, so the guest comes
        // from there while the disc is still opened.
        const std::string boot = (fs::path(KORVID_GUEST_DIR) / c.guest).string();
        // --dump takes an address and a length and prints the memory after the run; the four bytes
        // at 0x8C100004 are the word in which the guest leaves its mark, checked below as
        // "8c100004: 00000001".
        const ProgramResult r = run(kTestProgram, {"--config", config("", boot), "--disc", gdi,
                                                   "--max-seconds", "1", "--dump", "0x8C100004:4"});
        EXPECT_EQ(r.code, 0) << c.guest << "\n" << r.err;
        EXPECT_TRUE(has_line(r.out, "stop: time limit")) << c.guest << "\n" << r.out;
        EXPECT_NE(r.out.find("guest: 1.000 s"), std::string::npos) << r.out;
        // Channel 1 ended within the limit.
        EXPECT_TRUE(has_line(r.out, "8c100004: 00000001")) << c.guest << "\n" << r.out;
        // A report without the engine's line makes count_before return -1, so that fails here as
        // well as a count of 0.
        EXPECT_GE(count_before(r.out, c.line, c.after), 1) << c.guest << "\n" << r.out;
    }
}

// With both limits given, two frames are over well before one guest second, and the report has to
// name the limit that was reached first.
TEST_F(AppBootRun, FrameLimitWinsOverTheTimeLimit) {
    const ProgramResult r = run(kTestProgram, {"--config", config(""), "--disc", gdi,
                                               "--max-seconds", "1", "--max-frames", "2"});
    EXPECT_TRUE(has_line(r.out, "stop: frame limit")) << r.out;
}

TEST_F(AppBootRun, StopOnTaWithoutDisplayListsExitsWithOne) {
    const ProgramResult r = run(kTestProgram, {"--config", config(digest), "--disc", gdi,
                                               "--stop-on-ta", "--max-frames", "2"});
    // The same stop gives 0 in the tests without --stop-on-ta. With the switch the run was waiting
    // for display list data, so reaching the frame limit first counts as a failure.
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_TRUE(has_line(r.out, "stop: frame limit")) << r.out;
}

TEST_F(AppBootRun, StopOnTaEndsAtTheFirstDisplayListData) {
    const std::string ta = (fs::path(KORVID_GUEST_DIR) / "app_boot_ta.bin").string();
    // --unthrottled takes the place of --interpret in the second pass, so the same guest runs once
    // in the interpreter and once without it. The digest passed is that of the loop program, not
    // of this guest, which works because an extracted boot file is not compared with it.
    for (const char* mode : {"--interpret", "--unthrottled"}) {
        const ProgramResult r = run(kTestProgram, {"--config", config(digest, ta), "--disc", gdi,
                                                   "--stop-on-ta", "--max-frames", "5", mode});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(has_line(r.out, "stop: first TA FIFO data")) << r.out;
        // Zero frames shows that the run stopped at the data itself and did not go on to the end
        // of the frame.
        EXPECT_NE(r.out.find(", 0 frames, pc "), std::string::npos) << r.out;
    }
}

TEST_F(AppBootRun, SetUpLinesOfTheDiagnosticSwitches) {
    struct Line {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        std::string line;  // empty: neither set-up line is printed
    };
    // Some rows pin how odd lists are read. With ",1" as the --replay-only list the run is still
    // announced as covering every function. Of the four entries in KORVID_INTERP_FUNCS one has no
    // colon and one starts with a letter, and the expected count is 2. A lone address in
    // KORVID_INTERP_RANGE prints no line.
    const Line lines[] = {
        {{"--replay"}, {}, "replay: comparing every function against the interpreter"},
        {{"--replay-only", "0x8C010000,0x8C020000"},
         {},
         "replay: comparing the named functions against the interpreter"},
        {{"--replay-self-check", "--replay-only", ",1"},
         {},
         "replay: comparing every function against the translated code again (self-check)"},
        {{},
         {{"KORVID_INTERP_FUNCS", "0x8c020000:0x8c020010,0x8c030000,x:1,0x8c040000:2"}},
         "interpreting 2 named functions"},
        {{}, {{"KORVID_INTERP_FUNCS", ""}}, ""},
        {{}, {{"KORVID_INTERP_RANGE", "0x8c020000"}}, ""},
    };
    for (const Line& l : lines) {
        std::vector<std::string> args = {"--config", config(digest), "--disc",
                                         gdi,        "--max-frames", "1"};
        args.insert(args.end(), l.args.begin(), l.args.end());
        const ProgramResult r = run(kTestProgram, args, l.env);
        EXPECT_EQ(r.code, 0) << r.err;
        // An empty expectation is a check of its own: neither prefix may occur anywhere in the
        // output, so a switch that is wrongly taken as active fails the row.
        if (l.line.empty()) {
            EXPECT_EQ(r.out.find("replay: "), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("interpreting "), std::string::npos) << r.out;
        } else {
            EXPECT_TRUE(has_line(r.out, l.line)) << r.out;
        }
    }
}

TEST_F(AppBootRun, GuestFaultExitsWithOne) {
    const std::string fault = (fs::path(KORVID_GUEST_DIR) / "app_boot_fault.bin").string();
    for (const char* mode : {"--interpret", "--unthrottled"}) {
        const ProgramResult r = run(kTestProgram, {"--config", config("", fault), "--disc", gdi,
                                                   "--stop-on-ta", "--max-frames", "5", mode});
        EXPECT_EQ(r.code, 1) << mode;
        EXPECT_TRUE(has_line(r.out, "stop: fault")) << r.out;
        // rfind with position 0 can match at the start of the text and nowhere else, so this means
        // "begins with"; the fault must be the first thing on standard error.
        EXPECT_EQ(r.err.rfind("fault: unimplemented instruction 0xfffd at 0x", 0), 0u) << r.err;
        // The leading digit of the address is left out, so 0x8c010002 and 0x0c010002, two
        // addresses of the same memory, both pass. The offset of 2 from the load address is the
        // guest's second instruction, as each one is two bytes long.
        EXPECT_NE(r.err.find("c010002 (hooks at fault: 0x"), std::string::npos) << r.err;
    }
}

// The frame count of the report's guest line.
int frames_of(const std::string& out) {
    const size_t at = out.find(" frames, pc ");
    if (at == std::string::npos) return -1;
    // Takes the digits between the last space and the marker: ", 5 frames, pc " gives 5. Without
    // the marker the result is -1, which no expected frame count equals.
    const size_t start = out.rfind(' ', at - 1);
    return std::stoi(out.substr(start + 1, at - start - 1));
}

// Each entry of --press is a button, an @ and a frame. This guest sends display list data once it
// sees the A button, so --stop-on-ta turns the press into a stop whose frame number can be
// checked: a@5 must end the run at frame 5, and the entries for b and q must not end it sooner.
TEST_F(AppBootRun, ScriptedPressReachesTheController) {
    const std::string pad = (fs::path(KORVID_GUEST_DIR) / "app_boot_pad.bin").string();
    const ProgramResult pressed =
        run(kTestProgram, {"--config", config("", pad), "--disc", gdi, "--interpret",
                           "--stop-on-ta", "--max-frames", "30", "--press", "b@1,a@5,q@2"});
    EXPECT_EQ(pressed.code, 0) << pressed.err;
    EXPECT_TRUE(has_line(pressed.out, "stop: first TA FIFO data")) << pressed.out;
    EXPECT_EQ(frames_of(pressed.out), 5) << pressed.out;

    // The counterpart: "a5" has no @ and presses nothing, and b alone does not trigger the guest,
    // so the run goes on to the limit of 8 frames and exits with 1.
    const ProgramResult idle =
        run(kTestProgram, {"--config", config("", pad), "--disc", gdi, "--stop-on-ta",
                           "--max-frames", "8", "--press", "b@1,a5"});
    EXPECT_EQ(idle.code, 1) << idle.err;
    EXPECT_TRUE(has_line(idle.out, "stop: frame limit")) << idle.out;
}

// KORVID_STOP_ON_UNMAPPED is set to "0" and the stop is still expected, so it is the presence of
// the variable that counts, not its value. Turning the G1 stub off is what leaves the address
// 0xa05f7400 unmapped for the boot loop to hit.
TEST_F(AppBootRun, StopOnUnmappedEndsAtTheAccess) {
    const ProgramResult r =
        run(kTestProgram, {"--config", config(digest), "--disc", gdi, "--max-frames", "2"},
            {{"KORVID_NO_G1_STUB", ""}, {"KORVID_STOP_ON_UNMAPPED", "0"}});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, "stop: first unmapped memory access")) << r.out;
    // The pc is 0x0c01000a, ten bytes into the boot file, written here with the physical address
    // and not with 0x8c as in the configuration.
    EXPECT_EQ(r.err.rfind("unmapped read32 of 0xa05f7400 at frame 0: pc 0x0c01000a", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find("  guest call chain: not available on this platform\n"),
              std::string::npos);
}

// The same access without the stop variable: the run must reach its frame limit, and the access
// shows up as a summary on standard error.
TEST_F(AppBootRun, UnmappedAccessIsSummarisedOnceAndTheRunGoesOn) {
    const ProgramResult r =
        run(kTestProgram, {"--config", config(digest), "--disc", gdi, "--max-frames", "2"},
            {{"KORVID_NO_G1_STUB", "1"}});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, "stop: frame limit")) << r.out;
    EXPECT_EQ(r.err.rfind("first unmapped access by frame 0 (", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\n  read4 0xa05f7400 x"), std::string::npos) << r.err;
    // The search starts at index 1 to pass over the heading already found at index 0, so a second
    // heading anywhere later fails the test.
    EXPECT_EQ(r.err.find("first unmapped", 1), std::string::npos) << r.err;
}

TEST_F(AppBootRun, WriteHashHasOneLinePerFrame) {
    const fs::path hash = root / "hash.txt";
    const ProgramResult r = run(kTestProgram, {"--config", config(digest), "--disc", gdi,
                                               "--max-frames", "3", "--write-hash", hash.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    std::ifstream in(hash);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // This has to be an assertion that ends the test, because the lines are indexed below. A limit
    // of 3 gives four frame lines, so frame n is at index n + 1 and frame 3 at index 4.
    ASSERT_EQ(lines.size(), 6u);  // header, frames 0 to 3, the stop
    EXPECT_EQ(lines[0], "# frame cycles hash writes");
    EXPECT_EQ(lines[1].rfind("0 ", 0), 0u);
    EXPECT_EQ(lines[4].rfind("3 ", 0), 0u);
}

TEST_F(AppBootRun, DigestInAnotherCaseStillMatches) {
    std::string upper = digest;
    // toupper is defined for values of unsigned char and EOF, so the character is converted first
    // to keep a negative char from reaching it.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const ProgramResult r =
        run(kTestProgram, {"--config", config(upper), "--disc", gdi, "--max-frames", "1"});
    // A digest that did not match would end the run with code 3, as in the digest_mismatch row, so
    // 0 shows that the comparison ignores case.
    EXPECT_EQ(r.code, 0) << r.err;
}

// The configured digest is not that of the boot file, and a file read off the disc would be
// refused for it with code 3. Here the binary path names an existing file, so that one is booted
// and the digest is not compared.
TEST_F(AppBootRun, ExtractedBootFileSkipsTheDigest) {
    const std::string cfg = config(std::string(40, '0'), kBootFile.string());
    const ProgramResult r =
        run(kTestProgram, {"--config", cfg, "--disc", gdi, "--max-frames", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
}

// --interpret does not get round the missing function: the program still refuses to start. The run
// has no frame limit because it is expected to end during set-up.
TEST_F(AppBootRun, ProductBuildHasNoEntryFunction) {
    // The product's framework reads the player's settings: a file of the test's own keeps them
    // out of the run.
    const ProgramResult r =
        run(kProductProgram, {"--config", config(digest), "--disc", gdi, "--interpret"},
            {{"LANTERIX_SETTINGS", (root / "settings.ini").string()}});
    EXPECT_EQ(r.code, 2);
    // Standard error is compared in full, so any further message from the product's set-up would
    // fail this too.
    EXPECT_EQ(r.err, "no translated function at entry 0x8c010000\n");
}

struct Failure {
    const char* name;
    // "@CFG" the configuration, "@GDI" the disc, "@NOFILE" a disc without its boot file,
    // "@CFGDIR" the configuration's folder, "@BOOT" the extracted boot file.
    std::vector<std::string> args;
    // In this field and in binary_path a token is recognised as the whole value only; inside args
    // and err it is replaced wherever it stands.
    std::string sha1;  // "@DIGEST" the right one
    std::string binary_path;
    // In the table 3 means that the boot file's digest is not the configured one, and 2 that
    // something named on the command line or in the configuration could not be used.
    int code;
    // "@DIGEST" and "@CFGDIR" are replaced; a trailing '*' matches a prefix, a leading one the
    // end of the text.
    std::string err;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Failure.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Failure& row, std::ostream* os) {
    *os << row.name;
}

// Taking AppBootRun as the base gives the table the same helpers and statics.
class AppBootFailure : public AppBootRun, public testing::WithParamInterface<Failure> {};

TEST_P(AppBootFailure, ExitCodeAndMessage) {
    const Failure& f = GetParam();
    const std::string sha1 = f.sha1 == "@DIGEST" ? digest : f.sha1;
    // The configuration is written before the tokens are replaced, because "@CFG" and "@CFGDIR"
    // stand for the path this returns and its folder.
    const std::string cfg =
        config(sha1, f.binary_path == "@BOOT" ? kBootFile.string() : f.binary_path);
    const std::string dir = fs::path(cfg).parent_path().string();
    auto replace = [&](std::string s) {
        // "@CFGDIR" has to come before "@CFG", which is its prefix. The other way round
        // "@CFGDIR/card.bin" would become the configuration's path followed by "DIR/card.bin".
        const std::pair<std::string, std::string> tokens[] = {{"@DIGEST", digest},
                                                              {"@CFGDIR", dir},
                                                              {"@CFG", cfg},
                                                              {"@GDI", gdi},
                                                              {"@NOFILE", nofile_gdi}};
        for (const auto& [key, value] : tokens) {
            // Searches from the start again after each replacement, so a token may occur several
            // times. A value must not contain its own token, or the loop would not end.
            for (size_t at; (at = s.find(key)) != std::string::npos;) {
                s.replace(at, key.size(), value);
            }
        }
        return s;
    };
    std::vector<std::string> args;
    for (const std::string& a : f.args) args.push_back(replace(a));
    const std::string expected = replace(f.err);
    const ProgramResult r = run(kTestProgram, args);
    EXPECT_EQ(r.code, f.code) << r.err;
    // For "disc: *" the first six characters are compared. substr cuts at the end of a shorter
    // text, so a short message gives a failed comparison and not an exception.
    if (!expected.empty() && expected.back() == '*') {
        EXPECT_EQ(r.err.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1));
    } else if (!expected.empty() && expected.front() == '*') {
        const std::string tail = expected.substr(1);
        EXPECT_GE(r.err.size(), tail.size());
        // The min keeps the subtraction from wrapping round when the message is shorter than the
        // expected tail; the whole message is then compared and the test fails normally.
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), tail.size())), tail);
    } else {
        EXPECT_EQ(r.err, expected);
    }
}

// The rows give no frame limit, since each should end during set-up. In the rows for a missing or
// wrong binary path, code 3 proves that the boot file was taken from the disc: "." exists but is a
// folder, so it does not count as an extracted file. mod_without_disc uses "@BOOT" so that the
// lack of a disc is the sole obstacle. The last argument names the tests after the rows, so a row
// name must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, AppBootFailure,
    testing::Values(
        Failure{"digest_mismatch",
                {"--config", "@CFG", "--disc", "@GDI"},
                std::string(40, 'a'),
                "none.bin",
                3,
                "disc: 1ST_READ.BIN has SHA-1 @DIGEST, but this build was made from " +
                    std::string(40, 'a') +
                    ".\nThis is a different release or revision of the game; it cannot run "
                    "here.\n"},
        Failure{"empty_binary_path_is_checked",
                {"--config", "@CFG", "--disc", "@GDI"},
                std::string(40, 'b'),
                "",
                3,
                "disc: 1ST_READ.BIN has SHA-1 @DIGEST*"},
        Failure{"directory_binary_path_is_checked",
                {"--config", "@CFG", "--disc", "@GDI"},
                std::string(40, 'c'),
                ".",
                3,
                "disc: 1ST_READ.BIN has SHA-1 @DIGEST*"},
        Failure{"no_disc_no_boot_file",
                {"--config", "@CFG"},
                "@DIGEST",
                "none.bin",
                2,
                "cannot read @CFGDIR/none.bin\n"},
        Failure{"disc_missing",
                {"--config", "@CFG", "--disc", "/nonexistent/disc.gdi"},
                "@DIGEST",
                "none.bin",
                2,
                "disc: *"},
        Failure{"disc_unsupported",
                {"--config", "@CFG", "--disc", "/nonexistent/disc.iso"},
                "@DIGEST",
                "none.bin",
                2,
                "disc: unsupported disc image type: .iso\n"},
        Failure{"no_boot_file_on_disc",
                {"--config", "@CFG", "--disc", "@NOFILE"},
                "@DIGEST",
                "none.bin",
                2,
                "disc: no boot file in the image's filesystem\n"},
        Failure{"mod_without_disc",
                {"--config", "@CFG", "--mod", "@CFGDIR"},
                "@DIGEST",
                "@BOOT",
                2,
                "--mod needs a disc image (--disc or [disc] image)\n"},
        Failure{"flash_missing",
                {"--config", "@CFG", "--disc", "@GDI", "--flash", "/nonexistent/f"},
                "@DIGEST",
                "none.bin",
                2,
                "--flash /nonexistent/f: expected 131072 bytes, got 0\n"},
        Failure{"flash_directory",
                {"--config", "@CFG", "--disc", "@GDI", "--flash", "@CFGDIR"},
                "@DIGEST",
                "none.bin",
                2,
                "--flash @CFGDIR: expected 131072 bytes, got 0\n"},
        Failure{"write_hash_unwritable",
                {"--config", "@CFG", "--disc", "@GDI", "--write-hash", "/nonexistent/h"},
                "@DIGEST",
                "none.bin",
                2,
                "cannot write /nonexistent/h\n"},
        Failure{"write_log_unwritable",
                {"--config", "@CFG", "--disc", "@GDI", "--write-log", "/nonexistent/l"},
                "@DIGEST",
                "none.bin",
                2,
                "cannot write /nonexistent/l\n"},
        Failure{
            "vmu_missing_without_create",
            {"--config", "@CFG", "--disc", "@GDI", "--vmu", "@CFGDIR/card.bin", "--no-create-vmu"},
            "@DIGEST",
            "none.bin",
            2,
            "no memory card at @CFGDIR/card.bin (drop --no-create-vmu to make one)\n"},
        Failure{"vmu_cannot_be_created",
                {"--config", "@CFG", "--disc", "@GDI", "--vmu", "/nonexistent/card.bin"},
                "@DIGEST",
                "none.bin",
                2,
                "*cannot create a memory card at /nonexistent/card.bin\n"},
        Failure{"vmu_unreadable",
                {"--config", "@CFG", "--disc", "@GDI", "--vmu", "@CFGDIR"},
                "@DIGEST",
                "none.bin",
                2,
                "cannot read the memory card image @CFGDIR\n"}),
    [](const testing::TestParamInfo<Failure>& info) { return info.param.name; });

TEST_F(AppBootRun, MemoryCardIsCreatedThenLoaded) {
    const fs::path card = root / "card.bin";
    // The first run must find no card, or it would load one and not report a new one; removing a
    // file that is not there is no error.
    fs::remove(card);
    const std::vector<std::string> args = {"--config", config(digest), "--disc",       gdi,
                                           "--vmu",    card.string(),  "--max-frames", "1"};
    const ProgramResult first = run(kTestProgram, args);
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_TRUE(
        has_line(first.out, "memory card " + card.string() + ": created, formatted and empty"))
        << first.out;
    EXPECT_EQ(fs::file_size(card), 131072u);
    // Identical arguments, but the card of the first run now exists. has_line compares whole
    // lines, so ": formatted" cannot be satisfied by the ": created, formatted and empty" of a
    // card made anew.
    const ProgramResult second = run(kTestProgram, args);
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_TRUE(has_line(second.out, "memory card " + card.string() + ": formatted")) << second.out;
}

TEST_F(AppBootRun, MemoryCardOfAnotherSizeIsRefusedAndKept) {
    const fs::path card = root / "short.bin";
    // 100 bytes of a recognisable value: the run must refuse the size, and reading the file back
    // shows that it was neither formatted nor padded.
    write_file(card, std::vector<uint8_t>(100, 0x5A));
    const ProgramResult r =
        run(kTestProgram, {"--config", config(digest), "--disc", gdi, "--vmu", card.string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, card.string() +
                         " is not a memory card image: a card is exactly 131072 bytes.\nRefusing "
                         "to touch it. Point --vmu at a card, or at a path that does not exist "
                         "yet and one will be made.\n");
    EXPECT_EQ(read_file(card), std::vector<uint8_t>(100, 0x5A));
}

TEST_F(AppBootRun, FlashOfExactSizeIsLoaded) {
    const fs::path flash = root / "flash.bin";
    write_file(flash, std::vector<uint8_t>(131072, 0xFF));
    const ProgramResult r = run(kTestProgram, {"--config", config(digest), "--disc", gdi, "--flash",
                                               flash.string(), "--max-frames", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, "flash: loaded " + flash.string())) << r.out;
    // One byte less and one byte more than 131072, which is 128 * 1024, so neither a short file
    // nor a longer one that could be cut is accepted. The message must give the size found.
    for (size_t size : {131071u, 131073u}) {
        write_file(flash, std::vector<uint8_t>(size, 0xFF));
        const ProgramResult bad = run(
            kTestProgram, {"--config", config(digest), "--disc", gdi, "--flash", flash.string()});
        EXPECT_EQ(bad.code, 2);
        EXPECT_EQ(bad.err, "--flash " + flash.string() + ": expected 131072 bytes, got " +
                               std::to_string(size) + "\n");
    }
}

}  // namespace
